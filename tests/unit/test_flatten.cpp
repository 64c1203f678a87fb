// Factor flattening and forgetting through the own host, checked against
// the dense combination lambda*V + (1 - lambda)*V0.
#include <cmath>

#include "alldyad.h"
#include "support.h"

using namespace dt;

namespace {

// A statistics-form factor with the given LD (n x n, column-major) and dfm.
Array factor(const std::vector<double>& ld, int n, double dfm, double type = 1) {
  // The order of these names fixes the field numbers 0 to 4 used below, so a name moved here needs
  // its number changed too.
  const char* names[] = {"ychn", "str", "dfm", "type", "LD"};
  Array f(mxCreateStructMatrix(1, 1, 5, names));
  mxSetFieldByNumber(f.get(), 0, 0, mxCreateDoubleScalar(1));
  mxArray* s = mxCreateDoubleMatrix(2, static_cast<std::size_t>(n - 1), mxREAL);
  // Column k of str holds the pair (1, k + 1), so n = 3 gives (1, 1) and (1, 2). For n = 1 the
  // matrix is 2 x 0 and the loop does not run.
  for (int k = 0; k < n - 1; ++k) mxGetPr(s)[2 * k] = 1, mxGetPr(s)[2 * k + 1] = k + 1;
  mxSetFieldByNumber(f.get(), 0, 1, s);
  mxSetFieldByNumber(f.get(), 0, 2, mxCreateDoubleScalar(dfm));
  mxSetFieldByNumber(f.get(), 0, 3, mxCreateDoubleScalar(type));
  mxArray* L = mxCreateDoubleMatrix(static_cast<std::size_t>(n), static_cast<std::size_t>(n), mxREAL);
  // The copy takes its length from ld, not from n, so ld must hold no more than n * n values or it
  // writes past the matrix.
  std::copy(ld.begin(), ld.end(), mxGetPr(L));
  mxSetFieldByNumber(f.get(), 0, 4, L);
  return f;
}

// The pointer leads into the record itself, so it is valid only while the record lives and keeps
// this LD.
const double* ldof(const mxArray* f) { return mxGetPr(mxGetField(f, 0, "LD")); }
double dfmof(const mxArray* f) { return mxGetScalar(mxGetField(f, 0, "dfm")); }

// Looks only above the diagonal, where i < j, and requires exact zeros there. The diagonal holds
// factor values rather than ones, so it is not checked.
bool unitlower(const double* ld, int n) {
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < j; ++i)
      if (ld[i + j * n] != 0.0) return false;
  return true;
}

}  // namespace

// Both commands must give the same mixture of two random factors. The results are expanded to
// dense matrices before they are compared, because the combination is linear in V and not in the
// entries of LD.
TEST(Termwiden, ConvexCombinationMatchesDense) {
  std::mt19937 g(7);
  for (int n : {1, 2, 4, 6}) {
    for (double lambda : {0.0, 0.3, 0.9, 1.0}) {
      std::vector<double> a = randomld(n, g), b = randomld(n, g);
      Array f = factor(a, n, 12), f0 = factor(b, n, 2);
      Array lam = scalar(lambda);
      for (const char* cmd : {"termwiden", "termfade"}) {
        // The snapshots are taken before the call and compared after it, which shows that a call
        // with an output leaves both input records unchanged.
        std::string snap = dyadhost::serialise(f.get()), snap0 = dyadhost::serialise(f0.get());
        Outcome o = run(cmd, 1, {f.get(), lam.get(), f0.get()});
        // A rate of 0 is where the two commands part: termwiden accepts it and returns the target,
        // while termfade refuses it. There is then no result to examine, hence the continue.
        if (std::string(cmd) == "termfade" && lambda == 0.0) {
          EXPECT_FAILS_WITH(o, "invalid factor forgetting rate");
          continue;
        }
        EXPECT_CLEAN(o);
        Dense V = ldexpand(a.data(), n), V0 = ldexpand(b.data(), n), want(V.size());
        for (std::size_t i = 0; i < V.size(); ++i) want[i] = lambda * V[i] + (1 - lambda) * V0[i];
        EXPECT_LT(maxrel(ldexpand(ldof(o[0]), n), want), 1e-13) << cmd << " n=" << n << " l=" << lambda;
        EXPECT_TRUE(unitlower(ldof(o[0]), n));
        // The degrees of freedom mix with the same weights as the matrices: lambda = 0.3 gives 3.6
        // + 1.4 = 5.
        EXPECT_NEAR(dfmof(o[0]), lambda * 12 + (1 - lambda) * 2, 1e-13);
        EXPECT_EQ(dyadhost::serialise(f.get()), snap);
        EXPECT_EQ(dyadhost::serialise(f0.get()), snap0);
      }
    }
  }
}

TEST(Termwiden, FlatStatisticsWithoutTarget) {
  // Stored by columns: the diagonal is 2, 3, 4, and below it stand 0.5 and -0.25 in the first
  // column and 0.75 in the second.
  std::vector<double> a = {2, 0.5, -0.25, 0, 3, 0.75, 0, 0, 4};
  struct Case {
    const char* cmd;
    double lambda;
    std::vector<double> diag;
    double dfm;
  } cases[] = {
      {"termwiden", 1.0, {2, 3, 4}, 10},
      {"termwiden", 0.0, {1e-10, 1e-10, 1e-10}, 0.1},
      {"termwiden", 0.5, {1 + 0.5e-10, 1.5 + 0.5e-10, 2 + 0.5e-10}, 5.05},
      {"termwiden", 1.5, {3 - 0.5e-10, 4.5 - 0.5e-10, 6 - 0.5e-10}, 14.95},
      {"termfade", 1.0, {2 + 1e-10, 3 + 1e-10, 4 + 1e-10}, 10},
      {"termfade", 0.5, {1 + 1e-10, 1.5 + 1e-10, 2 + 1e-10}, 5.05},
  };
  // With no target, termwiden gives lambda * d + (1 - lambda) * 1e-10 on the diagonal, so 1.5
  // turns 2 into 3 - 0.5e-10. termfade adds the full 1e-10 whatever the rate. For both, dfm
  // becomes lambda * 10 + (1 - lambda) * 0.1, which is 5.05 at 0.5.
  for (const Case& c : cases) {
    Array f = factor(a, 3, 10), lam = scalar(c.lambda);
    Outcome o = run(c.cmd, 1, {f.get(), lam.get()});
    EXPECT_CLEAN(o);
    const double* ld = ldof(o[0]);
    for (int i = 0; i < 3; ++i) {
      EXPECT_DOUBLE_EQ(ld[i + 3 * i], c.diag[static_cast<std::size_t>(i)]) << c.cmd << c.lambda;
      // Entries below the diagonal must come back exactly, since the flat statistics alter the
      // diagonal alone.
      for (int j = 0; j < i; ++j) EXPECT_EQ(ld[i + 3 * j], a[static_cast<std::size_t>(i + 3 * j)]);
    }
    EXPECT_DOUBLE_EQ(dfmof(o[0]), c.dfm) << c.cmd << c.lambda;
  }
}

// For type 4 the first diagonal entry and dfm stay exactly as given, and only the second entry is
// flattened, from 3 to 1.5 + 0.5e-10.
TEST(Termwiden, TypeFourKeepsNoiseStatistics) {
  std::vector<double> a = {2, 0.5, 0, 3};
  Array f = factor(a, 2, 10, 4), lam = scalar(0.5);
  Outcome o = run("termwiden", 1, {f.get(), lam.get()});
  EXPECT_CLEAN(o);
  EXPECT_EQ(ldof(o[0])[0], 2.0);
  EXPECT_DOUBLE_EQ(ldof(o[0])[3], 1.5 + 0.5e-10);
  EXPECT_EQ(dfmof(o[0]), 10.0);
}

TEST(Termwiden, InPlaceChangesTheCallersRecord) {
  std::vector<double> a = {2, 0.5, 0, 3};
  Array f = factor(a, 2, 10), lam = scalar(0);
  // Asking for no output selects the in-place form. The outcome still has one slot, which stays
  // null, and the result is read from f. At rate 0 the diagonal and dfm drop to the flat values,
  // while the 0.5 below the diagonal survives.
  Outcome o = run("termwiden", 0, {f.get(), lam.get()});
  EXPECT_CLEAN(o);
  EXPECT_EQ(o.out.size(), 1u);
  EXPECT_EQ(o[0], nullptr);
  EXPECT_EQ(ldof(f.get())[0], 1e-10);
  EXPECT_EQ(ldof(f.get())[3], 1e-10);
  EXPECT_EQ(ldof(f.get())[1], 0.5);
  EXPECT_DOUBLE_EQ(dfmof(f.get()), 0.1);
  // A refused in-place call leaves the record as it was.
  Array small = factor({1}, 1, 1);
  // Taken after the first call, so the refused one is measured against the already flattened
  // record.
  std::string snap = dyadhost::serialise(f.get());
  EXPECT_FAILS_WITH(run("termwiden", 0, {f.get(), lam.get(), small.get()}),
                    "the target factor's LD is smaller than the factor's");
  EXPECT_EQ(dyadhost::serialise(f.get()), snap);
}

TEST(Termwiden, LargerTargetUsesItsLeadingBlock) {
  std::mt19937 g(3);
  std::vector<double> a = randomld(2, g), b = randomld(3, g);
  Array f = factor(a, 2, 1), f0 = factor(b, 3, 1), lam = scalar(0.25);
  Outcome o = run("termwiden", 1, {f.get(), lam.get(), f0.get()});
  EXPECT_CLEAN(o);
  // In the 3 x 3 column-major b, the leading 2 x 2 block sits at 0, 1 and 3, 4. Index 2 belongs to
  // the third row and is left out.
  std::vector<double> b2 = {b[0], b[1], b[3], b[4]};
  Dense V = ldexpand(a.data(), 2), V0 = ldexpand(b2.data(), 2), want(4);
  for (std::size_t i = 0; i < 4; ++i) want[i] = 0.25 * V[i] + 0.75 * V0[i];
  EXPECT_LT(maxrel(ldexpand(ldof(o[0]), 2), want), 1e-13);
}

TEST(Termwiden, Refusals) {
  std::vector<double> a = {2, 0.5, 0, 3};
  Array f = factor(a, 2, 10), point = factor(a, 2, 10, 2), small = factor({1}, 1, 1);
  Array half = scalar(0.5), zero = scalar(0), big = scalar(1.5), text = str("a"), num = scalar(1);
  Array notsquare = factor(a, 2, 10);
  // mxSetField does not free the value it replaces, so the old field is destroyed first to avoid a
  // leak. The same holds for dfm below.
  mxDestroyArray(mxGetField(notsquare.get(), 0, "LD"));
  mxSetField(notsquare.get(), 0, "LD", mxCreateDoubleMatrix(2, 3, mxREAL));
  Array nodfm = factor(a, 2, 10);
  mxDestroyArray(mxGetField(nodfm.get(), 0, "dfm"));
  mxSetField(nodfm.get(), 0, "dfm", mxCreateDoubleMatrix(0, 0, mxREAL));
  struct Case {
    const char* cmd;
    int nlhs;
    // These are borrowed pointers, so the arrays named in the table must outlive the loop that
    // runs it.
    std::vector<const mxArray*> in;
    const char* message;
  } cases[] = {
      {"termwiden", 1, {f.get()}, "invalid number of argumensts"},
      {"termwiden", 1, {f.get(), half.get(), f.get(), f.get()}, "invalid number of argumensts"},
      {"termwiden", 1, {f.get(), text.get()}, "invalid factor flattening rate: a number is expected"},
      {"termwiden", 1, {f.get(), half.get(), small.get()},
       "the target factor's LD is smaller than the factor's"},
      {"termwiden", 1, {f.get(), half.get(), num.get()}, "invalid target factor"},
      {"termwiden", 1, {num.get(), half.get()}, "invalid factor: a structure is expected"},
      {"termwiden", 1, {notsquare.get(), half.get()}, "invalid LD of a factor"},
      {"termwiden", 0, {nodfm.get(), half.get()}, "invalid dfm of a factor"},
      {"termfade", 0, {f.get(), half.get()}, "in-place changes are not available: write Fac = termfade(Fac, lambda, ...)"},
      {"termfade", 1, {f.get()}, "termfade needs 2 or 3 arguments"},
      {"termfade", 1, {point.get(), half.get()}, "termfade works with estimators"},
      {"termfade", 1, {num.get(), half.get()}, "termfade works with estimators"},
      {"termfade", 1, {f.get(), zero.get()}, "invalid factor forgetting rate"},
      {"termfade", 1, {f.get(), big.get()}, "invalid factor forgetting rate"},
      {"termfade", 1, {f.get(), text.get()}, "invalid factor forgetting rate"},
      {"termfade", 1, {f.get(), half.get(), small.get()},
       "the target factor's LD is smaller than the factor's"},
  };
  for (const Case& c : cases) {
    // A refusal must also leave the arguments alone, including the calls with nlhs = 0, where a
    // change would land in the caller's record.
    std::vector<std::string> snaps;
    for (const mxArray* x : c.in) snaps.push_back(dyadhost::serialise(x));
    Outcome o = run(c.cmd, c.nlhs, c.in);
    EXPECT_FAILS_WITH(o, c.message);
    for (std::size_t i = 0; i < c.in.size(); ++i) EXPECT_EQ(dyadhost::serialise(c.in[i]), snaps[i]);
  }
  // NaN fails ordered comparisons, so a range check written as rate <= 0 || rate > 1 would let it
  // pass. This case pins that it is refused like any other bad rate.
  double nan = std::nan("");
  Array nanrate = scalar(nan);
  EXPECT_FAILS_WITH(run("termfade", 1, {f.get(), nanrate.get()}), "invalid factor forgetting rate");
}
