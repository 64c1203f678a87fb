// The one row step of every reduction, in its three variants, against the
// formulas it stands for; and an update of a whole factor by each variant
// against the dense information matrix.
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "ld/rowstep.h"

namespace {

using dyad::RowLow;
using dyad::RowRule;
using dyad::RowStep;

// V = L'DL of an n x n LD factor.
std::vector<double> dense(const std::vector<double>& ld, int n) {
  std::vector<double> V(static_cast<std::size_t>(n * n), 0.0);
  for (int a = 0; a < n; ++a)
    for (int b = 0; b < n; ++b) {
      double s = 0.0;
      for (int k = 0; k < n; ++k) {
        double lka = k == a ? 1.0 : (k > a ? ld[static_cast<std::size_t>(k + a * n)] : 0.0);
        double lkb = k == b ? 1.0 : (k > b ? ld[static_cast<std::size_t>(k + b * n)] : 0.0);
        s += lka * ld[static_cast<std::size_t>(k + k * n)] * lkb;
      }
      V[static_cast<std::size_t>(a + b * n)] = s;
    }
  return V;
}

// The update of a whole factor, rows last to first, by the row step.
void update(std::vector<double>& ld, std::vector<double> d, double w, int n, RowRule rule) {
  for (int i = n - 1; i >= 0; --i) {
    const double c = d[static_cast<std::size_t>(i)];
    if (dyad::rowskipped(c, rule.low)) continue;
    const RowStep s = dyad::rowstep(c, ld[static_cast<std::size_t>(i + i * n)], w, rule);
    ASSERT_FALSE(s.low);
    ld[static_cast<std::size_t>(i + i * n)] = s.dnew;
    dyad::rowapply(d.data(), ld.data() + i, c, s.gain, 0, i, 1, n);
  }
}

}  // namespace

TEST(RowStep, OneRowIsTheFormula) {
  for (RowLow low : {RowLow::Clamp, RowLow::Refuse, RowLow::Floor})
    for (double f : {1.0, 0.9}) {
      if (low != RowLow::Refuse && f != 1.0) continue;
      double w = 0.7;
      const RowStep s = dyad::rowstep(1.5, 2.0, w, RowRule{low, f});
      const double dn = f * 2.0 + 0.7 * 1.5 * 1.5;
      EXPECT_NEAR(s.dnew, dn, 1e-15 * dn);
      EXPECT_NEAR(s.gain, 0.7 * 1.5 / dn, 1e-15);
      EXPECT_NEAR(s.ratio, f * 2.0 / dn, 1e-15);
      EXPECT_NEAR(w, 0.7 * f * 2.0 / dn, 1e-15);
      EXPECT_FALSE(s.low);
    }
}

TEST(RowStep, TheVariantsAtTheirThresholds) {
  // Clamp: a tiny or NaN weight counts as 0; an entry at or below the
  // threshold takes no gain, keeps the weight, and reports a loss of
  // definiteness below NEGATIVE_LIMIT.
  double w = 1e-17;
  RowStep s = dyad::rowstep(1.0, 3.0, w);
  EXPECT_EQ(w, 0.0);
  EXPECT_EQ(s.dnew, 3.0);
  w = std::numeric_limits<double>::quiet_NaN();
  dyad::rowstep(1.0, 3.0, w);
  EXPECT_EQ(w, 0.0);
  w = -1.0;
  s = dyad::rowstep(1.0, 0.5, w);
  EXPECT_EQ(s.dnew, -0.5);
  EXPECT_EQ(s.gain, 0.0);
  EXPECT_EQ(w, -1.0);
  EXPECT_TRUE(s.low);
  w = -1.0;
  EXPECT_FALSE(dyad::rowstep(1.0, 1.0005, w).low);  // 0.0005: clamped, not reported
  // Refuse: below SKIP_EPS, or NaN, fails.
  w = -1.0;
  EXPECT_TRUE(dyad::rowstep(1.0, 1.0, w, RowRule{RowLow::Refuse, 1.0}).low);
  w = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(dyad::rowstep(1.0, 1.0, w, RowRule{RowLow::Refuse, 1.0}).low);
  // Floor: the weight is lowered so that the entry lands on SKIP_EPS.
  w = -4.0;
  s = dyad::rowstep(2.0, 1.0, w, RowRule{RowLow::Floor, 1.0});
  EXPECT_EQ(s.dnew, dyad::SKIP_EPS);
  EXPECT_NEAR(s.gain, 2.0 * ((dyad::SKIP_EPS - 1.0) / 4.0) / dyad::SKIP_EPS, 1e-6 / dyad::SKIP_EPS);
  // Skipped rows.
  EXPECT_TRUE(dyad::rowskipped(2e-16, RowLow::Clamp));
  EXPECT_TRUE(dyad::rowskipped(std::numeric_limits<double>::quiet_NaN(), RowLow::Clamp));
  EXPECT_FALSE(dyad::rowskipped(2e-16, RowLow::Refuse));
  EXPECT_TRUE(dyad::rowskipped(0.0, RowLow::Floor));
}

TEST(RowStep, EachVariantAddsTheDyad) {
  std::mt19937 g(5);
  std::normal_distribution<double> nd;
  std::uniform_real_distribution<double> ud(0.5, 2.0);
  for (int n : {1, 3, 7}) {
    std::vector<double> ld(static_cast<std::size_t>(n * n), 0.0), d(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      ld[static_cast<std::size_t>(i + i * n)] = ud(g);
      for (int j = 0; j < i; ++j) ld[static_cast<std::size_t>(i + j * n)] = nd(g);
      d[static_cast<std::size_t>(i)] = nd(g);
    }
    const std::vector<double> V0 = dense(ld, n);
    for (RowLow low : {RowLow::Clamp, RowLow::Refuse, RowLow::Floor}) {
      std::vector<double> a = ld;
      update(a, d, 0.8, n, RowRule{low, 1.0});
      const std::vector<double> V = dense(a, n);
      for (int p = 0; p < n; ++p)
        for (int q = 0; q < n; ++q) {
          const std::size_t k = static_cast<std::size_t>(p + q * n);
          const double want = V0[k] + 0.8 * d[static_cast<std::size_t>(p)] * d[static_cast<std::size_t>(q)];
          EXPECT_NEAR(V[k], want, 1e-12 * (1.0 + std::fabs(want))) << n << " " << p << q;
        }
    }
    // Forgetting: every row is forgotten, so the result is f*V0 + w*d*d'
    // when no entry of d is zero.
    std::vector<double> a = ld;
    update(a, d, 0.8, n, RowRule{RowLow::Refuse, 0.9});
    const std::vector<double> V = dense(a, n);
    for (int p = 0; p < n; ++p)
      for (int q = 0; q < n; ++q) {
        const std::size_t k = static_cast<std::size_t>(p + q * n);
        const double want = 0.9 * V0[k] + 0.8 * d[static_cast<std::size_t>(p)] * d[static_cast<std::size_t>(q)];
        EXPECT_NEAR(V[k], want, 1e-12 * (1.0 + std::fabs(want))) << n << " " << p << q;
      }
  }
}
