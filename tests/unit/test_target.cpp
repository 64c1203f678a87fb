// The preparation helpers and the strategy recursion of the advisory
// design as library code: the state structure, the positions of a
// factor's regressors, the problem checks, the horizon's period structure,
// the designed input of a scalar system against its Riccati equation, and
// the interrupt of the recursion.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "core/error.h"
#include "hostapi.h"
#include "model/design/strategy.h"
#include "model/design/target.h"

// Every allocation of this program through operator new is counted, so
// that a test can tell whether a loop allocates.
namespace {
std::atomic<long> newcalls{0};
}  // namespace

// (GCC takes the free of a pointer from operator new for a mismatch; here
// both sides are malloc and free.)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t n) {
  newcalls.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
// The forms that do not throw are replaced as well: every block freed by
// the replaced delete comes from malloc (the standard library's temporary
// buffers use these).
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  newcalls.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace {

TEST(Target, MatvcatStacksAndRefusesOtherColumnCounts) {
  std::vector<double> A = {1, 4, 2, 5, 3, 6}, B = {7, 8, 9};
  EXPECT_EQ(dyad::matvcat(A.data(), 2, 3, B.data(), 1, 3),
            (std::vector<double>{1, 4, 7, 2, 5, 8, 3, 6, 9}));
  try {
    dyad::matvcat(A.data(), 2, 3, B.data(), 1, 2);
    FAIL() << "different column counts accepted";
  } catch (const dyad::Error& e) {
    EXPECT_STREQ(e.what(), "incompatible dimensions");
  }
}

TEST(Target, DefaultStructureHasABlockPerDelayAndTheConstant) {
  std::vector<double> s = dyad::defaultstrc({2, 1}, 2, 1);
  EXPECT_EQ(s, (std::vector<double>{2, 0, 1, 0, 2, 1, 1, 1, 0, 1}));
  EXPECT_EQ(dyad::defaultstrc({3}, 1, 0), (std::vector<double>{3, 0, 0, 1}));
  EXPECT_THROW(dyad::defaultstrc({1, 2, 3}, 2, 1), dyad::Error);
}

TEST(Target, PositionsAreTheFirstMatchingColumns) {
  std::vector<double> strc = {1, 0, 2, 0, 1, 1, 1, 1, 0, 1};  // (1,1) twice
  std::vector<double> str = {1.9, 1.2, 0, 1, 2, 0}, pos;
  EXPECT_EQ(dyad::strpositions(strc.data(), 5, str.data(), 3, pos), -1);
  EXPECT_EQ(pos, (std::vector<double>{3, 5, 2}));
  std::vector<double> missing = {1, 0, 2, 1};
  EXPECT_EQ(dyad::strpositions(strc.data(), 5, missing.data(), 2, pos), 1);
  EXPECT_EQ(dyad::strpositions(strc.data(), 0, missing.data(), 2, pos), 0);
  EXPECT_EQ(dyad::strpositions(strc.data(), 5, nullptr, 0, pos), -1);
}

// y(t) = a y(t-1) + b u(t) + e over the state (y, u, y1, u1, 1), the ideal
// y ~ N(0, ry), u ~ N(0, ru).
struct Scalar {
  dyad::DesignMixture mix;
  dyad::DesignFactor iy, iu;
  dyad::StrategyProblem P;
  Scalar(double a, double b, double ry, double ru) {
    const int d = 5;
    dyad::DesignFactor fy, fu;
    fy.theta = {0, b, a, 0, 0};
    fy.r = 0.5;
    fu.theta = {0, 0, 0, 0, 0};
    fu.r = 1;
    mix.facs = {fy, fu};
    mix.coms = {0, 1};
    mix.ncom = 1;
    mix.npos = 2;
    iy.theta.assign(d, 0.0);
    iy.r = ry;
    iu.theta.assign(d, 0.0);
    iu.r = ru;
    P.mix = &mix;
    P.ncom = 1;
    P.d = d;
    P.s = 2;
    P.no = 1;
    P.ideal = {&iy, &iu};
    P.flags = {1, 0};
    P.nid = 2;
    P.ufc = {1.0};
    P.comkern = {std::vector<double>(d * d, 0.0)};
    P.comconst = {0.0};
    P.kern.assign(d * d, 0.0);
  }
};

TEST(Strategy, DesignedInputIsTheSteadyStateGain) {
  const double a = 0.8, b = 0.5, ry = 0.1, ru = 2, q = 1 / ry, r = 1 / ru;
  Scalar S(a, b, ry, ru);
  dyad::StrategyResult R = dyad::designstrategy(S.P);
  // The Riccati equation of the value q_P y(t-1)^2, iterated.
  double P = 0, K = 0, H = 0;
  for (int k = 0; k < 2000; ++k) {
    H = r + (q + P) * b * b;
    K = (q + P) * a * b / H;
    P = (q + P) * a * a - (q + P) * a * b * K;
  }
  ASSERT_EQ(R.designed.size(), 1u);
  const dyad::DesignedFactor& F = R.designed[0];
  EXPECT_EQ(F.c, 1);
  EXPECT_EQ(F.i, 2);
  ASSERT_EQ(F.eth.size(), 3u);
  EXPECT_NEAR(F.eth[0], -K, 1e-10 * K);
  EXPECT_EQ(F.eth[1], 0.0);
  EXPECT_EQ(F.eth[2], 0.0);
  EXPECT_NEAR(F.cove, 1 / H, 1e-10 / H);
  EXPECT_EQ(R.fallbacks, 0);
}

TEST(Strategy, TheHorizonLoopAllocatesNothing) {
  // One and two components (the second mixed in by reduction, not by the
  // copy of the first), one and several steps per period: the count of
  // allocations does not grow with the number of steps.
  for (int ncom : {1, 2})
    for (long long steps : {1LL, 3LL}) {
      Scalar S(0.8, 0.5, 0.1, 2);
      if (ncom == 2) {
        S.mix.facs.push_back(S.mix.facs[0]);
        S.mix.facs.back().theta[2] = 0.3;
        S.mix.coms = {0, 2, 1, 1};
        S.mix.ncom = 2;
        S.P.ncom = 2;
        S.P.ufc = {0.4, 0.6};
        S.P.comkern.assign(2, std::vector<double>(25, 0.0));
        S.P.comkern[1][0] = 0.5;  // a kernel added at every period start
        S.P.comconst = {0.0, 1.0};
      }
      S.P.steps = steps;
      long counts[2];
      int k = 0;
      for (long long periods : {2LL, 400LL}) {
        S.P.periods = periods;
        long before = newcalls.load();
        dyad::StrategyResult R = dyad::designstrategy(S.P);
        counts[k++] = newcalls.load() - before;
        EXPECT_TRUE(std::isfinite(R.comconst[0]));
      }
      EXPECT_EQ(counts[0], counts[1]) << ncom << " component(s), " << steps << " step(s) a period";
      EXPECT_GT(counts[0], 0);  // the counter counts
    }
}

TEST(Strategy, HorizonOfNoStepLeavesEverythingZero) {
  Scalar S(0.8, 0.5, 0.1, 2);
  for (auto h : std::vector<std::pair<long long, long long>>{{0, 1}, {3, 0}, {-3, -4}, {5, -1}}) {
    S.P.periods = h.first;
    S.P.steps = h.second;
    dyad::StrategyResult R = dyad::designstrategy(S.P);
    for (double v : R.comkern[0]) EXPECT_EQ(v, 0.0);
    EXPECT_EQ(R.comconst[0], 0.0);
    ASSERT_EQ(R.designed.size(), 1u);
    EXPECT_TRUE(std::isinf(R.designed[0].cove));  // 1 / 0: as computed
  }
}

TEST(Strategy, FallbackIsCalledAtEveryPeriodEnd) {
  // The input does not act (b = 0): its pivot is the ideal's 1/r_u = 0.01,
  // and the smallest double as the user's weight times sqrt(0.01) rounds
  // to 0 at every mixing.
  Scalar T(0.8, 0.0, 0.1, 100);
  T.P.periods = 3;
  T.P.steps = 4;
  int calls = 0;
  T.P.onfallback = [&calls] { ++calls; };
  T.P.ufc = {4.9e-324};
  dyad::StrategyResult U = dyad::designstrategy(T.P);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(U.fallbacks, 3);
  EXPECT_DOUBLE_EQ(U.designed[0].cove, 100.0);
  T.P.ufc = {1.0};
  calls = 0;
  dyad::designstrategy(T.P);
  EXPECT_EQ(calls, 0);
}

TEST(Strategy, InconsistentProblemsAreRefused) {
  auto refused = [](dyad::StrategyProblem P) {
    try {
      dyad::designstrategy(P);
    } catch (const dyad::Error&) {
      return true;
    }
    return false;
  };
  Scalar S(0.8, 0.5, 0.1, 2);
  EXPECT_FALSE(refused(S.P));
  dyad::StrategyProblem P = S.P;
  P.s = 5;
  EXPECT_TRUE(refused(P));
  P = S.P;
  P.no = 3;
  EXPECT_TRUE(refused(P));
  P = S.P;
  P.ideal[1] = nullptr;  // an input without its ideal
  EXPECT_TRUE(refused(P));
  P = S.P;
  P.kern.pop_back();
  EXPECT_TRUE(refused(P));
  P = S.P;
  P.comkern[0].clear();
  EXPECT_TRUE(refused(P));
  P.ufc = {0.0};  // not needed for a component the user does not want
  EXPECT_FALSE(refused(P));
  P = S.P;
  P.ncom = 2;
  EXPECT_TRUE(refused(P));
  P = S.P;
  P.mix = nullptr;
  EXPECT_TRUE(refused(P));
}

TEST(Strategy, APendingInterruptEndsTheRecursion) {
  Scalar S(0.8, 0.5, 0.1, 2);
  S.P.periods = 1000000000;
  dyadhost::setinterrupt(20);
  try {
    dyad::designstrategy(S.P);
    ADD_FAILURE() << "not interrupted";
  } catch (const dyad::Error& e) {
    EXPECT_STREQ(e.what(), "interrupted");
  }
  dyadhost::setinterrupt(-1);
}

}  // namespace
