// Factor averaging (copy and in-place forms) and conversion to point form.
#include <cmath>

#include "alldyad.h"
#include "test_ldhelpers.h"

using namespace dt;

namespace {

// Ownership differs between the two arrays: str is duplicated, so the caller keeps its own, while
// LD is released into the record and is gone from the caller. The fields are set by position and
// must follow the order of names.
Array factor(const mxArray* str, double dfm, double type, Array LD) {
  const char* names[] = {"ychn", "str", "dfm", "type", "LD"};
  Array f(mxCreateStructMatrix(1, 1, 5, names));
  mxSetFieldByNumber(f.get(), 0, 0, mxCreateDoubleScalar(1));
  mxSetFieldByNumber(f.get(), 0, 1, mxDuplicateArray(str));
  mxSetFieldByNumber(f.get(), 0, 2, mxCreateDoubleScalar(dfm));
  mxSetFieldByNumber(f.get(), 0, 3, mxCreateDoubleScalar(type));
  mxSetFieldByNumber(f.get(), 0, 4, LD.release());
  return f;
}

// r is the order of LD, so the structure gets r - 1 columns; r = 1 gives a 2 x 0 structure. Its
// entries cycle through 1, 2, 3: for r = 4 the columns are (1, 2), (3, 1), (2, 3).
Array randomfactor(int r, double dfm, std::mt19937& g) {
  std::size_t sr = static_cast<std::size_t>(r);
  Array str(mxCreateDoubleMatrix(2, sr - 1, mxREAL));
  for (std::size_t e = 0; e < 2 * (sr - 1); ++e) mxGetPr(str.get())[e] = 1.0 + static_cast<double>(e % 3);
  return factor(str.get(), dfm, 1, colmajor(sr, sr, randomld(r, g)));
}

// The pointer is borrowed from the record and ends with it.
const mxArray* LDof(const mxArray* f) { return fieldof(f, "LD"); }
double dfmof(const mxArray* f) { return mxGetScalar(fieldof(f, "dfm")); }

// The reference value is formed element by element on the expanded matrices, so it does not go
// through the averaging under test. Both records must have LD of the same size, as V2 is indexed
// over the length of V.
Dense combined(const mxArray* F1, const mxArray* F2, double w1, double w2) {
  Dense V = expandof(LDof(F1)), V2 = expandof(LDof(F2));
  for (std::size_t i = 0; i < V.size(); ++i) V[i] = w1 * V[i] + w2 * V2[i];
  return V;
}

}  // namespace

TEST(Termaverage, WeightedSumOfStatistics) {
  std::mt19937 g(41);
  for (int r : {1, 2, 4, 7}) {
    Array F1 = randomfactor(r, 5, g), F2 = randomfactor(r, 2, g);
    std::string s1 = dyadhost::serialise(F1.get()), s2 = dyadhost::serialise(F2.get());
    struct W {
      std::vector<double> w;
      double w1, w2;
    } weights[] = {{{0.3, 0.7}, 0.3, 0.7}, {{0.25}, 0.25, 0.75}, {{2, 1.5}, 2, 1.5}, {{}, 1, 1}};
    // One weight w stands for the pair w, 1 - w, so 0.25 is checked against 0.25 and 0.75. No
    // weights mean a plain sum, and two weights need not add up to 1.
    for (const W& w : weights) {
      Array wa = colmajor(1, w.w.size(), w.w);
      std::vector<const mxArray*> in = {F1.get(), F2.get()};
      // The argument is left out for the plain sum; an empty matrix in its place would be refused
      // as invalid weights.
      if (!w.w.empty()) in.push_back(wa.get());
      Outcome o = run("termaverage", 1, in);
      EXPECT_CLEAN(o);
      EXPECT_LT(maxrel(expandof(LDof(o[0])), combined(F1.get(), F2.get(), w.w1, w.w2)), 1e-13) << r;
      // With weights 2 and 1.5 the expected dfm is 2 * 5 + 1.5 * 2 = 13.
      EXPECT_DOUBLE_EQ(dfmof(o[0]), w.w1 * 5 + w.w2 * 2);
      EXPECT_EQ(fieldnames(o[0]), fieldnames(F1.get()));
      EXPECT_EQ(dyadhost::serialise(fieldof(o[0], "str")), dyadhost::serialise(fieldof(F1.get(), "str")));
      if (r == 1) {
        double expect1 = w.w1 * mxGetScalar(LDof(F1.get())) + w.w2 * mxGetScalar(LDof(F2.get()));
        // With r = 1 LD is a single number, so the sum is compared exactly and not within a
        // tolerance.
        EXPECT_EQ(mxGetScalar(LDof(o[0])), expect1);
      }
    }
    EXPECT_EQ(dyadhost::serialise(F1.get()), s1);
    EXPECT_EQ(dyadhost::serialise(F2.get()), s2);
    // Half of F and half of F is F.
    Array half = scalar(0.5);
    // The same record is passed as both inputs.
    Outcome same = run("termaverage", 1, {F1.get(), F1.get(), half.get()});
    EXPECT_LT(maxrel(expandof(LDof(same[0])), expandof(LDof(F1.get()))), 1e-13);
    EXPECT_DOUBLE_EQ(dfmof(same[0]), 5.0);
  }
}

TEST(Termaverage, InPlaceChangesTheFirstRecord) {
  std::mt19937 g(7);
  Array F1 = randomfactor(4, 3, g), F2 = randomfactor(4, 1, g);
  // The expected matrix has to be computed before the call, which overwrites LD of F1.
  Dense expect = combined(F1.get(), F2.get(), 0.4, 0.6);
  const mxArray* ldarray = LDof(F1.get());
  std::string s2 = dyadhost::serialise(F2.get());
  Array w = scalar(0.4);
  // Asking for no output selects the in-place form. The host still hands back one output slot, and
  // it holds a null pointer.
  Outcome o = run("termaverage", 0, {F1.get(), F2.get(), w.get()});
  EXPECT_CLEAN(o);
  EXPECT_EQ(o[0], nullptr);
  EXPECT_EQ(LDof(F1.get()), ldarray);  // written through, not replaced
  EXPECT_LT(maxrel(expandof(LDof(F1.get())), expect), 1e-13);
  // The expected value is 0.4 * 3 + 0.6 * 1 = 1.8.
  EXPECT_DOUBLE_EQ(dfmof(F1.get()), 0.4 * 3 + 0.6 * 1);
  EXPECT_EQ(dyadhost::serialise(F2.get()), s2);
  // The record averaged with itself in place.
  Dense thrice = expandof(LDof(F2.get()));
  // The weights 2 and 1 on one and the same record give three times its statistics. The expected
  // matrix is taken beforehand because the call overwrites its source.
  for (double& v : thrice) v *= 3;
  Array w21 = mat(1, 2, {2, 1});
  // Both inputs share one LD array here, so the result is right only if the old values still count
  // for the second input once the first is being written.
  Outcome t = run("termaverage", 0, {F2.get(), F2.get(), w21.get()});
  EXPECT_CLEAN(t);
  EXPECT_LT(maxrel(expandof(LDof(F2.get())), thrice), 1e-13);
  EXPECT_DOUBLE_EQ(dfmof(F2.get()), 3.0);
}

TEST(Termaverage, ErrorsLeaveTheRecordsUnchanged) {
  std::mt19937 g(3);
  Array F3 = randomfactor(3, 2, g), F2 = randomfactor(2, 2, g);
  Array w3 = mat(1, 3, {1, 2, 3}), text(mxCreateString("ab")), none = empty();
  const char* two[] = {"a", "b"};
  Array notfac(mxCreateStructMatrix(1, 1, 2, two)), num = scalar(1);
  // LD is 1 x 2, which has the right fields around it but is not square.
  Array nold = factor(empty().get(), 1, 1, mat(1, 2, {1, 2}));
  std::string s3 = dyadhost::serialise(F3.get()), s2 = dyadhost::serialise(F2.get());
  // The size mismatch is tried in both orders and in both forms, as only the in-place form could
  // damage an input. An empty weight matrix is refused although leaving the weights out is
  // allowed.
  struct Case {
    int nlhs;
    std::vector<const mxArray*> in;
    const char* msg;
  } cases[] = {
      {1, {F3.get()}, "termaverage needs 2 arguments"},
      {1, {F3.get(), F3.get(), num.get(), num.get()}, "termaverage needs 2 arguments"},
      {1, {F3.get(), F3.get(), w3.get()}, "invalid weights"},
      {0, {F3.get(), F3.get(), none.get()}, "invalid weights"},
      {1, {F3.get(), F3.get(), text.get()}, "invalid weights"},
      {1, {F3.get(), F2.get()}, "factors of different sizes cannot be averaged"},
      {0, {F3.get(), F2.get()}, "factors of different sizes cannot be averaged"},
      {0, {F2.get(), F3.get()}, "factors of different sizes cannot be averaged"},
      {1, {notfac.get(), F3.get()}, "invalid factor: a structure with the fields dfm and LD is expected"},
      {0, {F3.get(), num.get()}, "invalid factor: a structure with the fields dfm and LD is expected"},
      {1, {num.get(), F3.get()}, "invalid factor: a structure with the fields dfm and LD is expected"},
      {0, {F3.get(), nold.get()}, "invalid factor: LD must be a non-empty square real matrix"},
      {2, {F3.get(), F3.get()}, "too many output arguments in termaverage"},
  };
  for (const Case& c : cases) {
    Outcome o = run("termaverage", c.nlhs, c.in);
    EXPECT_FAILS_WITH(o, c.msg);
    // The snapshots are compared after each case, so a refusal that came after a partial in-place
    // write would show up here.
    EXPECT_EQ(dyadhost::serialise(F3.get()), s3);
    EXPECT_EQ(dyadhost::serialise(F2.get()), s2);
  }
}

TEST(Termtopoint, PointEstimatesOfTheStatistics) {
  std::mt19937 g(12);
  Array F = randomfactor(4, 2.5, g);
  std::string snap = dyadhost::serialise(F.get());
  Outcome o = run("termtopoint", 4, {F.get()});
  EXPECT_CLEAN(o);
  Array dfm = scalar(2.5), one = scalar(1);
  // termtopoint must give the same first three outputs, byte for byte, as tritopoint called on the
  // LD and dfm of the record; its fourth output is dfm itself.
  Outcome p = run("tritopoint", 3, {LDof(F.get()), dfm.get(), one.get()});
  for (int k = 0; k < 3; ++k) EXPECT_EQ(dyadhost::serialise(o[static_cast<std::size_t>(k)]), dyadhost::serialise(p[static_cast<std::size_t>(k)]));
  EXPECT_EQ(mxGetScalar(o[3]), 2.5);
  EXPECT_EQ(dyadhost::serialise(F.get()), snap);
  // Least squares of the full matrix.
  Dense V = expandof(LDof(F.get()));
  // V is 4 x 4 and column-major, so V[1] to V[3] are the entries of the first column below the
  // diagonal. They form the right-hand side of the normal equations, with the block of rows and
  // columns 1 to 3 as the matrix.
  Dense Vpp = pick(V, 4, {1, 2, 3});
  std::vector<double> theta = solve(Vpp, {V[1], V[2], V[3]});
  for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(mxGetPr(o[0])[k], theta[k], 1e-12);

  // Without regressors: cove = LD / dfm, empty Eth and Cth.
  Array nostr = factor(empty().get(), 4, 101.5, scalar(2));
  // With LD = 2 and dfm = 4 the third output is 2 / 4 = 0.5. The type 101.5 is accepted, so it
  // need not be a whole number.
  Outcome e = run("termtopoint", 4, {nostr.get()});
  EXPECT_CLEAN(e);
  EXPECT_TRUE(mxIsEmpty(e[0]));
  EXPECT_TRUE(mxIsEmpty(e[1]));
  EXPECT_EQ(mxGetScalar(e[2]), 0.5);
  EXPECT_EQ(mxGetScalar(e[3]), 4.0);
  Outcome e1 = run("termtopoint", 0, {nostr.get()});
  EXPECT_CLEAN(e1);

  // The two records are sound except for their type, 2 in one and NaN in the other. The loop below
  // expects the same message for them as for a structure with other fields and for a plain number.
  Array pointform = factor(empty().get(), 1, 2, scalar(1)), nan = factor(empty().get(), 1, std::nan(""), scalar(1));
  const char* two[] = {"a", "b"};
  Array short2(mxCreateStructMatrix(1, 1, 2, two));
  for (const mxArray* bad : {pointform.get(), nan.get(), short2.get(), one.get()}) {
    Outcome f = run("termtopoint", 4, {bad});
    EXPECT_FAILS_WITH(f, "conversion of ARX factor only");
  }
  Outcome n0 = run("termtopoint", 4, {});
  EXPECT_FAILS_WITH(n0, "one input argument required in termtopoint");
  Outcome n5 = run("termtopoint", 5, {F.get()});
  EXPECT_FAILS_WITH(n5, "too many output arguments in termtopoint");
}
