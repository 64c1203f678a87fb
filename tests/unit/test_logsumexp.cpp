// The log-sum-exp with the largest term taken out, against the plain sum
// where that is representable, and where the plain sum overflows or
// underflows.
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "math/logsumexp.h"

TEST(LogSumExp, AgreesWithThePlainSum) {
  const std::vector<std::vector<double>> cases = {
      {0.0}, {1.0, 2.0, 3.0}, {-5.5, -0.25, -700.0}, {3.0, 3.0}, {-1e-3, 2e-3, 40.0, -40.0}};
  for (const auto& x : cases) {
    double plain = 0.0;
    for (double v : x) plain += std::exp(v);
    std::vector<double> t(x.size());
    const dyad::ExpTerms e = dyad::expterms(x.data(), x.size(), t.data());
    EXPECT_NEAR(dyad::logsumexp(e), std::log(plain), 4e-16 * (1.0 + std::fabs(std::log(plain))));
    for (std::size_t i = 0; i < x.size(); ++i) {
      EXPECT_NEAR(t[i], std::exp(x[i] - e.max), 1e-16);
      EXPECT_LE(t[i], 1.0);
    }
  }
}

TEST(LogSumExp, LargeAndTinyTermsAndTheLargestExactlyOne) {
  // exp(1000) overflows and exp(-1000) underflows: the shifted sum does not.
  const double big[] = {1000.0, 1000.0 + std::log(3.0)};
  dyad::ExpTerms e = dyad::expterms(big, 2, nullptr);
  EXPECT_NEAR(dyad::logsumexp(e), 1000.0 + std::log(4.0), 1e-12);
  const double tiny[] = {-1000.0, -1001.0, -1e300};
  double t[3];
  e = dyad::expterms(tiny, 3, t);
  EXPECT_EQ(t[0], 1.0);
  EXPECT_EQ(t[2], 0.0);
  EXPECT_NEAR(dyad::logsumexp(e), -1000.0 + std::log1p(std::exp(-1.0)), 1e-12);
  // An infinite largest value makes the terms NaN (refused by the caller);
  // no finite value leaves the starting maximum.
  const double inf[] = {std::numeric_limits<double>::infinity(), 0.0};
  e = dyad::expterms(inf, 2, t);
  EXPECT_TRUE(std::isnan(t[0]));
  const double none[] = {-std::numeric_limits<double>::infinity()};
  e = dyad::expterms(none, 1, t);
  EXPECT_EQ(e.max, -1e100);
  EXPECT_EQ(t[0], 0.0);
}
