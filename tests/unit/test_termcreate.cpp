// Factor creation through the own host: records, defaults and every error.
#include <cmath>

#include "alldyad.h"
#include "support.h"

using namespace dt;

namespace {

// Checks that LD is square, with one row per entry of diag and exact zeros off the diagonal. The
// comparison has no tolerance, so it suits only values stored as given. The size ASSERTs come
// first to keep at() inside the matrix; a failing one leaves this helper alone, and the calling
// test goes on.
void expectdiag(const mxArray* LD, std::vector<double> diag) {
  std::size_t n = diag.size();
  ASSERT_EQ(mxGetM(LD), n);
  ASSERT_EQ(mxGetN(LD), n);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j) EXPECT_EQ(at(LD, i, j), i == j ? diag[i] : 0.0);
}

}  // namespace

// Two regressors must give a 3 x 3 LD: one leading entry of 1e-4 for the noise, then 1e-6 for each
// regressor.
TEST(Termcreate, RecordFieldsInOrderWithDefaultStatistics) {
  Array ychn = scalar(2), s = mat(2, 2, {1, 0, 1, 1});
  // The snapshot serves twice: the str field must equal it, and the argument itself must still
  // equal it after the call.
  std::string snap = dyadhost::serialise(s.get());
  Outcome o = run("termcreate", 1, {ychn.get(), s.get()});
  EXPECT_CLEAN(o);
  const mxArray* F = o[0];
  EXPECT_EQ(fieldnames(F), (std::vector<std::string>{"ychn", "str", "dfm", "type", "LD"}));
  EXPECT_EQ(mxGetScalar(fieldof(F, "ychn")), 2.0);
  EXPECT_EQ(mxGetScalar(fieldof(F, "dfm")), 1.0);
  EXPECT_EQ(mxGetScalar(fieldof(F, "type")), 1.0);
  EXPECT_EQ(dyadhost::serialise(fieldof(F, "str")), snap);
  expectdiag(fieldof(F, "LD"), {1e-4, 1e-6, 1e-6});
  EXPECT_EQ(dyadhost::serialise(s.get()), snap);
}

TEST(Termcreate, EmptyStructureAndNoOutputAsked) {
  Array ychn = scalar(1), s = empty();
  // Zero outputs are asked for, yet o[0] is read below: the command hands back its record in that
  // case too. With no regressors, only the leading entry of LD remains.
  Outcome o = run("termcreate", 0, {ychn.get(), s.get()});
  EXPECT_CLEAN(o);
  expectdiag(fieldof(o[0], "LD"), {1e-4});
  EXPECT_TRUE(mxIsEmpty(fieldof(o[0], "str")));
}

// The expected values follow from three settings a, b and c: the leading entry of LD is b * c, the
// regressor's entry is 1 / a, and dfm is c. For "e", a = 3, b = 3 and c = 10 give 30, 1/3 and 10.
TEST(Termcreate, DefaultLetters) {
  struct Case {
    const char* letter;
    std::vector<double> diag;
    double dfm;
  } cases[] = {
      {"s", {1.0, 0.5}, 1.0},          // a = 2, b = 1, c = 1
      {"i", {1e-4, 0.01}, 1.0},        // a = 100, b and c keep 1e-4, 1
      {"A", {1e-4, 1e-6}, 1.0},
      {"b", {0.1 * 0.1, 1e-10}, 0.1},
      {"B", {1e-15 * 1e-5, 1e-32}, 1e-5},
      {"f", {0.995, 1 / 0.999999}, 1.0},  // c keeps 1
      {"x", {1e-4, 0.1}, 1.0},
      {"e", {30.0, 1.0 / 3}, 10.0},     // a = 3, b = 3, c = 10
      {"sxyz", {1.0, 0.5}, 1.0},        // only the first character counts
  };
  for (const Case& c : cases) {
    Array ychn = scalar(1), s = mat(2, 1, {1, 1}), letter = str(c.letter);
    Outcome o = run("termcreate", 1, {ychn.get(), s.get(), letter.get()});
    EXPECT_CLEAN(o);
    const mxArray* LD = fieldof(o[0], "LD");
    // Products and reciprocals may round differently from the literals in the table, hence the
    // comparison within a few units in the last place.
    EXPECT_DOUBLE_EQ(at(LD, 0, 0), c.diag[0]) << c.letter;
    EXPECT_DOUBLE_EQ(at(LD, 1, 1), c.diag[1]) << c.letter;
    EXPECT_DOUBLE_EQ(mxGetScalar(fieldof(o[0], "dfm")), c.dfm) << c.letter;
  }
}

TEST(Termcreate, ErrorsWithExactMessages) {
  Array one = scalar(1), two = scalar(2), p9 = scalar(0.9), nan = scalar(std::nan(""));
  Array s11 = mat(2, 1, {1, 1}), neg = mat(2, 1, {1, -1}), negch = mat(2, 1, {-1, 1});
  Array row3 = mat(3, 1, {1, 1, 1}), nans = mat(2, 1, {1, std::nan("")});
  Array m = str("m"), q = str("q"), blank = str(""), num = scalar(3);
  Array text = str("1"), cellarg(mxCreateCellMatrix(1, 1));
  struct Case {
    // Borrowed pointers: the Arrays declared above own the arguments and must outlive the loop
    // over the cases.
    std::vector<const mxArray*> in;
    const char* msg;
  } cases[] = {
      {{one.get()}, "use: termcreate(ychn, str, default)"},
      {{one.get(), s11.get(), m.get(), m.get()}, "use: termcreate(ychn, str, default)"},
      {{one.get(), neg.get()}, "invalid structure: time delays must be non-negative: str(2,1) = -1; row 2 holds the regressors' delays in samples, each 0 or more"},
      {{one.get(), negch.get()}, "invalid structure: time delays must be non-negative: str(1,1) = -1; row 1 holds the regressors' channels (0 for a constant), each 0 or more"},
      {{one.get(), nans.get()}, "invalid structure: time delays must be non-negative: str(2,1) = NaN; row 2 holds the regressors' delays in samples, each 0 or more"},
      {{one.get(), row3.get()}, "invalid structure: two rows are expected: str is 3 x 1 (row 1 channels, row 2 delays)"},
      {{p9.get(), s11.get()}, "invalid output channel: it as to be natural number: ychn = 0.9, expected a channel 1, 2, ... (a row of DATA)"},
      {{nan.get(), s11.get()}, "invalid output channel: it as to be natural number: ychn = NaN, expected a channel 1, 2, ... (a row of DATA)"},
      {{text.get(), s11.get()}, "invalid output channel: it as to be natural number"},
      {{one.get(), cellarg.get()}, "invalid structure: a real matrix is expected"},
      {{one.get(), s11.get(), m.get()}, "Markov factor not implemented yet"},
      {{one.get(), s11.get(), q.get()}, "unknown default type"},
      {{one.get(), s11.get(), blank.get()}, "unknown default type"},
      {{one.get(), s11.get(), num.get()}, "invalid default type: a letter is expected"},
  };
  for (const Case& c : cases) {
    // Every argument is serialised before the call, since a refused call must leave its inputs as
    // they were.
    std::vector<std::string> before;
    for (const mxArray* a : c.in) before.push_back(dyadhost::serialise(a));
    Outcome o = run("termcreate", 1, c.in);
    EXPECT_FAILS_WITH(o, c.msg);
    // A failed call must not leave a partly built record in the output slot.
    EXPECT_EQ(o[0], nullptr);
    for (std::size_t i = 0; i < c.in.size(); ++i)
      EXPECT_EQ(dyadhost::serialise(c.in[i]), before[i]) << c.msg;
  }
  (void)two;
}

// Unlike termcreate, the point form accepts a fractional channel and negative entries of str; the
// channel 0.5 ends up stored as 0.
TEST(Termcreatepoint, PointRecordWithoutStructureChecks) {
  Array ychn = scalar(0.5), s = mat(2, 3, {1, -2, 0, 1, -1, 1}), letter = str("s");
  Outcome o = run("termcreatepoint", 1, {ychn.get(), s.get(), letter.get()});
  EXPECT_CLEAN(o);
  const mxArray* F = o[0];
  EXPECT_EQ(fieldnames(F),
            (std::vector<std::string>{"ychn", "str", "dfm", "type", "cove", "Eth", "Cth"}));
  EXPECT_EQ(mxGetScalar(fieldof(F, "ychn")), 0.0);
  EXPECT_EQ(mxGetScalar(fieldof(F, "type")), 2.0);
  EXPECT_EQ(mxGetScalar(fieldof(F, "cove")), 1.0);
  EXPECT_EQ(mxGetScalar(fieldof(F, "dfm")), 1.0);
  const mxArray* eth = fieldof(F, "Eth");
  EXPECT_EQ(mxGetM(eth), 1u);
  EXPECT_EQ(mxGetN(eth), 3u);
  for (int j = 0; j < 3; ++j) EXPECT_EQ(at(eth, 0, static_cast<std::size_t>(j)), 0.0);
  // Cth has one row per regressor and no leading noise entry, as the noise has its own field,
  // cove. Its diagonal holds a itself, 2 for "s", where LD holds 1 / a = 0.5.
  expectdiag(fieldof(F, "Cth"), {2.0, 2.0, 2.0});
  Array one = scalar(1);
  Outcome u = run("termcreatepoint", 1, {one.get()});
  EXPECT_FAILS_WITH(u, "use: termcreate(ychn, str, default)");
  Array q = str("q");
  Outcome v = run("termcreatepoint", 1, {one.get(), s.get(), q.get()});
  EXPECT_FAILS_WITH(v, "unknown default type");
}

// Comparing serialised records covers the whole result at once, so a default changed in only the
// C++ call or only the command shows up here.
TEST(Termcreate, ShorthandsMatchTheCommands) {
  Array ychn = scalar(3), s = mat(2, 2, {1, 2, 1, 0});
  dyad::ArrayPtr a = dyad::termcreate(ychn.get(), s.get());
  Outcome o = run("termcreate", 1, {ychn.get(), s.get()});
  EXPECT_EQ(dyadhost::serialise(a.get()), dyadhost::serialise(o[0]));
  dyad::ArrayPtr p = dyad::termcreatepoint(ychn.get(), s.get());
  Outcome q = run("termcreatepoint", 1, {ychn.get(), s.get()});
  EXPECT_EQ(dyadhost::serialise(p.get()), dyadhost::serialise(q[0]));
}
