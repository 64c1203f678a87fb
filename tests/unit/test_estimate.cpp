// Estimation over data through the own host: clean ends of every path
// (nothing leaked, no host misuse), the in-place forms, no allocation per
// record, streaming memory bounded by the window, the monitor call of
// blendrefine, and refusals of malformed input.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "alldyad.h"
#include "support.h"

using namespace dt;

namespace {

// DATA: 2 x n, an AR record of two channels; TIME = 1.
void setdata(std::size_t n, unsigned seed = 3) {
  // The seed is fixed by default, so repeated calls with the same n give the same record, and
  // tests can rebuild DATA between runs and still compare them.
  std::mt19937 g(seed);
  std::normal_distribution<double> nd;
  Array D(mxCreateDoubleMatrix(2, n, mxREAL));
  double* d = mxGetPr(D.get());
  // Starts at 1 because each record reads the one before it. Column 0 keeps the zeros
  // mxCreateDoubleMatrix fills in.
  for (std::size_t t = 1; t < n; ++t) {
    // The noise scale follows a cycle of seven records: t = 7, 8, 9 get 0.2 and t = 10 to 13 get
    // 1.0, so the data mix a quiet and a noisy regime.
    d[2 * t] = 0.7 * d[2 * (t - 1)] + (t % 7 < 3 ? 0.2 : 1.0) * nd(g);
    // Channel 2 uses channel 1 of the same record, so this line must come after the one that
    // writes d[2 * t].
    d[2 * t + 1] = 0.4 * d[2 * t] + 0.3 * d[2 * (t - 1) + 1] + 0.5 * nd(g);
  }
  dyadhost::setglobal("DATA", D.get());
  Array T = scalar(1);
  dyadhost::setglobal("TIME", T.get());
}

double timeglobal() { return mxGetPr(dyadhost::getglobal("TIME"))[0]; }

void settime(double t) {
  Array T = scalar(t);
  dyadhost::setglobal("TIME", T.get());
}

Array factor(double ychn, Array s, double d0) {
  Array y = scalar(ychn);
  Outcome o = run("termcreate", 1, {y.get(), s.get()});
  EXPECT_CLEAN(o);
  Array F(o.out[0].release());
  // Edits the new factor in place: the first element of LD becomes d0 and the rest stays as
  // termcreate left it.
  mxGetPr(mxGetField(F.get(), 0, "LD"))[0] = d0;
  return F;
}

// Two components of two factors each (channel 1 on y1(t-1) and 1, channel
// 2 on y1(t), y2(t-1) and 1), with different noise priors.
Array twocomp() {
  Array facs(mxCreateCellMatrix(1, 4));
  double d0[4] = {0.04, 0.09, 0.3, 0.01};
  for (int i = 0; i < 4; ++i) {
    // The values are listed row by row with channels above lags. {1, 0, 1, 1} gives the columns
    // (1,1) and (0,1), which are y1(t-1) and the constant; the second list gives (1,0), (2,1) and
    // (0,1).
    Array s = i % 2 == 0 ? mat(2, 2, {1, 0, 1, 1}) : mat(2, 3, {1, 2, 0, 0, 1, 1});
    // The cell array takes ownership of what is put in it, hence release(): an Array still holding
    // the factor would free it a second time.
    mxSetCell(facs.get(), static_cast<std::size_t>(i),
              factor(1 + i % 2, std::move(s), d0[i]).release());
  }
  // Factors 1 and 2 form one component, 3 and 4 the other, so each component has one factor for
  // each channel.
  Array coms = mat(2, 2, {1, 2, 3, 4}), dfcs = mat(1, 2, {2, 3});
  Outcome o = run("blendbuild", 1, {facs.get(), coms.get(), dfcs.get()});
  EXPECT_CLEAN(o);
  return Array(o.out[0].release());
}

// Replaces a field of a test's own record, releasing the value it held.
void replacefield(mxArray* s, const char* name, mxArray* v) {
  // mxSetField does not free the old value, so it is destroyed first. Afterwards v belongs to s,
  // so callers must pass an array that nothing else owns.
  mxDestroyArray(mxGetField(s, 0, name));
  mxSetField(s, 0, name, v);
}

// The pointer is borrowed from mix and must not be used after mix is destroyed.
const mxArray* statesof(const mxArray* mix) { return mxGetField(mix, 0, "states"); }
double statescalar(const mxArray* mix, const char* name) {
  return mxGetScalar(mxGetField(statesof(mix), 0, name));
}

std::string writefile(const mxArray* D) {
  // A writable array and not a pointer to a literal, because mkstemp overwrites the X characters
  // with the name it chose.
  char name[] = "/tmp/dyad_estimate_XXXXXX";
  int fd = mkstemp(name);
  EXPECT_GE(fd, 0);
  FILE* f = fdopen(fd, "wb");
  // Writes raw doubles with no header in column order, so the file holds one record of channels
  // after another. The caller removes the file.
  std::fwrite(mxGetPr(D), sizeof(double), mxGetNumberOfElements(D), f);
  std::fclose(f);
  return name;
}

Array filendat(const std::string& name) {
  // Only the first cell is filled, with the file name; the second is left unset.
  Array c(mxCreateCellMatrix(1, 2));
  mxSetCell(c.get(), 0, mxCreateString(name.c_str()));
  return c;
}

class Estimate : public ::testing::Test {
 protected:
  // Globals and registered functions live in the host, not in the test, so without this a DEBUG
  // value or a monitor would carry over into the next test.
  void TearDown() override {
    dyadhost::clearglobals();
    dyadhost::clearfunctions();
  }
};

}  // namespace

TEST_F(Estimate, RunIsTheOneStepRecursionAndLeavesTimePastTheEnd) {
  setdata(60);
  Array M = twocomp(), one = scalar(1), empty = dt::empty();
  // Taken before the run to show that the form with an output leaves its input unchanged.
  std::string snap = dyadhost::serialise(M.get());
  Outcome run1 = run("blendlearn", 1, {M.get(), one.get(), empty.get()});
  EXPECT_CLEAN(run1);
  EXPECT_EQ(timeglobal(), 61.0);
  EXPECT_EQ(dyadhost::serialise(M.get()), snap);
  Array X(dyad::deepcopy(M.get()).release());
  double ll = 0, llsize = 0;  // the total, and the size of its terms
  // Starts at record 2 because the factors look one record back. Each step takes the record TIME
  // points to and feeds its result to the next, and must end with the same factors as the single
  // run.
  for (int t = 2; t <= 60; ++t) {
    settime(t);
    Outcome o = run("blendlearn", 1, {X.get(), one.get()});
    EXPECT_CLEAN(o);
    X = Array(o.out[0].release());
    ll += statescalar(X.get(), "mixll");
    llsize += std::fabs(statescalar(X.get(), "mixll"));
  }
  EXPECT_EQ(dyadhost::serialise(mxGetField(X.get(), 0, "Facs")),
            dyadhost::serialise(mxGetField(run1[0], 0, "Facs")));
  // The tolerance scales with the sum of magnitudes because terms of opposite sign can cancel:
  // terms 50 and -49 total 1, but their rounding error goes with 99, giving a tolerance of
  // 9.9e-11.
  EXPECT_NEAR(statescalar(run1[0], "mixll"), ll, 1e-12 * llsize);
}

TEST_F(Estimate, InPlaceFormsChangeTheCallersArray) {
  setdata(40);
  Array M = twocomp(), one = scalar(1), empty = dt::empty();
  Outcome copy = run("blendlearn", 1, {M.get(), one.get(), empty.get()});
  EXPECT_CLEAN(copy);
  // The copying run moved TIME past the end, so it is put back for both runs to begin with the
  // same globals.
  settime(1);
  // Asking for zero outputs is what selects the in-place form.
  Outcome inplace = run("blendlearn", 0, {M.get(), one.get(), empty.get()});
  EXPECT_CLEAN(inplace);
  EXPECT_EQ(dyadhost::serialise(M.get()), dyadhost::serialise(copy[0]));
  // blendtally: nothing returned, the caller's states written
  Array N = twocomp();
  settime(5);
  // The copying call must come first: the in-place call changes N, and the two would then start
  // from different states.
  Outcome t1 = run("blendtally", 1, {N.get()});
  EXPECT_CLEAN(t1);
  Outcome t0 = run("blendtally", 0, {N.get()});
  EXPECT_CLEAN(t0);
  EXPECT_TRUE(t0.out.empty() || t0.out[0].get() == nullptr);
  EXPECT_EQ(dyadhost::serialise(N.get()), dyadhost::serialise(t1[0]));
}

TEST_F(Estimate, NoAllocationPerRecord) {
  Array one = scalar(1);
  long counts[2];
  int k = 0;
  // DATA has 2000 records both times and only the number processed differs, so equal counts mean
  // that no allocation depends on it.
  for (double n : {100.0, 2000.0}) {
    setdata(2000);
    Array M = twocomp(), nd = scalar(n);
    // Read after the mixture and arguments are built, so that their own allocations are not
    // counted.
    long before = dyadhost::allocations();
    Outcome o = run("blendlearn", 1, {M.get(), one.get(), nd.get()});
    EXPECT_CLEAN(o);
    counts[k++] = dyadhost::allocations() - before;
  }
  EXPECT_EQ(counts[0], counts[1]);
}

TEST_F(Estimate, StreamingMemoryIsTheWindowWhateverTheFileSize) {
  Array one = scalar(1);
  long counts[2];
  int k = 0;
  // Neither length is a multiple of the 64-column window (500 = 7 * 64 + 52), so the file does not
  // divide into whole windows.
  for (std::size_t n : {500u, 50000u}) {
    setdata(n);
    std::string name = writefile(dyadhost::getglobal("DATA"));
    Array window(mxCreateDoubleMatrix(2, 64, mxREAL));
    // The window replaces the full data only after the file has been written from them.
    dyadhost::setglobal("DATA", window.get());
    Array M = twocomp(), nd = filendat(name);
    long before = dyadhost::allocations();
    Outcome o = run("blendlearn", 1, {M.get(), one.get(), nd.get()});
    EXPECT_CLEAN(o);
    counts[k++] = dyadhost::allocations() - before;
    // TIME counts records of the file and not columns of the window: 500 records end at 501.
    EXPECT_EQ(timeglobal(), static_cast<double>(n + 1));
    EXPECT_EQ(mxGetN(dyadhost::getglobal("DATA")), 64u);
    EXPECT_TRUE(std::isfinite(statescalar(o[0], "mixll")));
    std::remove(name.c_str());
  }
  EXPECT_EQ(counts[0], counts[1]);
}

TEST_F(Estimate, RefineCallsTheMonitorAfterEveryPass) {
  setdata(30);
  Array M = twocomp(), one = scalar(1), empty = dt::empty(), three = scalar(3), two = scalar(2);
  std::vector<double> passes;
  dyadhost::registerfunction("iterplot", [&](int nlhs, mxArray**, int nrhs, mxArray** prhs) {
    EXPECT_EQ(nlhs, 0);
    EXPECT_EQ(nrhs, 4);
    // The third argument is the pass number, collected here to check both the number of calls and
    // their order.
    passes.push_back(mxGetScalar(prhs[2]));
  });
  dyadhost::setglobal("DEBUG", two.get());
  Outcome o = run("blendrefine", 2, {M.get(), one.get(), empty.get(), three.get()});
  EXPECT_CLEAN(o);
  EXPECT_EQ(passes, (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(mxGetN(o[1]), 3u);
  // An error raised inside the monitor must surface as a failure of blendrefine itself.
  dyadhost::registerfunction("iterplot", [&](int, mxArray**, int, mxArray**) {
    mexErrMsgTxt("broken monitor");
  });
  Outcome bad = run("blendrefine", 1, {M.get(), one.get(), empty.get(), three.get()});
  EXPECT_FAILS_WITH(bad, "iterplot failed");
  // With no iterplot registered at all, the call must fail with the same message as a broken one.
  dyadhost::clearfunctions();
  Outcome none = run("blendrefine", 1, {M.get(), one.get(), empty.get(), three.get()});
  EXPECT_FAILS_WITH(none, "iterplot failed");
  Array level = mat(1, 1, {1});
  // No monitor is registered at this point, so a clean run proves that level 1 does not call it.
  dyadhost::setglobal("DEBUG", level.get());
  Outcome quiet = run("blendrefine", 1, {M.get(), one.get(), empty.get(), three.get()});
  EXPECT_CLEAN(quiet);
  Array word = str("yes");
  dyadhost::setglobal("DEBUG", word.get());
  Outcome w = run("blendrefine", 1, {M.get(), one.get(), empty.get(), three.get()});
  EXPECT_FAILS_WITH(w, "the global DEBUG must be a number");
}

TEST_F(Estimate, CountsFillOnlyTheSlotsTheHostGives) {
  Array M = twocomp();
  // With one output requested the host gives one slot, so the second count must not be written.
  Outcome one = run("blendcounts", 1, {M.get()});
  EXPECT_CLEAN(one);
  EXPECT_EQ(one.out.size(), 1u);
  Outcome two = run("blendcounts", 2, {M.get()});
  EXPECT_CLEAN(two);
  EXPECT_EQ(mxGetScalar(two[0]), 4.0);
  EXPECT_EQ(mxGetScalar(two[1]), 4.0);
}

TEST_F(Estimate, MalformedInputEndsWithAMessage) {
  setdata(40);
  Array M = twocomp(), one = scalar(1), empty = dt::empty(), nan = scalar(NAN);
  // (the divergence reads only Facs, coms and states.facs and maxtd)
  struct Case {
    const char* what;
    // False where the edit damages a field that blenddivergence does not read; that command is
    // then skipped, since it has no reason to refuse.
    bool divergence;
    void (*edit)(mxArray*);
  } cases[] = {
      {"coms names a missing factor", true, [](mxArray* m) { mxGetPr(mxGetField(m, 0, "coms"))[0] = 9; }},
      {"coms is NaN", true, [](mxArray* m) { mxGetPr(mxGetField(m, 0, "coms"))[0] = NAN; }},
      {"dfcs too short", false, [](mxArray* m) {
         // One value where the two components need two.
         replacefield(m, "dfcs", mxCreateDoubleMatrix(1, 1, mxREAL));
       }},
      {"comlls missing", false, [](mxArray* m) {
         mxArray* s = mxGetField(m, 0, "states");
         replacefield(s, "comlls", mxCreateDoubleMatrix(0, 0, mxREAL));
       }},
      {"factor without LD", true, [](mxArray* m) {
         mxArray* f = mxGetCell(mxGetField(m, 0, "Facs"), 0);
         replacefield(f, "LD", mxCreateString("x"));
       }},
      {"LD too small", true, [](mxArray* m) {
         // Cell 1 is the second factor, whose structure has three columns, so a 2 x 2 LD cannot
         // hold its statistics.
         mxArray* f = mxGetCell(mxGetField(m, 0, "Facs"), 1);
         replacefield(f, "LD", mxCreateDoubleMatrix(2, 2, mxREAL));
       }},
      {"workspace too small", false, [](mxArray* m) {
         mxArray* s = mxGetField(m, 0, "states");
         replacefield(s, "workspace", mxCreateDoubleMatrix(1, 1, mxREAL));
       }},
      {"maxtd NaN", true, [](mxArray* m) {
         mxArray* s = mxGetField(m, 0, "states");
         replacefield(s, "maxtd", mxCreateDoubleScalar(NAN));
       }},
  };
  for (const Case& c : cases) {
    // Each case edits a fresh deep copy, so damage does not build up and M stays valid for the
    // last check.
    Array B(dyad::deepcopy(M.get()).release());
    c.edit(B.get());
    for (const char* cmd : {"blendlearn", "blendtally", "blenddivergence", "blendrefine"}) {
      // The std::string makes this compare the text; two const char pointers would compare
      // addresses.
      if (!c.divergence && cmd == std::string("blenddivergence")) continue;
      settime(3);
      Array n = scalar(20);
      Outcome o = cmd == std::string("blendtally")
                      ? run(cmd, 1, {B.get(), empty.get()})
                      : cmd == std::string("blenddivergence")
                            ? run(cmd, 1, {B.get(), n.get()})
                            : run(cmd, 1, {B.get(), one.get(), empty.get()});
      EXPECT_FALSE(o.r.ok) << c.what << " in " << cmd;
      EXPECT_EQ(o.r.leakedArrays, 0);
      EXPECT_EQ(o.r.leakedBlocks, 0);
      EXPECT_EQ(o.r.misuse, 0);
      EXPECT_FALSE(o.r.message.empty());
    }
  }
  Outcome f = run("blendlearn", 1, {M.get(), nan.get()});
  EXPECT_FAILS_WITH(f, "invalid forgetting");
}

TEST_F(Estimate, ForkRefusesSelectionsOutsideItsMixtures) {
  setdata(30);
  Array M = twocomp(), S = twocomp(), one = scalar(1);
  struct Case {
    // Both mixtures have two components and four factors, so component 3 and factor 5 are each one
    // past the end, and 0.5 is not a whole index.
    Array comps, facsel;
    const char* message;
  } cases[] = {
      {mat(2, 1, {3, 0}), mat(1, 1, {1}), "invalid component index in comps"},
      {mat(2, 1, {NAN, 0}), mat(1, 1, {1}), "invalid component index in comps"},
      {mat(2, 1, {1, 0}), mat(1, 1, {5}), "invalid factor index in facsel"},
      {mat(2, 1, {1, 0}), mat(1, 1, {0.5}), "invalid factor index in facsel"},
      {mat(2, 2, {1, 2, 0, 0}), mat(1, 1, {1}), "facsel must have a row for every column of comps"},
      {Array(mxCreateString("x")), mat(1, 1, {1}), "comps must be a real matrix"},
  };
  for (Case& c : cases) {
    Outcome o = run("blendfork", 2, {M.get(), one.get(), S.get(), c.comps.get(), c.facsel.get()});
    EXPECT_FAILS_WITH(o, c.message);
  }
  // a Sub whose selected factor is not a statistics-form factor
  Array B(dyad::deepcopy(S.get()).release());
  mxArray* f = mxGetCell(mxGetField(B.get(), 0, "Facs"), 0);
  // Factor 1 is the one facsel picks below, so the damaged LD is certain to be selected.
  replacefield(f, "LD", mxCreateDoubleMatrix(1, 1, mxREAL));
  Array comps = mat(2, 1, {1, 0}), facsel = mat(1, 1, {1});
  Outcome bad = run("blendfork", 2, {M.get(), one.get(), B.get(), comps.get(), facsel.get()});
  EXPECT_FALSE(bad.r.ok);
  EXPECT_EQ(bad.r.leakedArrays, 0);
  EXPECT_EQ(bad.r.leakedBlocks, 0);
  EXPECT_EQ(bad.r.misuse, 0);
  // an empty selection trains nothing and both outputs come back
  Array none = mat(2, 0, {}), nosel = mat(0, 0, {});
  Outcome ok = run("blendfork", 2, {M.get(), one.get(), S.get(), none.get(), nosel.get()});
  EXPECT_CLEAN(ok);
  EXPECT_EQ(dyadhost::serialise(mxGetField(ok[1], 0, "Facs")),
            dyadhost::serialise(mxGetField(S.get(), 0, "Facs")));
  // one output asked for: only the first slot is filled
  Outcome first = run("blendfork", 1, {M.get(), one.get(), S.get(), none.get(), nosel.get()});
  EXPECT_CLEAN(first);
  EXPECT_EQ(first.out.size(), 1u);
}

// The in-place forms change the caller's record whole or not at all: a run
// that fails half-way (a NaN in DATA) or is interrupted leaves it exactly
// as it was; one that succeeds equals the copying form's result.
TEST_F(Estimate, InPlaceRunsChangeTheRecordWholeOrNotAtAll) {
  setdata(400);
  Array M = twocomp(), one = scalar(1), empty = dt::empty();
  std::string before = dyadhost::serialise(M.get());
  // a NaN at sample 250: blendlearn and blendtally in place fail, M unchanged
  const mxArray* D = dyadhost::getglobal("DATA");
  Array bad(mxDuplicateArray(D));
  // Column 249 counted from zero is sample 250, channel 1. It lies well inside the 400 records, so
  // good records precede the failure.
  mxGetPr(bad.get())[2 * 249] = std::nan("");
  dyadhost::setglobal("DATA", bad.get());
  for (const char* cmd : {"blendlearn", "blendtally"}) {
    // The character at index 5 is 'l' in blendlearn and 't' in blendtally, which takes no
    // forgetting argument.
    Outcome o = cmd[5] == 'l' ? run(cmd, 0, {M.get(), one.get(), empty.get()})
                              : run(cmd, 0, {M.get(), empty.get()});
    EXPECT_FALSE(o.r.ok) << cmd;
    EXPECT_EQ(dyadhost::serialise(M.get()), before) << cmd;
  }
  // interrupted after a few polls: unchanged, the message says so
  setdata(5000);
  // Set after setdata has replaced the NaN data with a longer record, so that the interrupt is
  // what ends this run.
  dyadhost::setinterrupt(2);
  Outcome cut = run("blendlearn", 0, {M.get(), one.get(), empty.get()});
  // Switches the interrupt off again, since the complete runs below must not be cut short.
  dyadhost::setinterrupt(-1);
  EXPECT_FALSE(cut.r.ok);
  EXPECT_EQ(cut.r.message, "interrupted");
  EXPECT_EQ(cut.r.leakedArrays + cut.r.leakedBlocks + cut.r.misuse, 0);
  EXPECT_EQ(dyadhost::serialise(M.get()), before);
  // a complete run in place gives the copying form's numbers
  Outcome copy = run("blendlearn", 1, {M.get(), one.get(), empty.get()});
  EXPECT_CLEAN(copy);
  Outcome inplace = run("blendlearn", 0, {M.get(), one.get(), empty.get()});
  EXPECT_CLEAN(inplace);
  EXPECT_EQ(dyadhost::serialise(M.get()), dyadhost::serialise(copy[0]));
}
