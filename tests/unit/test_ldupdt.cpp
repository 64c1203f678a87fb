// The LD update with forgetting, called in its command form as library code,
// checked against V + w*x*x' and the prediction error computed here.
#include <cmath>
#include <functional>

#include "alldyad.h"
#include "test_ldhelpers.h"

using namespace dt;

namespace {

// The update in the form of a command, over host arrays: LD (changed in
// place), x, and optionally the weight and the forgetting factor; outputs
// 2 to 4 the three extra results of ldupdtraw.
void ldupdtform(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  // Both counts are checked before prhs[0] and prhs[1] are read, so a short argument list never
  // leads to a read past its end.
  if (nrhs < 2) dyad::fail("ldupdt needs at least two input arguments");
  if (nrhs > 4) dyad::fail("ldupdt takes at most four input arguments");
  if (nlhs > 4) dyad::fail("ldupdt gives at most four outputs");
  // The cast lets the update write into the caller's own array. The command has no separate result
  // matrix, so a caller that needs the old LD must keep a copy.
  mxArray* LD = const_cast<mxArray*>(prhs[0]);
  const char* badld = "LD must be a square real matrix of at least the length of x";
  double* ld = dyad::mutabledoubles(LD, badld);
  const double* x = dyad::doubles(prhs[1], "x must be a real vector");
  // An empty x passes this check and gives n = 0. The shape test comes before the size test below,
  // so a 2 x 2 x is reported as a bad vector, although its 4 elements also exceed the rows of a 2
  // x 2 LD.
  if (!dyad::matempty(prhs[1]) && dyad::rows(prhs[1]) != 1 && dyad::cols(prhs[1]) != 1) dyad::fail("x must be a real vector");
  std::size_t n = dyad::numel(prhs[1]);
  // LD may have more rows than x has elements; the update then works on the leading n x n block.
  // The upper bound keeps the casts to int further down from overflowing.
  if (dyad::rows(LD) != dyad::cols(LD) || dyad::rows(LD) < n || dyad::rows(LD) > 0x7fffffff) dyad::fail(badld);
  double w = nrhs > 2 ? dyad::scalar(prhs[2], "the weight must be a real number") : 1.0;
  double frg = nrhs > 3 ? dyad::scalar(prhs[3], "the forgetting factor must be a real number") : 1.0;
  // A weight this close to zero yields no extra outputs. NaN fails both comparisons, so it does
  // not count as a skip and goes on to ldupdtraw, which refuses it.
  bool skip = w > -dyad::SKIP_EPS && w < dyad::SKIP_EPS;
  double out[3];
  if (!dyad::ldupdtraw(ld, static_cast<int>(dyad::rows(LD)), x, static_cast<int>(n), w, frg, out))
    dyad::fail("the update by ldupdt gives indefinite result");
  // The scalars stay owned here until the last of them exists, so an exception during their
  // creation frees them and leaves plhs untouched.
  dyad::ArrayPtr extra[3];
  if (!skip)
    for (int q = 0; q < 3 && q + 1 < nlhs; ++q) extra[q] = dyad::newscalar(out[q]);
  for (int q = 0; q < 3; ++q)
    if (extra[q]) plhs[q + 1] = extra[q].release();
  // The first output aliases the input array. Whoever receives plhs must not destroy plhs[0] in
  // addition to its LD.
  plhs[0] = LD;
}

// Calls dyad::ldupdt; plhs[0] is the input array itself and is not owned.
struct Update {
  // Text of the dyad::Error, empty when the command succeeded.
  std::string error;
  // Outputs 2 to 4 of the command, so out[q] comes from plhs[q + 1]; null where the command made
  // none.
  Array out[3];
};

// Runs the command with wf as the trailing arguments: {} leaves both defaults, {w} sets the
// weight, {w, f} also the forgetting factor. LD is changed in place, so the tests look at their
// own array afterwards.
Update update(mxArray* LD, const mxArray* x, std::vector<double> wf, int nlhs = 4) {
  Update u;
  // Owns the scalars whose raw pointers go into the argument list, and so has to live until the
  // command has returned.
  std::vector<Array> extra;
  std::vector<const mxArray*> in = {LD, x};
  for (double v : wf) {
    extra.emplace_back(mxCreateDoubleScalar(v));
    in.push_back(extra.back().get());
  }
  mxArray* plhs[4] = {nullptr, nullptr, nullptr, nullptr};
  try {
    ldupdtform(nlhs, plhs, static_cast<int>(in.size()), in.data());
  } catch (const dyad::Error& e) {
    u.error = e.what();
  }
  // After an error plhs[0] is still null, so the aliasing is checked on success only.
  if (u.error.empty()) {
    EXPECT_EQ(plhs[0], LD);
  }
  for (int q = 0; q < 3; ++q) u.out[q].reset(plhs[q + 1]);
  return u;
}

}  // namespace

// By hand: V = 1 + 1*2*2 = 5. With no regressors e = 2 and zeta = 0, so ro = 1, w*e*e = 4, and
// dividing by ro squared leaves 4.
TEST(Ldupdt, OneByOneExample) {
  Array LD = scalar(1), x = scalar(2);
  Update u = update(LD.get(), x.get(), {1.0});
  ASSERT_EQ(u.error, "");
  EXPECT_EQ(mxGetScalar(LD.get()), 5.0);
  EXPECT_EQ(mxGetScalar(u.out[0].get()), 4.0);
  EXPECT_EQ(mxGetScalar(u.out[1].get()), 4.0);
  EXPECT_EQ(mxGetScalar(u.out[2].get()), 1.0);
}

TEST(Ldupdt, AddsTheDyadAndReportsPredictionError) {
  std::mt19937 g(19);
  std::normal_distribution<double> nd;
  for (int n : {2, 4, 8}) {
    for (double w : {1.0, 0.4, 3.0}) {
      std::size_t sn = static_cast<std::size_t>(n);
      std::vector<double> ld = randomld(n, g), xv(sn);
      for (double& v : xv) v = nd(g);
      // Dense statistics before the update. The prediction quantities are taken from them first,
      // and the same matrix then receives the dyad to become the expected result.
      Dense V = ldexpand(ld.data(), n);
      // Independent e = y - theta'psi and zeta = psi' Vpp^-1 psi.
      std::vector<int> reg;
      // Index 0 is the predicted y and 1 to n - 1 are the regressors, so Vpp is V without its
      // first row and column.
      for (int i = 1; i < n; ++i) reg.push_back(i);
      Dense Vpp = pick(V, n, reg);
      std::vector<double> Vpy, psi(xv.begin() + 1, xv.end());
      // The first n entries of V are column 0, which holds the cross terms of the regressors with
      // y.
      for (int i : reg) Vpy.push_back(V[static_cast<std::size_t>(i)]);
      std::vector<double> theta = solve(Vpp, Vpy), vp = solve(Vpp, psi);
      double e = xv[0], zeta = 0.0;
      for (std::size_t k = 0; k + 1 < sn; ++k) {
        e -= theta[k] * psi[k];
        zeta += psi[k] * vp[k];
      }
      for (std::size_t a = 0; a < sn; ++a)
        for (std::size_t b = 0; b < sn; ++b) V[a + b * sn] += w * xv[a] * xv[b];
      Array LD = colmajor(sn, sn, ld), x = colmajor(1, sn, xv);
      std::string sx = dyadhost::serialise(x.get());
      Update u = update(LD.get(), x.get(), {w, 1.0});
      ASSERT_EQ(u.error, "");
      EXPECT_LT(maxrel(expandof(LD.get()), V), 1e-12);
      double ro = 1 + w * zeta;
      // The outputs are, in order, w*e*e/ro^2, w*e*e and ro = 1 + w*zeta, with e and zeta taken
      // from the statistics before the update.
      EXPECT_NEAR(mxGetScalar(u.out[2].get()), ro, 1e-11 * ro);
      EXPECT_NEAR(mxGetScalar(u.out[1].get()), w * e * e, 1e-10 * (1 + w * e * e));
      EXPECT_NEAR(mxGetScalar(u.out[0].get()), w * e * e / (ro * ro), 1e-10 * (1 + w * e * e));
      // The reduction must work on its own copy of x; the caller's vector stays the same to the
      // byte.
      EXPECT_EQ(dyadhost::serialise(x.get()), sx);
      // A column x gives the same update.
      Array LD2 = colmajor(sn, sn, ld), xc = colmajor(sn, 1, xv);
      Update c = update(LD2.get(), xc.get(), {w});
      // Exact equality is fair here: the orientation of x and the omitted forgetting factor, which
      // defaults to 1, leave the arithmetic the same.
      EXPECT_EQ(values(LD2.get()), values(LD.get()));
    }
  }
}

TEST(Ldupdt, ForgettingSkipsRowsWithAZeroEntry) {
  // Row 1 sees an exact 0 (L(2,1) = 0, x_1 = 0): it keeps D_1 = 3.
  Array LD = mat(3, 3, {2, 0, 0, 0.5, 3, 0, -0.3, 0, 4}), x = mat(1, 3, {1, 0, 2});
  std::vector<double> ld0 = values(LD.get());
  Update u = update(LD.get(), x.get(), {0.8, 0.5});
  ASSERT_EQ(u.error, "");
  EXPECT_EQ(at(LD.get(), 1, 1), 3.0);
  EXPECT_EQ(at(LD.get(), 1, 0), 0.5);
  // Expected D after forgetting, before the dyad is added: positions 0 and 8 go from 2 to 1 and
  // from 4 to 2, while D_1 at position 4 stays 3. Scaling the whole of V by 0.5 would give a
  // different matrix.
  std::vector<double> forgotten = ld0;
  forgotten[0] *= 0.5;
  forgotten[8] *= 0.5;
  Dense V = ldexpand(forgotten.data(), 3);
  std::vector<double> xv = values(x.get());
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b) V[static_cast<std::size_t>(a + 3 * b)] += 0.8 * xv[static_cast<std::size_t>(a)] * xv[static_cast<std::size_t>(b)];
  EXPECT_LT(maxrel(expandof(LD.get()), V), 1e-14);
}

TEST(Ldupdt, ZeroWeightZeroVectorAndExactFit) {
  Array LD = mat(2, 2, {1, 0, 0.5, 2}), x = mat(1, 2, {3, 1});
  std::string snap = dyadhost::serialise(LD.get());
  // The three weights fall within the skip range, so even the forgetting factor 0.5 has no effect
  // and the extra outputs stay null.
  for (double w : {0.0, 1e-17, -1e-17}) {
    Update u = update(LD.get(), x.get(), {w, 0.5});
    ASSERT_EQ(u.error, "");
    EXPECT_EQ(dyadhost::serialise(LD.get()), snap);
    for (const Array& o : u.out) EXPECT_EQ(o.get(), nullptr);
  }
  // No row reduced: nothing changes, a = b = 0, ro = 1.
  Array zeros = mat(1, 2, {0, 0});
  // Unlike a skipped weight, a zero vector with a real weight still produces the three outputs.
  Update z = update(LD.get(), zeros.get(), {1.0, 0.5});
  EXPECT_EQ(dyadhost::serialise(LD.get()), snap);
  EXPECT_EQ(mxGetScalar(z.out[0].get()), 0.0);
  EXPECT_EQ(mxGetScalar(z.out[1].get()), 0.0);
  EXPECT_EQ(mxGetScalar(z.out[2].get()), 1.0);
  // x fitted exactly (e = 0.5 - 0.5 * 1 = 0): row 0 is skipped and the
  // prediction error outputs are 0, not the values of row 1.
  Array fit = mat(1, 2, {0.5, 1});
  // LD still has its starting values here, D_1 = 2 and L(1,0) = 0.5, because the calls above
  // changed nothing. This call does change it.
  Update f = update(LD.get(), fit.get(), {1.0});
  ASSERT_EQ(f.error, "");
  EXPECT_EQ(mxGetScalar(f.out[0].get()), 0.0);
  EXPECT_EQ(mxGetScalar(f.out[1].get()), 0.0);
  EXPECT_DOUBLE_EQ(mxGetScalar(f.out[2].get()), 1.5);  // 1 + psi' Vpp^-1 psi = 1 + 1/2
  // Fewer outputs asked: only those are made.
  Array LD1 = scalar(1), two = scalar(2);
  // With no trailing arguments the weight is 1, and e = 2 gives the single requested output 4.
  Update one = update(LD1.get(), two.get(), {}, 2);
  EXPECT_EQ(mxGetScalar(one.out[0].get()), 4.0);
  EXPECT_EQ(one.out[1].get(), nullptr);
}

TEST(Ldupdt, UsesTheLeadingBlockOfALargerFactor) {
  Array LD = mat(3, 3, {1, 0, 0, 0.5, 2, 0, 0.7, -0.2, 3}), x = mat(1, 2, {1, 1});
  std::vector<double> before = values(LD.get());
  Update u = update(LD.get(), x.get(), {1.0});
  ASSERT_EQ(u.error, "");
  std::vector<double> after = values(LD.get());
  // Column-major positions 2, 5 and 8 are row 2 of the 3 x 3 array, which lies outside the block
  // of a two-element x.
  for (int e : {2, 5, 8}) EXPECT_EQ(after[static_cast<std::size_t>(e)], before[static_cast<std::size_t>(e)]);
  std::vector<double> block = {after[0], after[1], after[3], after[4]};
  std::vector<double> b0 = {before[0], before[1], before[3], before[4]};
  Dense V = ldexpand(b0.data(), 2);
  // With x = (1, 1) and weight 1 every entry w*x_a*x_b of the dyad is 1.
  for (double& v : V) v += 1.0;
  EXPECT_LT(maxrel(ldexpand(block.data(), 2), V), 1e-15);
}

TEST(Ldupdt, IndefiniteResultLeavesLdUnchangedAndErrors) {
  // Row 1 can be reduced (5 - 1 > 0) but row 0 cannot.
  Array LD = mat(2, 2, {1, 0, 0, 5}), x = mat(1, 2, {2, 1});
  std::string snap = dyadhost::serialise(LD.get());
  // Row 1 leaves 5 - 1 = 4 and ro = 1 - 1/5 = 0.8; row 0 would become 1 - 4/0.8 = -4. The failure
  // shows up after a row that could be reduced, yet LD must come back without a partial change.
  Update u = update(LD.get(), x.get(), {-1.0});
  EXPECT_EQ(u.error, "the update by ldupdt gives indefinite result");
  EXPECT_EQ(dyadhost::serialise(LD.get()), snap);
  Update n = update(LD.get(), x.get(), {std::nan("")});
  EXPECT_EQ(n.error, "the update by ldupdt gives indefinite result");
  EXPECT_EQ(dyadhost::serialise(LD.get()), snap);

  Array big = mat(2, 2, {1, 2, 3, 4}), x3 = mat(1, 3, {1, 2, 3}), text(mxCreateString("a"));
  Array none = empty();
  // In the case with text as the fourth argument the 1 x 2 x stands in for the weight and is
  // accepted, so the message comes from the forgetting factor. The five-argument case is refused
  // by its count before a value is read.
  struct Case {
    std::vector<const mxArray*> in;
    const char* msg;
  } cases[] = {
      {{LD.get()}, "ldupdt needs at least two input arguments"},
      {{LD.get(), x3.get()}, "LD must be a square real matrix of at least the length of x"},
      {{LD.get(), big.get()}, "x must be a real vector"},
      {{LD.get(), x.get(), text.get()}, "the weight must be a real number"},
      {{LD.get(), x.get(), none.get()}, "the weight must be a real number"},
      {{LD.get(), x.get(), x.get(), text.get()}, "the forgetting factor must be a real number"},
      {{LD.get(), x.get(), x.get(), x.get(), x.get()}, "ldupdt takes at most four input arguments"},
  };
  for (const Case& c : cases) {
    mxArray* plhs[4] = {nullptr, nullptr, nullptr, nullptr};
    std::string msg;
    // The command takes a pointer to non-const elements, which the const vector in c cannot give,
    // hence the copy.
    std::vector<const mxArray*> in = c.in;
    try {
      ldupdtform(4, plhs, static_cast<int>(in.size()), in.data());
    } catch (const dyad::Error& e) {
      msg = e.what();
    }
    EXPECT_EQ(msg, c.msg);
    // A refused call hands out nothing, so there is nothing to free here.
    for (mxArray* p : plhs) EXPECT_EQ(p, nullptr);
  }
  EXPECT_EQ(dyadhost::serialise(LD.get()), snap);
}
