// The arithmetic of the strategy design alone, without a host: the
// nanoseconds per horizon step of the recursion (designstrategy) on the
// problems of bench/bench_design_control.m (y(t) on 1 to 3 lags and u(t),
// one component; and the same output without the input), the best of
// several rounds. Prints one line per problem.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "model/design/strategy.h"

namespace {

struct Problem {
  dyad::DesignMixture mix;
  dyad::DesignFactor iy, iu;
  dyad::StrategyProblem P;
  // y(t) = b u(t) + a1 y(t-1) + ... + e over the state [y u] at delays
  // 0..na and the constant; basic: y alone, without the input.
  Problem(const std::vector<double>& a, double b, bool basic) {
    const int na = static_cast<int>(a.size());
    const int nch = basic ? 1 : 2;
    const int d = nch * (na + 1) + 1;
    dyad::DesignFactor fy, fu;
    fy.theta.assign(static_cast<std::size_t>(d), 0.0);
    if (!basic) fy.theta[1] = b;
    for (int k = 1; k <= na; ++k) fy.theta[static_cast<std::size_t>(nch * k)] = a[static_cast<std::size_t>(k - 1)];
    fy.r = 0.5;
    fu.theta.assign(static_cast<std::size_t>(d), 0.0);
    fu.r = 1;
    mix.facs = {fy, fu};
    mix.coms = basic ? std::vector<int>{0} : std::vector<int>{0, 1};
    mix.ncom = 1;
    mix.npos = nch;
    iy.theta.assign(static_cast<std::size_t>(d), 0.0);
    iy.r = 0.1;
    iu.theta.assign(static_cast<std::size_t>(d), 0.0);
    iu.r = 2;
    P.mix = &mix;
    P.ncom = 1;
    P.d = d;
    P.s = nch;
    P.no = basic ? 1 : 1;
    P.basic = basic;
    P.ideal = basic ? std::vector<const dyad::DesignFactor*>{&iy}
                    : std::vector<const dyad::DesignFactor*>{&iy, &iu};
    P.flags = basic ? std::vector<char>{1} : std::vector<char>{1, 0};
    P.nid = nch;
    P.ufc = {1.0};
    P.comkern = {std::vector<double>(static_cast<std::size_t>(d * d), 0.0)};
    P.comconst = {0.0};
    P.kern.assign(static_cast<std::size_t>(d * d), 0.0);
  }
};

double nsperstep(Problem& p, long long steps) {
  p.P.periods = steps;
  double best = 1e300;
  for (int round = 0; round < 7; ++round) {
    auto t0 = std::chrono::steady_clock::now();
    dyad::StrategyResult R = dyad::designstrategy(p.P);
    auto t1 = std::chrono::steady_clock::now();
    double ns = std::chrono::duration<double, std::nano>(t1 - t0).count() / static_cast<double>(steps);
    if (ns < best) best = ns;
    if (R.comconst.empty()) std::printf("?\n");
  }
  return best;
}

}  // namespace

// An argument sets the number of steps (200000 by default; a small one
// for a run under callgrind).
int main(int argc, char** argv) {
  const long long steps = argc > 1 ? std::atoll(argv[1]) : 200000;
  if (steps < 1) {
    std::fprintf(stderr, "steps must be at least 1\n");
    return 1;
  }
  const std::vector<std::vector<double>> cases = {{0.8}, {1.1, -0.3}, {0.5, 0.3, -0.2}};
  for (int basic = 0; basic < 2; ++basic)
    for (std::size_t k = 0; k < cases.size(); ++k) {
      Problem p(cases[k], 0.5, basic != 0);
      std::printf("%-10s %zu state(s): %7.1f ns per step\n", basic ? "planbasic" : "planjoint",
                  k + 1, nsperstep(p, steps));
    }
  return 0;
}
