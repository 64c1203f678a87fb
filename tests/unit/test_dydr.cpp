// Dyadic reduction and its sweeps, checked against dense L'DL + w*d*d'.
#include <cmath>

#include "alldyad.h"
#include "support.h"

using namespace dt;

namespace {

// V is taken by value, so the caller's matrix survives. Both triangles are filled, column-major,
// to match the dense matrices from ldexpand.
Dense plusdyad(Dense V, const std::vector<double>& d, double w) {
  int n = static_cast<int>(d.size());
  for (int a = 0; a < n; ++a)
    for (int b = 0; b < n; ++b) V[static_cast<std::size_t>(a + b * n)] += w * d[static_cast<std::size_t>(a)] * d[static_cast<std::size_t>(b)];
  return V;
}

}  // namespace

TEST(Ldupdtvec, AddsWeightedDyadAndReturnsNormalisedPredictionError) {
  std::mt19937 g(11);
  std::normal_distribution<double> nd;
  for (int n : {1, 2, 3, 5, 8, 13}) {
    for (double w : {1.0, 0.3, 2.5}) {
      std::vector<double> ld = randomld(n, g);
      std::vector<double> d(static_cast<std::size_t>(n));
      for (double& v : d) v = nd(g);
      // The dense matrix has to be taken before the update, because ldupdtvec overwrites both ld
      // and d.
      Dense V = ldexpand(ld.data(), n);
      Dense expect = plusdyad(V, d, w);
      // Independent prediction error: e = y - theta' psi, zeta = psi' Vpp^-1 psi.
      double r_expect = std::sqrt(w) * d[0];
      // Entry 0 is the predicted variable and the rest are regressors. With n = 1 there is nothing
      // to predict from, so zeta is 0 and the error is just sqrt(w) * d[0].
      if (n > 1) {
        int m = n - 1;
        Dense Vpp(static_cast<std::size_t>(m * m));
        std::vector<double> Vpy(static_cast<std::size_t>(m)), psi(d.begin() + 1, d.end());
        for (int a = 0; a < m; ++a) {
          Vpy[static_cast<std::size_t>(a)] = V[static_cast<std::size_t>(a + 1)];
          for (int b = 0; b < m; ++b) Vpp[static_cast<std::size_t>(a + b * m)] = V[static_cast<std::size_t>((a + 1) + (b + 1) * n)];
        }
        // theta holds the least squares coefficients from the old statistics, and vp is Vpp^-1
        // psi, so the loop below gets e and zeta without using the factor's own recursion.
        std::vector<double> theta = solve(Vpp, Vpy), vp = solve(Vpp, psi);
        double e = d[0], zeta = 0;
        for (int a = 0; a < m; ++a) {
          e -= theta[static_cast<std::size_t>(a)] * psi[static_cast<std::size_t>(a)];
          zeta += psi[static_cast<std::size_t>(a)] * vp[static_cast<std::size_t>(a)];
        }
        r_expect = std::sqrt(w / (1 + w * zeta)) * e;
      }
      double d0 = ld[0];
      double r = dyad::ldupdtvec(ld.data(), d.data(), w, n);
      EXPECT_LT(maxrel(ldexpand(ld.data(), n), expect), 1e-12) << "n=" << n;
      EXPECT_NEAR(r, r_expect, 1e-11 * (1 + std::abs(r_expect))) << "n=" << n;
      // The square of the returned error is exactly what the first diagonal entry gains, so
      // callers can use r without comparing D before and after.
      EXPECT_NEAR(ld[0], d0 + r * r, 1e-12 * ld[0]);
    }
  }
}

TEST(Ldupdtvec, ZeroWeightLeavesVButStillReducesTheVector) {
  std::mt19937 g(3);
  std::vector<double> ld = randomld(4, g);
  std::vector<double> orig = ld;
  std::vector<double> d = {1.0, 2.0, -1.0, 0.5};
  // Weight 0 makes every gain 0, so the factor stands still, but each row's multiple is still
  // subtracted from d, from the last row upwards.
  dyad::ldupdtvec(ld.data(), d.data(), 0.0, 4);
  EXPECT_LT(maxrel(ldexpand(ld.data(), 4), ldexpand(orig.data(), 4)), 1e-15);
  EXPECT_EQ(d[3], 0.0);  // the pivot of the last row was eliminated
  EXPECT_EQ(d[2], 0.0);
}

TEST(Ldupdtvec, TinyEntriesAreSkippedLdupdtsetOnlySkipsExactZeros) {
  std::vector<double> ld = {1, 0, 0, 1};  // 2 x 2 identity
  std::vector<double> d = {1.0, 1e-17};
  // The skipped row passes the weight on undiminished, so D(0) becomes 1 + 1 * 1 = 2.
  dyad::ldupdtvec(ld.data(), d.data(), 1.0, 2);
  EXPECT_EQ(d[1], 1e-17);  // left in d, row 1 untouched
  EXPECT_EQ(ld[3], 1.0);
  EXPECT_EQ(ld[0], 2.0);

  std::vector<double> L = {1, 0, 0, 1};
  std::vector<double> X = {1.0, 1e-17};  // one vector of length 2 (m = 1)
  std::vector<double> W = {1.0};
  // The factor is passed twice because D and L share one matrix. X is 1 x 2, one row per vector,
  // and the gain of about 1e-17 times X[0] = 1 is what reaches L(1,0).
  dyad::ldupdtset(L.data(), L.data(), X.data(), W.data(), 2, 2, 1);
  EXPECT_EQ(X[1], 0.0);  // reduced although tiny
  EXPECT_GT(L[1], 0.0);  // the tiny entry reached L(1,0)
}

TEST(Dydr, NegativeDefinitenessWarnsPerRowAndLeavesRowsUnchanged) {
  dyadhost::clearlog();
  std::vector<double> ld = {1, 0.5, 0, 1};  // L(1,0) = 0.5
  std::vector<double> d = {2.0, 1.0};
  // Row 1 gives 1 - 4 * 1 = -3. The vector is still reduced, to 2 - 1 * 0.5 = 1.5, and the weight
  // goes on as -4, so row 0 gives 1 - 4 * 2.25 = -8 and warns as well.
  dyad::ldupdtvec(ld.data(), d.data(), -4.0, 2);
  ASSERT_EQ(dyadhost::warnings().size(), 2u);
  EXPECT_EQ(dyadhost::warnings()[0],
            "Problem in dydr: subraction of dyad results in negative definitness. Likely "
            "mistake in calling function.");
  EXPECT_EQ(ld[3], -3.0);  // stored as computed
  EXPECT_EQ(ld[1], 0.5);   // row 1 of L unchanged
  EXPECT_EQ(ld[0], -8.0);
  dyadhost::clearlog();
  // A fall to exactly 0 is silent.
  std::vector<double> one = {1.0};
  std::vector<double> x = {1.0};
  // 1 - 1 * 1 is exactly 0, and the warning is for results below zero only.
  dyad::ldupdtvec(one.data(), x.data(), -1.0, 1);
  EXPECT_TRUE(dyadhost::warnings().empty());
  EXPECT_EQ(one[0], 0.0);
  // dydrs never warns.
  double xx[2] = {0.0, 1.0}, ll[2] = {0.0, 0.0}, dx = -5.0, dl = 1.0, k = 0.0;
  // The same kind of fall, 1 - 5 * 1 = -4, is stored with a gain of 0, so the row in ll is not
  // altered.
  dyad::dydrs(xx, ll, &dx, &dl, &xx[1], 0, 1, &k, 1, 1);
  EXPECT_TRUE(dyadhost::warnings().empty());
  EXPECT_EQ(dl, -4.0);
  EXPECT_EQ(k, 0.0);
}

TEST(Dydr, NanOrTinyWeightCountsAsZero) {
  double x[2] = {2.0, 3.0}, l[2] = {0.5, 0.0}, dl = 2.0, k = 7.0;
  double dx = std::nan("");
  // A NaN weight must not spread into the factor: dx is overwritten with 0 and the old k = 7 with
  // 0. The reduction of x does not depend on the weight, so x[0] still becomes 2 - 3 * 0.5 = 0.5.
  dyad::dydr(x, l, &dx, &dl, &x[1], 0, 1, &k, 1, 1);
  EXPECT_EQ(dx, 0.0);
  EXPECT_EQ(dl, 2.0);
  EXPECT_EQ(k, 0.0);
  EXPECT_EQ(x[0], 2.0 - 3.0 * 0.5);
  EXPECT_EQ(l[0], 0.5);
}

TEST(Ldupdtvec, EmptyFactorReturnsZero) {
  // With size 0 no pointer may be read, so null is acceptable for all of them. With m = 0 the
  // factor exists but there are no vectors, and it must stay as it is.
  double r = dyad::ldupdtvec(nullptr, nullptr, 1.0, 0);
  EXPECT_EQ(r, 0.0);
  EXPECT_EQ(dyad::ldupdtset(nullptr, nullptr, nullptr, nullptr, 0, 0, 0), 0.0);
  double L[1] = {2.0};
  EXPECT_EQ(dyad::ldupdtset(L, L, nullptr, nullptr, 1, 1, 0), 0.0);
  EXPECT_EQ(L[0], 2.0);
}

TEST(Ldupdtset, AddsAnotherFactorsStatistics) {
  std::mt19937 g(5);
  for (int n : {1, 2, 4, 7, 12}) {
    std::vector<double> a = randomld(n, g), b = randomld(n, g);
    Dense expect = ldexpand(a.data(), n);
    Dense Vb = ldexpand(b.data(), n);
    for (std::size_t i = 0; i < expect.size(); ++i) expect[i] += Vb[i];
    // X = L_b with its unit diagonal written in, W = D_b.
    std::vector<double> X(static_cast<std::size_t>(n * n), 0.0), W(static_cast<std::size_t>(n * n), 0.0);
    // L_b' D_b L_b is a sum of n dyads, one per row of L_b, weighted by D_b. The factor keeps D
    // where L has its ones, so the two must be separated before they can serve as X and W.
    for (int i = 0; i < n; ++i) {
      W[static_cast<std::size_t>(i + i * n)] = b[static_cast<std::size_t>(i + i * n)];
      X[static_cast<std::size_t>(i + i * n)] = 1.0;
      for (int j = 0; j < i; ++j) X[static_cast<std::size_t>(i + j * n)] = b[static_cast<std::size_t>(i + j * n)];
    }
    dyad::ldupdtset(a.data(), a.data(), X.data(), W.data(), n, n, n);
    EXPECT_LT(maxrel(ldexpand(a.data(), n), expect), 1e-12) << "n=" << n;
  }
}

TEST(Udupdtset, AddsWeightedSetToUdFactor) {
  std::mt19937 g(9);
  std::normal_distribution<double> nd;
  for (int n : {1, 3, 6}) {
    for (int m : {1, 2, 4}) {
      // A UD factor: transpose of a random LD.
      std::vector<double> ld = randomld(n, g), ud(static_cast<std::size_t>(n * n));
      // Transposing moves L to the upper triangle and leaves D on the diagonal.
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) ud[static_cast<std::size_t>(i + j * n)] = ld[static_cast<std::size_t>(j + i * n)];
      Dense expect = udexpand(ud.data(), n);
      std::vector<double> X(static_cast<std::size_t>(m * n)), W(static_cast<std::size_t>(m * m), 0.0);
      for (double& v : X) v = nd(g);
      // Weights 0.5, 1.5, 2.5 and so on differ by row, so a mix-up between the vectors of X would
      // change the result.
      for (int j = 0; j < m; ++j) W[static_cast<std::size_t>(j + j * m)] = 0.5 + j;
      for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b)
          for (int j = 0; j < m; ++j)
            expect[static_cast<std::size_t>(a + b * n)] += W[static_cast<std::size_t>(j + j * m)] * X[static_cast<std::size_t>(j + a * m)] * X[static_cast<std::size_t>(j + b * m)];
      dyad::udupdtset(ud.data(), ud.data(), X.data(), W.data(), n, n, m);
      EXPECT_LT(maxrel(udexpand(ud.data(), n), expect), 1e-12) << "n=" << n << " m=" << m;
    }
  }
}

TEST(Ldupdtarr, CopiesTheVectorAndChecksSizes) {
  Array LD = mat(2, 2, {1, 0, 0, 1});
  Array d = mat(2, 1, {3, 4});
  // ldupdtvec would reduce d in place; this wrapper works on a copy, so the caller's 3 and 4 must
  // still be there.
  double r = dyad::ldupdtarr(LD.get(), d.get(), 1.0);
  EXPECT_EQ(at(d.get(), 0, 0), 3.0);
  EXPECT_EQ(at(d.get(), 1, 0), 4.0);
  Dense expect = {1 + 9, 12, 12, 1 + 16};
  EXPECT_LT(maxrel(ldexpand(mxGetPr(LD.get()), 2), expect), 1e-14);
  // With an identity factor theta is 0, so e = 3 and zeta = 4 * 4 = 16, giving r^2 = 9 / (1 + 16).
  // Squaring leaves the sign of r untested.
  EXPECT_NEAR(r * r, 9.0 / 17, 1e-12);
  // One entry against a factor of size 2 has to be refused before the reduction reads past the end
  // of the vector.
  Array shortd = mat(1, 1, {1});
  EXPECT_THROW(dyad::ldupdtarr(LD.get(), shortd.get(), 1.0), dyad::Error);
}
