// The data source and data vectors: bindings of TIME and DATA, run limits,
// file streaming through the window, and assembly of data vectors.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "alldyad.h"
#include "libsupport.h"

using namespace dt;

namespace {

// DATA(c, t) = 10*c + t for an m x n matrix.
Array datamatrix(std::size_t m, std::size_t n) {
  Array a(mxCreateDoubleMatrix(m, n, mxREAL));
  for (std::size_t t = 0; t < n; ++t)
    for (std::size_t c = 0; c < m; ++c) mxGetPr(a.get())[c + t * m] = 10.0 * (c + 1) + (t + 1);
  return a;
}

// The globals are cleared first, so a test can call this again to change the size of DATA or TIME
// without leftovers from the earlier setting.
void setdata(std::size_t m, std::size_t n, double time) {
  dyadhost::clearglobals();
  Array d = datamatrix(m, n), t = scalar(time);
  dyadhost::setglobal("DATA", d.get());
  dyadhost::setglobal("TIME", t.get());
}

// A file of raw doubles: sample s (1-based) holds (s, 100 + s, ...) per
// channel c: 100*(c-1) + s.
std::string writefile(const std::string& name, int m, int samples, int extrabytes = 0) {
  // The path depends on the name alone and a second call with that name overwrites the file, so
  // tests need different names for different contents.
  std::string path = std::string("/tmp/dyad_unit_") + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  for (int s = 1; s <= samples; ++s)
    for (int c = 0; c < m; ++c) {
      // The channels of one sample lie next to each other, which is also the column-major layout
      // of DATA.
      double v = 100.0 * c + s;
      std::fwrite(&v, sizeof v, 1, f);
    }
  // Fewer than 8 extra bytes leave an incomplete double at the end of the file.
  for (int i = 0; i < extrabytes; ++i) std::fputc(0, f);
  std::fclose(f);
  return path;
}

// A mixture stand-in: field 5 (states) whose field 6 is maxtd.
Array mixwithmaxtd(double maxtd) {
  const char* names[] = {"Facs", "coms", "dfcs", "type", "states"};
  const char* snames[] = {"mapping", "sortcoms", "modelled", "notmodelled", "facs", "maxtd"};
  // Fields are counted from 0 in the calls below, so 4 is states and 5 is maxtd. The other fields
  // stay unset. mix takes ownership of st.
  Array mix(mxCreateStructMatrix(1, 1, 5, names));
  mxArray* st = mxCreateStructMatrix(1, 1, 6, snames);
  mxSetFieldByNumber(st, 0, 5, mxCreateDoubleScalar(maxtd));
  mxSetFieldByNumber(mix.get(), 0, 4, st);
  return mix;
}

// The second cell is left unset, which gives the form {filename, []} that dataopen expects.
Array filecell(const std::string& path) {
  Array c(mxCreateCellMatrix(1, 2));
  mxSetCell(c.get(), 0, mxCreateString(path.c_str()));
  return c;
}

Array factor(double ychn, Array str) {
  const char* names[] = {"ychn", "str", "dfm", "type", "LD"};
  Array f(mxCreateStructMatrix(1, 1, 5, names));
  // The number of regressors has to be read before str.release() below gives the matrix away. LD
  // gets one row and column more than that, so an empty str still has a 1 x 1 LD.
  std::size_t n = mxIsEmpty(str.get()) ? 0 : mxGetN(str.get());
  mxSetFieldByNumber(f.get(), 0, 0, mxCreateDoubleScalar(ychn));
  mxSetFieldByNumber(f.get(), 0, 1, str.release());
  mxSetFieldByNumber(f.get(), 0, 2, mxCreateDoubleScalar(1));
  mxSetFieldByNumber(f.get(), 0, 3, mxCreateDoubleScalar(1));
  mxSetFieldByNumber(f.get(), 0, 4, mxCreateDoubleMatrix(n + 1, n + 1, mxREAL));
  return f;
}

std::vector<double> rowof(const mxArray* a) {
  return std::vector<double>(mxGetPr(a), mxGetPr(a) + mxGetNumberOfElements(a));
}

}  // namespace

// ------------------------------------------------------------------ bindings

TEST(Dataglobals, BindsAndTruncatesTime) {
  setdata(3, 5, 3.9);
  dyad::dataglobals();
  EXPECT_EQ(dyad::itime, 3);
  EXPECT_EQ(dyad::M_DATA, 3);
  EXPECT_EQ(dyad::N_DATA, 5);
  EXPECT_EQ(*dyad::TIME, 3.9);
  // The index counts from 0: row 2 of column 4 with 3 rows is DATA(3,5) = 10*3 + 5 = 35.
  EXPECT_EQ(dyad::DATA[2 + 4 * 3], 35.0);
  // Tests that bind the globals outside errorof end the binding themselves.
  dyad::datafinish();
}

TEST(Dataglobals, RefusesMissingEmptyOrInvalidGlobals) {
  Array d = datamatrix(2, 2), t = scalar(1), e = empty(), nan = scalar(std::nan(""));
  // 1e12 is finite but far above the largest 32-bit int, 2147483647. It is refused with the same
  // message as NaN.
  Array text = str("abc"), big = scalar(1e12);
  // A null pointer leaves that global undefined. Each case spoils just one of the two globals, so
  // the message shows which check refused it.
  struct Case {
    const mxArray* time;
    const mxArray* data;
    const char* msg;
  } cases[] = {
      {nullptr, d.get(), "global matrix TIME is not defined"},
      {e.get(), d.get(), "the global matrix TIME is empty"},
      {t.get(), nullptr, "the global matrix DATA is not defined"},
      {nan.get(), d.get(), "the global matrix TIME must hold a finite sample index"},
      {big.get(), d.get(), "the global matrix TIME must hold a finite sample index"},
      {text.get(), d.get(), "the global matrix TIME is not a real matrix"},
      {t.get(), text.get(), "the global matrix DATA is not a real matrix"},
  };
  for (const Case& c : cases) {
    dyadhost::clearglobals();
    if (c.time) dyadhost::setglobal("TIME", c.time);
    if (c.data) dyadhost::setglobal("DATA", c.data);
    EXPECT_EQ(errorof([] { dyad::dataglobals(); }), c.msg);
  }
  // An empty DATA is bound.
  dyadhost::clearglobals();
  dyadhost::setglobal("TIME", t.get());
  dyadhost::setglobal("DATA", e.get());
  // errorof gives the message of the error thrown, or an empty string if there was none. Unlike
  // TIME, DATA may be empty; it then has 0 samples.
  EXPECT_EQ(errorof([] {
              dyad::dataglobals();
              EXPECT_EQ(dyad::N_DATA, 0);
            }),
            "");
}

TEST(Dataglobals, TimeIsPublishedFreshOnlyWhenChanged) {
  setdata(2, 4, 2);
  // The pointer is kept as well as the contents, because a global replaced by an equal array would
  // pass a comparison of contents alone.
  const mxArray* before = dyadhost::getglobal("TIME");
  std::string snap = dyadhost::serialise(before);
  dyad::dataglobals();
  dyad::datafinish();
  EXPECT_EQ(dyadhost::getglobal("TIME"), before);  // untouched: not replaced
  EXPECT_EQ(dyadhost::serialise(before), snap);
  // The value 7 is written through dyad::TIME while the global still holds 2. The second binding
  // takes itime from the 7 instead of loading the 2 again, and datafinish then publishes the 7 and
  // resets the pointer to null.
  dyad::dataglobals();
  *dyad::TIME = 7;
  dyad::dataglobals();  // a second binding keeps what the command wrote
  EXPECT_EQ(dyad::itime, 7);
  EXPECT_EQ(mxGetScalar(dyadhost::getglobal("TIME")), 2.0);  // not yet published
  dyad::datafinish();
  EXPECT_EQ(mxGetScalar(dyadhost::getglobal("TIME")), 7.0);
  EXPECT_EQ(dyad::TIME, nullptr);
}

// ------------------------------------------------------------------ run limits

TEST(Dataopen, RunLengthFromNumberEmptyOrCell) {
  setdata(3, 6, 1);
  // maxtd 2.7 is truncated to 2 and ndat 6.5 to 6, which still fits the 6 samples of DATA, while 7
  // does not.
  Array mix = mixwithmaxtd(2.7), zero = scalar(0), six = scalar(6.5), seven = scalar(7);
  Array neg = scalar(-4), e = empty(), nan = scalar(std::nan(""));
  // A null or empty ndat means all 6 samples, and a negative count is passed through as it is. For
  // refused cases the count is not compared.
  struct Case {
    const mxArray* ndat;
    int count;
    const char* msg;
  } cases[] = {
      {zero.get(), 0, ""}, {six.get(), 6, ""}, {neg.get(), -4, ""}, {e.get(), 6, ""},
      {nullptr, 6, ""},    {seven.get(), 0, "invalid sample size: ndat = 7, DATA has 6 samples"},
      {nan.get(), 0, "invalid sample size: ndat = NaN, DATA has 6 samples"},
  };
  for (const Case& c : cases) {
    // No case expects -99, so a count that was not stored would show up.
    int got = -99;
    EXPECT_EQ(errorof([&] {
                got = dyad::dataopen(mix.get(), c.ndat);
                EXPECT_EQ(dyad::ndat_true, got);
                EXPECT_EQ(dyad::maxtd, 2);
                EXPECT_EQ(dyad::fromdisk, 0);
              }),
              c.msg);
    if (!*c.msg) {
      EXPECT_EQ(got, c.count);
      // 123 differs from every expected count, so a write by datacount would be noticed.
      dyad::ndat_true = 123;
      EXPECT_EQ(errorof([&] { EXPECT_EQ(dyad::datacount(c.ndat), c.count); }), "");
      EXPECT_EQ(dyad::ndat_true, 123);  // datacount stores nothing
    }
  }
}

TEST(Dataopen, Refusals) {
  setdata(3, 6, 1);
  // The NaN in nomaxtd tests the value of the field, whereas one, passed as the mixture below, is
  // no structure at all. Both give the same message.
  Array mix = mixwithmaxtd(1), nomaxtd = mixwithmaxtd(std::nan("")), one = scalar(1);
  // A 0 x 2 cell has the right number of columns but no cells, so the check cannot look at the
  // width alone.
  Array three(mxCreateCellMatrix(1, 3)), none(mxCreateCellMatrix(0, 2)), numname(mxCreateCellMatrix(1, 2));
  mxSetCell(numname.get(), 0, mxCreateDoubleScalar(5));
  Array missing = filecell("/tmp/dyad_unit_no_such_file");
  Array textndat = str("file");
  EXPECT_EQ(errorof([&] { dyad::dataopen(mix.get(), three.get()); }),
            "ndat must have 2 cells: ndat is a 1 x 3 cell; give {filename, []}");
  EXPECT_EQ(errorof([&] { dyad::dataopen(mix.get(), none.get()); }),
            "ndat must have 2 cells: ndat is a 0 x 2 cell; give {filename, []}");
  EXPECT_EQ(errorof([&] { dyad::dataopen(mix.get(), numname.get()); }),
            "the file name in ndat must be text");
  EXPECT_EQ(errorof([&] { dyad::dataopen(mix.get(), missing.get()); }), "file not found");
  EXPECT_EQ(errorof([&] { dyad::datacount(missing.get()); }), "file not found");
  EXPECT_EQ(errorof([&] { dyad::dataopen(mix.get(), textndat.get()); }), "invalid sample size: ndat must be a number of samples, [] (all of DATA) or {filename, []}");
  EXPECT_EQ(errorof([&] { dyad::dataopen(nomaxtd.get(), one.get()); }),
            "invalid mixture: states.maxtd is missing or not a number");
  EXPECT_EQ(errorof([&] { dyad::dataopen(one.get(), one.get()); }),
            "invalid mixture: states.maxtd is missing or not a number");
  // Streaming needs a row to stream into.
  dyadhost::clearglobals();
  Array t = scalar(1), e = empty();
  dyadhost::setglobal("TIME", t.get());
  dyadhost::setglobal("DATA", e.get());
  Array file = filecell(writefile("rows", 1, 3));
  EXPECT_EQ(errorof([&] { dyad::dataopen(mix.get(), file.get()); }),
            "cannot stream a file into DATA: the global matrix DATA has no rows");
}

TEST(Dataopen, SampleCountIgnoresAnIncompleteSample) {
  setdata(3, 6, 1);
  // 100 bytes with 3 channels: 12 doubles, 4 samples.
  Array file = filecell(writefile("hundred", 1, 12, 4));
  // The file was written as one channel and is read as three, so its values 1 to 12 fill DATA
  // column by column. The 4 extra bytes make 100, and 100 / 24 leaves 4 whole samples.
  Array mix = mixwithmaxtd(0);
  EXPECT_EQ(errorof([&] { EXPECT_EQ(dyad::datacount(file.get()), 4); }), "");
  EXPECT_EQ(errorof([&] {
              EXPECT_EQ(dyad::dataopen(mix.get(), file.get()), 4);
              // After a file is opened itime holds -1, which is not a column. The streaming test
              // below uses it as an index after datanext.
              EXPECT_EQ(dyad::itime, -1);
              EXPECT_EQ(dyad::fromdisk, 1);
              EXPECT_TRUE(dyad::datafileopen());
              // A shorter file fills the first columns only.
              EXPECT_EQ(dyad::DATA[0], 1.0);
              // Index 3*3 + 2 = 11 is channel 3 of sample 4, the twelfth and last whole double of
              // the file.
              EXPECT_EQ(dyad::DATA[3 * 3 + 2], 12.0);
              EXPECT_EQ(dyad::DATA[3 * 4], 15.0);  // DATA(1,5) as it was
            }),
            "");
  EXPECT_FALSE(dyad::datafileopen());  // closed on the way out
}

TEST(Dataopen, LongFileNameIsUsedWhole) {
  // The length sits in the directory name, which at 240 characters stays within the usual limit of
  // 255 for one name. The whole path has 15 + 230 + 12 = 257 characters.
  std::string dir = "/tmp/dyad_unit_" + std::string(230, 'd');
  std::string path = dir + "/samples.bin";
  std::remove(path.c_str());
  // Without the directory fopen would return null and the write below would fail badly, so the
  // test stops here instead.
  ASSERT_EQ(std::system(("mkdir -p " + dir).c_str()), 0);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  double v[6] = {1, 2, 3, 4, 5, 6};
  std::fwrite(v, sizeof(double), 6, f);
  std::fclose(f);
  // Keeps the test meaningful: a shorter path would not show whether long names are cut.
  ASSERT_GT(path.size(), 199u);
  // With two channels the six doubles make 3 samples. A cut name would give "file not found"
  // instead.
  setdata(2, 4, 1);
  Array c = filecell(path);
  EXPECT_EQ(errorof([&] { EXPECT_EQ(dyad::datacount(c.get()), 3); }), "");
}

// ------------------------------------------------------------------ streaming

// Ten columns, maxtd 2, a file of 25 samples: the window slides before
// samples 11 and 19, the invariant holds at every sample, and the file is
// closed after sample 25.
TEST(Datastream, WindowSlidesThroughTheFile) {
  setdata(2, 10, 1);
  Array file = filecell(writefile("twentyfive", 2, 25));
  Array mix = mixwithmaxtd(2);
  // Compared at every sample below, to show that streaming works on memory apart from the global
  // DATA.
  std::string before = dyadhost::serialise(dyadhost::getglobal("DATA"));
  EXPECT_EQ(errorof([&] {
              int end = dyad::dataopen(mix.get(), file.get());
              ASSERT_EQ(end, 25);
              *dyad::TIME = dyad::maxtd + 1;
              // The run starts at sample 3, the first one with maxtd = 2 samples before it. Each
              // round goes through datanext, which makes the sample current, then datastep, then
              // the step of TIME.
              while (*dyad::TIME <= end) {
                dyad::datanext();
                int t = static_cast<int>(*dyad::TIME);
                // The current sample and the two before it must lie in adjacent columns ending at
                // itime. Right after a slide this holds because the last two samples were kept: at
                // t = 11, columns 1 and 2 hold samples 9 and 10.
                for (int back = 0; back <= 2; ++back)
                  for (int c = 0; c < 2; ++c)
                    ASSERT_EQ(dyad::DATA[c + (dyad::itime - 1 - back) * 2], 100.0 * c + t - back)
                        << "sample " << t;
                if (t == 11 || t == 19) {
                  EXPECT_EQ(dyad::itime, 3);
                  // At t = 11 the window holds samples 9 to 18 in all 10 columns. At t = 19 it
                  // keeps 17 and 18, and the file has just 7 samples left, 19 to 25, so columns 1
                  // to 9 are checked.
                  int last = t == 11 ? 10 : 9;
                  for (int k = 1; k <= last; ++k)
                    EXPECT_EQ(dyad::DATA[(k - 1) * 2], t - 3 + k) << "column " << k;
                }
                // The global is not written while the command runs.
                ASSERT_EQ(dyadhost::serialise(dyadhost::getglobal("DATA")), before);
                dyad::datastep();
                // The file is closed by the datastep of the last sample, not by the end of the
                // run.
                EXPECT_EQ(dyad::datafileopen(), t < 25);
                *dyad::TIME += 1;
              }
            }),
            "");
  // Outside errorof the global has the last window: sample 17 in column 1 and sample 25 in column
  // 9. TIME is 26 because the loop steps it once more before it ends.
  const mxArray* published = dyadhost::getglobal("DATA");
  EXPECT_EQ(at(published, 0, 0), 17.0);
  EXPECT_EQ(at(published, 0, 8), 25.0);
  EXPECT_EQ(at(published, 1, 8), 125.0);
  EXPECT_EQ(mxGetScalar(dyadhost::getglobal("TIME")), 26.0);
}

TEST(Datastream, RefusalsAndTheFileIsClosedOnError) {
  setdata(2, 3, 1);
  Array file = filecell(writefile("ten", 2, 10));
  // A slide keeps maxtd columns and needs at least one more for new samples. With 3 columns and
  // maxtd 3 none is left, and TIME = 4 is the first sample that calls for a slide.
  Array wide = mixwithmaxtd(3);
  std::string msg = errorof([&] {
    dyad::dataopen(wide.get(), file.get());
    *dyad::TIME = 4;
    dyad::datanext();
  });
  EXPECT_EQ(msg, "the window of DATA cannot move: maxtd must lie below the number of columns of DATA");
  EXPECT_FALSE(dyad::datafileopen());
  // TIME past the run.
  Array narrow = mixwithmaxtd(1);
  EXPECT_EQ(errorof([&] {
              dyad::dataopen(narrow.get(), file.get());
              *dyad::TIME = 11;
              dyad::datanext();
            }),
            "TIME outside DATA range: TIME = 11, the run ends at sample 10");
  // A window move once the file is closed.
  setdata(2, 5, 1);
  // Five columns hold samples 1 to 5, so the window slides before sample 6 and the file is used up
  // at sample 7.
  Array seven = filecell(writefile("seven", 2, 7));
  EXPECT_EQ(errorof([&] {
              int end = dyad::dataopen(narrow.get(), seven.get());
              for (*dyad::TIME = 2; *dyad::TIME <= end; *dyad::TIME += 1) {
                dyad::datanext();
                dyad::datastep();
              }
              EXPECT_FALSE(dyad::datafileopen());
              *dyad::TIME = 7;
              // itime is put past the 5 columns by hand, since a regular run does not get there.
              // datanext then needs a slide that the closed file cannot supply.
              dyad::itime = 6;  // the window is used up
              dyad::datanext();
            }),
            "pointer to DATA is outside range: the window of DATA is used up at TIME = 7 and the data file has no "
            "more samples");
  // A run of no samples leaves nothing open.
  EXPECT_EQ(errorof([&] { dyad::dataopen(narrow.get(), seven.get()); }), "");
  EXPECT_FALSE(dyad::datafileopen());
}

// ------------------------------------------------------------------ data vectors

TEST(Psifill, FactorAndStructureForms) {
  setdata(3, 6, 5);
  // mat is filled by rows, so the regressors are the columns (1,1) and (0,1). At TIME 5 the vector
  // is DATA(2,5) = 25, DATA(1,4) = 14 and the constant 1.
  Array f = factor(2, mat(2, 2, {1, 0, 1, 1}));
  EXPECT_EQ(errorof([&] {
              dyad::dataglobals();
              // The factor form puts the value of the factor's own channel first, so its length is
              // the number of regressors plus one.
              ASSERT_EQ(dyad::psifill(f.get()), 3);
              EXPECT_EQ(dyad::PSI[0], 25.0);
              EXPECT_EQ(dyad::PSI[1], 14.0);
              EXPECT_EQ(dyad::PSI[2], 1.0);
              // A fractional delay: the factor form truncates the delay, the
              // structure form the difference.
              Array half = mat(2, 1, {1, 0.5});
              // With delay 0.5 at TIME 5 the factor form uses delay 0 and reads sample 5, giving
              // 15. The structure form truncates 5 - 0.5 = 4.5 to sample 4, giving 14.
              Array fh = factor(1, mat(2, 1, {1, 0.5}));
              ASSERT_EQ(dyad::psifill(fh.get()), 2);
              EXPECT_EQ(dyad::PSI[1], 15.0);
              ASSERT_EQ(dyad::psifill(half.get()), 1);
              EXPECT_EQ(dyad::PSI[0], 14.0);
              // For channel 0 the second row is no delay but the value itself, so column (0,-2)
              // gives -2. Column (3,2) gives DATA(3,3) = 33.
              Array cst = mat(2, 2, {0, 3, -2, 2});
              ASSERT_EQ(dyad::psifill(cst.get()), 2);
              EXPECT_EQ(dyad::PSI[0], -2.0);
              EXPECT_EQ(dyad::PSI[1], 33.0);
              // The raw array is read by columns, unlike the lists given to mat: (2,1) gives
              // DATA(2,4) = 24 and (0,7) gives the constant 7.
              double raw[4] = {2, 1, 0, 7};
              ASSERT_EQ(dyad::psifillstr(raw, 2), 2);
              EXPECT_EQ(dyad::PSI[0], 24.0);
              EXPECT_EQ(dyad::PSI[1], 7.0);
              Array none = empty();
              // A factor without regressors still yields its own value, here DATA(3,5) = 35,
              // whereas an empty structure yields a vector of length 0.
              Array fnone = factor(3, empty());
              EXPECT_EQ(dyad::psifill(none.get()), 0);
              EXPECT_EQ(dyad::psifill(fnone.get()), 1);
              EXPECT_EQ(dyad::PSI[0], 35.0);
              dyad::ArrayPtr row = dyad::psirow(f.get());
              EXPECT_EQ(rowof(row.get()), (std::vector<double>{25, 14, 1}));
            }),
            "");
}

TEST(Psifill, RefusalsAreMadeBeforeAnyRead) {
  Array f = factor(2, mat(2, 2, {1, 0, 1, 1}));
  Array f21 = factor(1, mat(2, 1, {2, 1}));
  Array fch = factor(4, mat(2, 1, {1, 0}));
  Array fnan = factor(1, mat(2, 1, {1, std::nan("")}));
  Array fbadch = factor(1, mat(2, 1, {7, 0}));
  Array s21 = mat(2, 1, {2, 1}), s3 = mat(3, 1, {1, 1, 1}), s1 = mat(1, 2, {1, 1});
  Array cell(mxCreateCellMatrix(1, 1));
  Array fnostr = factor(1, empty());
  // The old str is destroyed before the text takes its place, since setting a field does not free
  // what it held.
  mxDestroyArray(mxGetFieldByNumber(fnostr.get(), 0, 1));
  mxSetFieldByNumber(fnostr.get(), 0, 1, mxCreateString("x"));
  // 500 entries is the longest vector accepted. A structure of 500 columns just fits, but a factor
  // with 500 regressors is refused because its own value makes 501.
  Array longstr(mxCreateDoubleMatrix(2, 500, mxREAL)), longerstr(mxCreateDoubleMatrix(2, 501, mxREAL));
  Array flong = factor(1, Array(mxCreateDoubleMatrix(2, 500, mxREAL)));
  // time is the value of TIME for the case. Factor cases out of range report "data pointer outside
  // limits", structure cases "attempt to get data vector outside of global DATA".
  struct Case {
    double time;
    const mxArray* a;
    const char* msg;
  } cases[] = {
      {1, f.get(), "data pointer outside limits: regressor 1 (str(:,1): channel 1, delay 1) at TIME = 1 reaches sample 0, DATA has samples 1 to 6"},
      {1, f21.get(), "data pointer outside limits: regressor 1 (str(:,1): channel 2, delay 1) at TIME = 1 reaches sample 0, DATA has samples 1 to 6"},
      {7, f.get(), "data pointer outside limits: TIME = 7, DATA has 6 samples"},
      {0, fch.get(), "data pointer outside limits: TIME = 0, DATA has 6 samples"},
      {2, fch.get(), "data pointer outside limits: ychn = 4, DATA has 3 channels (rows)"},
      {3, fnan.get(), "data pointer outside limits: regressor 1 (str(:,1): channel 1, delay NaN) at TIME = 3 reaches sample NaN, DATA has samples 1 to 6"},
      {3, fbadch.get(), "data pointer outside limits: str(1,1) = 7 names channel 7, DATA has 3 channels (rows)"},
      {7, s21.get(), "attempt to get data vector outside of global DATA: TIME = 7, DATA has 6 samples"},
      {1, s21.get(), "attempt to get data vector outside of global DATA: regressor 1 (str(:,1): channel 2, delay 1) at TIME = 1 reaches sample 0, DATA has samples 1 to 6"},
      {3, s3.get(), "invalid structure: two rows are expected"},
      {3, s1.get(), "invalid structure: two rows are expected"},
      {3, cell.get(), "invalid factor: a structure with fields ychn, str, dfm, type, LD is expected"},
      {3, fnostr.get(), "invalid structure: a real matrix is expected"},
      {3, longerstr.get(), "data vector longer than MAXPSI, see mexlib"},
      {3, flong.get(), "data vector longer than MAXPSI, see mexlib"},
  };
  for (const Case& c : cases) {
    setdata(3, 6, c.time);
    EXPECT_EQ(errorof([&] {
                dyad::dataglobals();
                // The mark has to survive each refusal. PSI[0] is the first entry of the vector,
                // so filling that began before the checks were done would overwrite it.
                dyad::PSI[0] = -77;
                dyad::psifill(c.a);
              }),
              c.msg);
    EXPECT_EQ(dyad::PSI[0], -77.0) << c.msg;  // nothing written before the checks
  }
  // The 500 columns are all (0,0), so each entry is the constant 0 and no sample of DATA is
  // needed.
  setdata(3, 6, 3);
  EXPECT_EQ(errorof([&] {
              dyad::dataglobals();
              EXPECT_EQ(dyad::psifill(longstr.get()), 500);
            }),
            "");
}

TEST(Datavalue, ConstantsValuesAndRefusals) {
  setdata(3, 6, 4.5);
  EXPECT_EQ(errorof([] {
              // The value 99 lies outside DATA, so the reads below can succeed only if datavalue
              // works from TIME and leaves itime alone.
              dyad::itime = 99;
              EXPECT_EQ(dyad::datavalue(0, -3), -3.0);
              EXPECT_EQ(dyad::datavalue(2, 1), 23.0);
              // A negative delay reads ahead: sample 4 + 2 = 6 is the last one in DATA, so it is
              // still allowed.
              EXPECT_EQ(dyad::datavalue(3, -2), 36.0);
              EXPECT_EQ(dyad::itime, 99);
            }),
            "");
  // TIME 4.5 reads sample 4 - d.
  struct Case {
    int c, d;
    const char* message;
  };
  const std::string start = "attempt to get data value outside of global DATA: ";
  // The last two cases are one sample beyond each end of DATA: 4 - 4 = 0 and 4 + 3 = 7.
  for (const Case& k : std::vector<Case>{
           {4, 0, "channel 4 at sample 4, DATA has 3 channels and 6 samples"},
           {-1, 0, "channel -1 at sample 4, DATA has 3 channels and 6 samples"},
           {1, 4, "channel 1 at sample 0, DATA has 3 channels and 6 samples"},
           {1, -3, "channel 1 at sample 7, DATA has 3 channels and 6 samples"}})
    EXPECT_EQ(errorof([&] { dyad::datavalue(k.c, k.d); }), start + k.message);
}

// ------------------------------------------------------------------ feedsample

TEST(Feedsample, CommandVariantAndGlobalsUnchanged) {
  setdata(3, 6, 3);
  // The command only reads the globals, so both must be the same, byte for byte, after the two
  // calls.
  std::string tsnap = dyadhost::serialise(dyadhost::getglobal("TIME"));
  std::string dsnap = dyadhost::serialise(dyadhost::getglobal("DATA"));
  Array s10 = mat(2, 1, {1, 0}), s21 = mat(2, 1, {2, 1});
  Outcome o = run("feedsample", 1, {s10.get()});
  EXPECT_CLEAN(o);
  EXPECT_EQ(rowof(o[0]), (std::vector<double>{13}));
  Array f = factor(2, mat(2, 2, {1, 0, 1, 1}));
  std::string fsnap = dyadhost::serialise(f.get());
  // With no outputs asked for, the vector is still returned. At TIME 3 it is DATA(2,3) = 23,
  // DATA(1,2) = 12 and the constant 1.
  Outcome of = run("feedsample", 0, {f.get()});
  EXPECT_CLEAN(of);
  EXPECT_EQ(rowof(of[0]), (std::vector<double>{23, 12, 1}));
  EXPECT_EQ(dyadhost::serialise(f.get()), fsnap);
  EXPECT_EQ(dyadhost::serialise(dyadhost::getglobal("TIME")), tsnap);
  EXPECT_EQ(dyadhost::serialise(dyadhost::getglobal("DATA")), dsnap);
  // At N_DATA + 1 a structure with delays of at least 1 gives the next
  // sample's regressors; the factor form and the library form refuse.
  setdata(3, 6, 7);
  // TIME 7 is one past the 6 samples. Delay 1 reaches sample 6, so the result is DATA(2,6) = 26,
  // while s10 with delay 0 would need sample 7.
  Outcome next = run("feedsample", 1, {s21.get()});
  EXPECT_CLEAN(next);
  EXPECT_EQ(rowof(next[0]), (std::vector<double>{26}));
  EXPECT_FAILS_WITH(run("feedsample", 1, {s10.get()}),
                    "attempt to get data vector outside of global DATA: regressor 1 (str(:,1): channel 1, delay 0) at TIME = 7 reaches sample 7, DATA has samples 1 to 6");
  EXPECT_FAILS_WITH(run("feedsample", 1, {f.get()}), "data pointer outside limits: TIME = 7, DATA has 6 samples");
  // psifill checks TIME itself against DATA, so it refuses the structure that the command has just
  // accepted.
  EXPECT_EQ(errorof([&] {
              dyad::dataglobals();
              dyad::psifill(s21.get());
            }),
            "attempt to get data vector outside of global DATA: TIME = 7, DATA has 6 samples");
  // Empty structures.
  setdata(3, 6, 3);
  Array e = empty(), fe = factor(1, empty());
  Outcome oe = run("feedsample", 1, {e.get()});
  EXPECT_CLEAN(oe);
  EXPECT_EQ(mxGetNumberOfElements(oe[0]), 0u);
  Outcome ofe = run("feedsample", 1, {fe.get()});
  EXPECT_CLEAN(ofe);
  EXPECT_EQ(rowof(ofe[0]), (std::vector<double>{13}));
}

TEST(Feedsample, Errors) {
  setdata(3, 6, 3);
  Array cell(mxCreateCellMatrix(1, 1)), text = str("abc"), s = mat(2, 1, {1, 0});
  // An int32 matrix gets past the check for a factor or structure and is stopped by the later one
  // for real matrices, hence the different message.
  Array i32(mxCreateNumericMatrix(2, 1, mxINT32_CLASS, mxREAL));
  EXPECT_FAILS_WITH(run("feedsample", 1, {}), "use: psi = feedsample(Fac) or psi = feedsample(str)");
  EXPECT_FAILS_WITH(run("feedsample", 1, {cell.get()}), "a factor or a regressor structure is expected");
  EXPECT_FAILS_WITH(run("feedsample", 1, {text.get()}), "a factor or a regressor structure is expected");
  EXPECT_FAILS_WITH(run("feedsample", 1, {i32.get()}), "invalid structure: a real matrix is expected");
  // The structure s is valid, so with the globals gone the error comes from binding TIME.
  dyadhost::clearglobals();
  EXPECT_FAILS_WITH(run("feedsample", 1, {s.get()}), "global matrix TIME is not defined");
}
