// The data source and the mixture step as plain C++ objects: bound to a
// matrix and views the test owns, with no host array anywhere, checked
// against dense computations.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/error.h"
#include "model/data/source.h"
#include "model/mixture/run.h"
#include "model/mixture/step.h"

namespace {

std::string failure(const std::function<void()>& f) {
  try {
    f();
  } catch (const dyad::Error& e) {
    return e.what();
  }
  return "";
}

// DATA(c, t) = 10*c + t, 2 x 6.
std::vector<double> matrix() {
  std::vector<double> d(12);
  for (int t = 0; t < 6; ++t)
    for (int c = 0; c < 2; ++c) d[static_cast<std::size_t>(c + 2 * t)] = 10.0 * (c + 1) + (t + 1);
  return d;
}

// The log-normaliser from its definition, on a dense diagonal.
double lognorm(const std::vector<double>& D, double nu) {
  double s = 0.0;
  for (std::size_t i = 1; i < D.size(); ++i) s += std::log(D[i] + 1e-16);
  return std::lgamma(nu / 2.0) - nu / 2.0 * std::log(D[0]) - 0.5 * s;
}

// V = L'DL of an r x r LD factor (column-major).
std::vector<double> dense(const std::vector<double>& LD, int r) {
  std::vector<double> V(static_cast<std::size_t>(r * r), 0.0);
  auto L = [&](int i, int j) { return i == j ? 1.0 : (i > j ? LD[static_cast<std::size_t>(i + j * r)] : 0.0); };
  for (int a = 0; a < r; ++a)
    for (int b = 0; b < r; ++b) {
      double s = 0.0;
      for (int k = 0; k < r; ++k) s += L(k, a) * LD[static_cast<std::size_t>(k + k * r)] * L(k, b);
      V[static_cast<std::size_t>(a + b * r)] = s;
    }
  return V;
}

}  // namespace

TEST(DataSource, BindsReadsAndCopiesWithoutWritingTheMatrix) {
  std::vector<double> d = matrix();
  dyad::DataSource src;
  src.bind(4.7, d.data(), 2, 6);
  EXPECT_EQ(src.itime, 4);
  // y = DATA(2, 4), regressors DATA(1, 3), DATA(2, 2) and the constant 1.
  const double str[] = {1, 1, 2, 2, 0, 1};
  ASSERT_EQ(src.fillfactor(2, str, 3), 4);
  EXPECT_EQ(src.psi[0], 24.0);
  EXPECT_EQ(src.psi[1], 13.0);
  EXPECT_EQ(src.psi[2], 22.0);
  EXPECT_EQ(src.psi[3], 1.0);
  EXPECT_EQ(failure([&] { src.fillfactor(3, str, 3); }), "data pointer outside limits: ychn = 3, DATA has 2 channels (rows)");
  *src.time = 1;
  src.place();
  EXPECT_EQ(failure([&] { src.fillfactor(2, str, 3); }), "data pointer outside limits: regressor 1 (str(:,1): channel 1, delay 1) at TIME = 1 reaches sample 0, DATA has samples 1 to 6");
  EXPECT_TRUE(src.timechanged());
  // The private copy is written; the bound matrix never is.
  double* w = src.writable();
  w[0] = -1;
  EXPECT_EQ(d[0], 11.0);
  ASSERT_NE(src.owncopy(), nullptr);
  EXPECT_EQ((*src.owncopy())[0], -1.0);
  EXPECT_EQ(src.data, w);
  EXPECT_EQ(failure([&] { src.lastof(7); }), "invalid sample size: ndat = 7, DATA has 6 samples");
  EXPECT_EQ(src.lastof(5.9), 5);
  EXPECT_EQ(src.lastof(-1e300), -2147483647);
  src.unbind();
  EXPECT_EQ(src.time, nullptr);
  EXPECT_EQ(src.owncopy(), nullptr);
  EXPECT_EQ(failure([&] { src.bind(NAN, d.data(), 2, 6); }),
            "the global matrix TIME must hold a finite sample index");
}

TEST(DataSource, NonFiniteDataIsRefused) {
  std::vector<double> d = matrix();
  d[6] = NAN;  // DATA(1, 4)
  dyad::DataSource src;
  src.bind(4, d.data(), 2, 6);
  const double str[] = {1, 0};
  EXPECT_EQ(failure([&] { src.fillfactor(2, str, 1); }),
            "data vector contains NaN or Inf: DATA must be cleaned first");
  // The raw form returns the value as it is.
  EXPECT_EQ(src.fillfactorraw(2, str, 1), 2);
  EXPECT_TRUE(std::isnan(src.psi[1]));
}

// The structure form that does not need the current sample: at itime one
// past the data it gives the regressors of the sample that follows; an
// entry outside names its channel, its time and the size of the data.
TEST(DataSource, RegressorsAfterTheDataAndTheirRefusals) {
  std::vector<double> d = matrix();
  dyad::DataSource src;
  src.bind(7, d.data(), 2, 6);
  const double str[] = {1, 1, 2, 2, 0, 3};
  ASSERT_EQ(src.fillregressors(str, 3), 3);
  EXPECT_EQ(src.psi[0], 16.0);
  EXPECT_EQ(src.psi[1], 25.0);
  EXPECT_EQ(src.psi[2], 3.0);
  src.bind(8, d.data(), 2, 6);
  EXPECT_EQ(failure([&] { src.fillregressors(str, 3); }),
            "attempt to get data vector outside of global DATA: channel 1 at time 7, DATA is 2 x 6");
  const double third[] = {3, 2};
  EXPECT_EQ(failure([&] { src.fillregressors(third, 1); }),
            "attempt to get data vector outside of global DATA: channel 3 at time 6, DATA is 2 x 6");
  d[10] = INFINITY;  // DATA(1, 6)
  src.bind(7, d.data(), 2, 6);
  EXPECT_EQ(failure([&] { src.fillregressors(str, 3); }),
            "data vector contains NaN or Inf: DATA must be cleaned first");
}

// One component of one factor (y2 on y1(t-1) and a constant): the step's
// prediction is the gain of the log-normaliser less ln(pi)/2, its update
// adds d*d' to the dense statistics and 1 to dfm; the run's totals are the
// sums of the steps.
TEST(MixStep, OneFactorStepAgainstTheDenseDefinition) {
  std::vector<double> d = matrix();
  const int r = 3;
  const double str[] = {1, 1, 0, 1};
  std::vector<double> LD = {0.5, 0.2, -0.1, 0, 2.0, 0.3, 0, 0, 4.0};
  double dfm = 3.0;
  double facs = 1, coms = 1, dfcs = 2.0, users = 1;
  double comlls = 0, mixll = 0, comwgs = 0, facwgs = 0, faceps = 0;
  dyad::StepView view;
  view.facs = &facs;
  view.v = 1;
  view.factor = {dyad::FactorView{LD.data(), r, &dfm, 2.0, str}};
  view.users = {&users};
  view.nusers = {1};
  view.coms = &coms;
  view.ncom = 1;
  view.nf = 1;
  view.dfcs = &dfcs;
  view.ndfcs = 1;
  view.comlls = &comlls;
  view.mixll = &mixll;
  view.comwgs = &comwgs;
  view.facwgs = &facwgs;
  view.faceps = &faceps;

  dyad::DataSource src;
  src.bind(3, d.data(), 2, 6);
  const std::vector<double> x = {23.0, 12.0, 1.0};  // DATA(2, 3), DATA(1, 2), 1
  std::vector<double> V = dense(LD, r);
  for (int a = 0; a < r; ++a)
    for (int b = 0; b < r; ++b) V[static_cast<std::size_t>(a + b * r)] += x[static_cast<std::size_t>(a)] * x[static_cast<std::size_t>(b)];
  std::vector<double> before = {LD[0], LD[4], LD[8]};

  {
    std::vector<double> keep = LD;
    double keepdfm = dfm, keepdfcs = dfcs;
    dyad::MixStep step(view, src);
    step.update(0);
    std::vector<double> after = {LD[0], LD[4], LD[8]};
    const double ll = lognorm(after, dfm + 2.0) - lognorm(before, keepdfm + 2.0) - 0.572365;
    EXPECT_NEAR(comlls, ll, 1e-12 * (1 + std::fabs(ll)));
    EXPECT_NEAR(mixll, ll, 1e-12 * (1 + std::fabs(ll)));
    EXPECT_EQ(comwgs, 1.0);
    EXPECT_EQ(facwgs, 1.0);
    EXPECT_EQ(dfm, keepdfm + 1.0);
    EXPECT_EQ(dfcs, keepdfcs + 1.0);
    std::vector<double> W = dense(LD, r);
    for (std::size_t i = 0; i < W.size(); ++i) EXPECT_NEAR(W[i], V[i], 1e-12 * 600);
    LD = keep;
    dfm = keepdfm;
    dfcs = keepdfcs;
  }

  // A run over samples 2 .. 6 gives the sums of five steps.
  double sum = 0.0;
  {
    std::vector<double> keep = LD;
    double keepdfm = dfm, keepdfcs = dfcs;
    dyad::MixStep step(view, src);
    for (int t = 2; t <= 6; ++t) {
      src.itime = t;
      step.update(0);
      sum += mixll;
    }
    LD = keep;
    dfm = keepdfm;
    dfcs = keepdfcs;
  }
  dyad::RunView rv;
  rv.ncom = 1;
  rv.nfac = 1;
  rv.comlls = &comlls;
  rv.mixll = &mixll;
  rv.comwgs = &comwgs;
  rv.facwgs = &facwgs;
  rv.faceps = &faceps;
  dyad::MixStep step(view, src);
  dyad::RunTotals totals(rv);
  dyad::RunSpec run;
  src.maxtd = 1;
  dyad::runrecords(step, totals, src, 6, run);
  EXPECT_NEAR(mixll, sum, 1e-12 * (1 + std::fabs(sum)));
  EXPECT_EQ(comwgs, 5.0);
  EXPECT_EQ(*src.time, 7.0);
}
