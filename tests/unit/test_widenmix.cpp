// Flattening of a mixture as plain C++ on views the test owns: the rates
// and their refusals, the combination of counts and statistics against a
// dense computation, and the pass schedule.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/error.h"
#include "model/mixture/widen.h"

namespace {

std::string failure(const std::function<void()>& f) {
  try {
    f();
  } catch (const dyad::Error& e) {
    return e.what();
  }
  return "";
}

// Two used factors with a 2 x 2 LD each (column-major, L below the
// diagonal, D on it).
struct Fixture {
  std::vector<double> ld1{4.0, 0.5, 0.0, 2.0}, ld2{3.0, -1.0, 0.0, 5.0};
  double dfm1 = 7.0, dfm2 = 9.0;
  std::vector<double> dfcs{6.0, 10.0};
  dyad::WidenView view(bool keepsecond = false) {
    dyad::WidenView w;
    w.dfcs = dfcs.data();
    w.ndfcs = dfcs.size();
    w.factor = {{ld1.data(), 2, 2, &dfm1}, {ld2.data(), 2, 2, &dfm2}};
    w.keepnoise = {0, keepsecond ? char(1) : char(0)};
    return w;
  }
};

TEST(WidenMixture, RatesAndTheirRefusals) {
  EXPECT_DOUBLE_EQ(dyad::factorwidenrate(16.0, 8.0, 0.2), (8.0 - 0.2) / (16.0 - 0.2));
  EXPECT_DOUBLE_EQ(dyad::countwidenrate(16.0, 4.0, 0.2), (4.0 - 0.2) / (16.0 - 0.2));
  EXPECT_DOUBLE_EQ(dyad::factorwidenrate(5.0, 5.0, 1.0), 1.0);  // 1 allowed for factors
  struct Case {
    std::function<void()> f;
    std::string message;
  } cases[] = {
      {[] { dyad::factorwidenrate(1.0, 3.0, 1.0); }, "invalid factor flattenning rate"},
      {[] { dyad::factorwidenrate(4.0, 6.0, 1.0); }, "invalid factor flattenning rate 1.666667"},
      {[] { dyad::factorwidenrate(4.0, 1.0, 1.0); }, "invalid factor flattenning rate 0.000000"},
      {[] { dyad::countwidenrate(0.2, 3.0, 0.2); }, "invalid dfcs flattenning rate"},
      {[] { dyad::countwidenrate(5.0, 5.0, 1.0); }, "invalid dfcs flattenning rate 1.000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(failure(c.f), c.message);
}

TEST(WidenMixture, TowardFlatValuesMatchesTheDenseForm) {
  Fixture x;
  const double lambda = 0.75, mu = 0.5;
  dyad::widenmixture(x.view(true), lambda, mu);
  EXPECT_DOUBLE_EQ(x.dfcs[0], 0.5 * 0.1 + 0.5 * 6.0);
  EXPECT_DOUBLE_EQ(x.dfcs[1], 0.5 * 0.1 + 0.5 * 10.0);
  // D_i := lambda*D_i + (1 - lambda)/1e10, L unchanged, dfm toward 0.1.
  EXPECT_DOUBLE_EQ(x.ld1[0], lambda * 4.0 + (1 - lambda) / 1e10);
  EXPECT_DOUBLE_EQ(x.ld1[3], lambda * 2.0 + (1 - lambda) / 1e10);
  EXPECT_DOUBLE_EQ(x.ld1[1], 0.5);
  EXPECT_DOUBLE_EQ(x.dfm1, lambda * 7.0 + (1 - lambda) * 0.1);
  // The second factor keeps its noise entry D_0 and its dfm.
  EXPECT_DOUBLE_EQ(x.ld2[0], 3.0);
  EXPECT_DOUBLE_EQ(x.ld2[3], lambda * 5.0 + (1 - lambda) / 1e10);
  EXPECT_DOUBLE_EQ(x.dfm2, 9.0);
}

TEST(WidenMixture, TowardAnAlternativeIsTheConvexCombination) {
  Fixture x, t;
  t.ld1 = {1.0, 2.0, 0.0, 3.0};
  t.dfm1 = 2.0;
  t.dfcs = {1.0, 2.0};
  dyad::WidenView w = x.view();
  w.altdfcs = t.dfcs.data();
  w.target = {{t.ld1.data(), 2, 2, t.dfm1}, {t.ld2.data(), 2, 2, t.dfm2}};
  const double lambda = 0.25, mu = 0.5;
  // The dense information matrices V = L' D L of the factor and the target
  // (L unit lower triangular).
  auto dense = [](const std::vector<double>& ld) {
    double l = ld[1], d0 = ld[0], d1 = ld[3];
    return std::vector<double>{d0 + l * l * d1, l * d1, l * d1, d1};
  };
  std::vector<double> v = dense(x.ld1), v0 = dense(t.ld1);
  dyad::widenmixture(w, lambda, mu);
  std::vector<double> got = dense(x.ld1);
  for (int i = 0; i < 4; ++i) {
    double want = lambda * v[i] + (1 - lambda) * v0[i];
    EXPECT_NEAR(got[i], want, 1e-12 * (std::fabs(v[i]) + std::fabs(v0[i]) + 1.0)) << i;
  }
  EXPECT_DOUBLE_EQ(x.dfcs[0], 0.5 * 1.0 + 0.5 * 6.0);
  EXPECT_DOUBLE_EQ(x.dfcs[1], 0.5 * 2.0 + 0.5 * 10.0);
  // The second factor toward an identical target stays as it was.
  EXPECT_NEAR(x.ld2[0], 3.0, 1e-12 * 3.0);
  EXPECT_NEAR(x.ld2[3], 5.0, 1e-12 * 5.0);
}

TEST(WidenMixture, ARateThatCorruptsTheMixtureIsRefused) {
  Fixture x;
  EXPECT_EQ(failure([&] { dyad::widenmixture(x.view(), 1.0, -100.0); }),
            "invalid dfcs flattenning rate: the flattened dfcs would be negative");
  Fixture y;
  EXPECT_EQ(failure([&] { dyad::widenmixture(y.view(), -100.0, 1.0); }),
            "invalid factor flattenning rate: the flattened statistics would be negative");
}

TEST(WidenMixture, TheScheduleOfPasses) {
  EXPECT_EQ(failure([] { dyad::widenschedule(1.0, 10.0, 1.0); }),
            "invalid number of passes: n = 1 leaves no pass to flatten toward");
  dyad::WidenSchedule s = dyad::widenschedule(5.0, 10.0, 1.0);
  EXPECT_DOUBLE_EQ(s.effective, 10.0);
  EXPECT_DOUBLE_EQ(s.B, 0.25);
  EXPECT_DOUBLE_EQ(s.E, 0.25);
  EXPECT_DOUBLE_EQ(s.A, 0.0);
  // With forgetting: the geometric sum frg + frg^2 + ... + frg^N.
  double g = 0.0;
  for (int k = 1; k <= 10; ++k) g += std::pow(0.9, k);
  EXPECT_NEAR(dyad::widenschedule(3.0, 10.0, 0.9).effective, g, 1e-12 * g);
  // Rates (B + A)/(A + 1): 1/4, then 2/5, then 3/6 as A grows by B.
  const double want[] = {0.25, 0.5 / 1.25, 0.75 / 1.5};
  for (double w : want) {
    dyad::WidenRates r = dyad::widensteprates(s);
    EXPECT_DOUBLE_EQ(r.lambda, w);
    EXPECT_DOUBLE_EQ(r.mu, w);
    dyad::widenadvance(s);
  }
  EXPECT_DOUBLE_EQ(s.A, 0.75);
  EXPECT_DOUBLE_EQ(s.C, 0.75);
  dyad::WidenRates r = dyad::widenstartrates(20.0, 8.0, 16.0, 4.0, 2, 3);
  EXPECT_DOUBLE_EQ(r.lambda, (8.0 - 0.6) / (20.0 - 0.6));
  EXPECT_DOUBLE_EQ(r.mu, (4.0 - 0.2) / (16.0 - 0.2));
}

}  // namespace
