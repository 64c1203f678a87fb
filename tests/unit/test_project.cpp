// The numeric steps of projection and prediction on plain arrays.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/error.h"
#include "model/forms/projection.h"

namespace {

using dyad::project::ForecastFactor;
using dyad::project::ReducedForm;

TEST(Project, SetDeltaKeepsOrderAndRepetitions) {
  const double a[] = {3, 1, 3, 2, 1};
  const double b[] = {3};
  EXPECT_EQ(dyad::project::setdelta(a, 5, b, 1), (std::vector<double>{1, 2, 1}));
  EXPECT_TRUE(dyad::project::setdelta(a, 0, b, 1).empty());
  EXPECT_EQ(dyad::project::setdelta(a, 2, nullptr, 0), (std::vector<double>{3, 1}));
}

TEST(Project, UpperInverseOfUnitTriangle) {
  // A = [1 a b; 0 1 c; 0 0 1]: the inverse is [1 -a ac-b; 0 1 -c; 0 0 1].
  const double a = 0.5, b = -2, c = 3;
  const double A[] = {1, 7, 7, a, 1, 7, b, c, 1};  // below the diagonal not read
  double R[9];
  dyad::project::upperinverse(A, 3, R);
  const double want[] = {1, 0, 0, -a, 1, 0, a * c - b, -c, 1};
  for (int k = 0; k < 9; ++k) EXPECT_DOUBLE_EQ(R[k], want[k]) << k;
}

TEST(Project, ReducedFormSplitsIntoChainedRegressions) {
  // Two channels (5 then 6) over [5 6 (7,1) (0,1)]: channel 5 on channel 6
  // and the constant (its (7,1) coefficient is below the bound), channel 6
  // on (7,1) and the constant. Channel 5 other, channel 6 predicted.
  const double E[] = {-1, 0, 0.5, -1, 1e-17, 2, 3, 4};
  const double cove[] = {0.1, 0, 0, 0.2};
  const double str[] = {5, 0, 6, 0, 7, 1, 0, 1};
  ReducedForm f;
  f.ny = 2;
  f.ncol = 4;
  f.E = E;
  f.cove = cove;
  f.str = str;
  auto p = dyad::project::projectform(f, 1, 1, 0);
  ASSERT_EQ(p.factors.size(), 2u);
  EXPECT_EQ(p.factors[0].ychn, 5);
  EXPECT_EQ(p.factors[0].eth, (std::vector<double>{0.5, 3}));
  EXPECT_EQ(p.factors[0].str, (std::vector<double>{6, 0, 0, 1}));
  EXPECT_TRUE(p.factors[0].pstr.empty());
  EXPECT_EQ(p.factors[1].eth, (std::vector<double>{2, 4}));
  EXPECT_EQ(p.factors[1].pstr, (std::vector<double>{2, 3}));
  EXPECT_EQ(p.ncolR, 3u);
  EXPECT_EQ(p.V, (std::vector<double>{0.2}));
  EXPECT_EQ(p.W, (std::vector<double>{2}));
  EXPECT_TRUE(p.Q.empty());
  EXPECT_THROW(dyad::project::projectform(f, 1, 1, 1), dyad::Error);
}

TEST(Project, ForecastRefusesPositionsOutsideTheVector) {
  std::vector<double> x(3, 0.0);
  const double eth[] = {1, 2};
  const double bad[] = {2, 4};
  ForecastFactor F;
  F.n = 2;
  F.eth = eth;
  F.pstr = bad;
  F.cove = 1;
  EXPECT_THROW(dyad::project::forecast(x, {F}, 1, 0, eth), dyad::Error);
  const double nan[] = {2, NAN};
  F.pstr = nan;
  EXPECT_THROW(dyad::project::forecast(x, {F}, 1, 0, eth), dyad::Error);
  // too many channels for the vector
  std::vector<double> one(1, 0.0);
  EXPECT_THROW(dyad::project::forecast(one, {F, F}, 2, 0, eth), dyad::Error);
}

TEST(Project, ForecastScoresTheGivenValues) {
  // One channel in condition at position 1, regressing on the constant at
  // position 2: score 1 - e^2/(2v) - ln(v)/2.
  std::vector<double> x = {1.5, 0.0};
  const double eth[] = {0.5};
  const double pstr[] = {2};
  ForecastFactor F;
  F.n = 1;
  F.eth = eth;
  F.pstr = pstr;
  F.cove = 0.25;
  F.hasconst = true;
  F.constant = 1;
  auto r = dyad::project::forecast(x, {F}, 0, 1, nullptr);
  EXPECT_NEAR(r.scale, 1 - 1.0 / 0.5 - std::log(0.25) / 2, 1e-15);
  EXPECT_TRUE(r.eth.empty());
  EXPECT_TRUE(r.cove.empty());
  F.cove = 0;
  EXPECT_THROW(dyad::project::forecast(x, {F}, 0, 1, nullptr), dyad::Error);
}

}  // namespace
