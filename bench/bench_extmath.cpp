// Cost of the extended-precision logarithm and exponential against glibc's
// logl and expl, on the arguments the mixture step gives them: logarithms
// of Dirichlet counts and their sums (1 ... 1e7, log-uniform) and
// exponentials of component log-densities less their maximum ([-50, 0]).
// Latency: each call's argument waits for the previous result (a chain);
// throughput: independent calls over an array. Prints ns per call, the best
// of several repetitions.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "mixture/extmath.h"

namespace {

constexpr std::size_t N = 4096;
constexpr int REPS = 400, ROUNDS = 7;

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

volatile long double sink;

// The argument of call i+1 is a[i+1] + r*0 with r the result of call i: the
// same value, but it cannot be formed before r is known.
template <class F>
double latency(F f, const std::vector<long double>& a) {
  double best = 1e30;
  for (int round = 0; round < ROUNDS; ++round) {
    long double r = 0.0L;
    double t0 = now();
    for (int rep = 0; rep < REPS; ++rep)
      for (std::size_t i = 0; i < N; ++i) r = f(a[i] + r * 0.0L);
    double t = (now() - t0) / (static_cast<double>(REPS) * N);
    sink = r;
    if (t < best) best = t;
  }
  return best * 1e9;
}

template <class F>
double throughput(F f, const std::vector<long double>& a) {
  double best = 1e30;
  std::vector<long double> out(N);
  for (int round = 0; round < ROUNDS; ++round) {
    double t0 = now();
    for (int rep = 0; rep < REPS; ++rep)
      for (std::size_t i = 0; i < N; ++i) out[i] = f(a[i]);
    double t = (now() - t0) / (static_cast<double>(REPS) * N);
    sink = out[N / 2];
    if (t < best) best = t;
  }
  return best * 1e9;
}

}  // namespace

int main() {
  std::mt19937 g(3);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<long double> counts(N), args(N);
  for (auto& v : counts) v = std::pow(10.0, 7.0 * unit(g));
  for (auto& v : args) v = -50.0 * unit(g);

  auto lnx = [](long double x) { return dyad::lnx(x); };
  auto logl_ = [](long double x) { return std::log(x); };
  auto expx = [](long double x) { return dyad::expx(x); };
  auto expl_ = [](long double x) { return std::exp(x); };

  double t[4][2] = {{latency(lnx, counts), throughput(lnx, counts)},
                    {latency(logl_, counts), throughput(logl_, counts)},
                    {latency(expx, args), throughput(expx, args)},
                    {latency(expl_, args), throughput(expl_, args)}};
  const char* name[4] = {"lnx  (1..1e7)", "logl (1..1e7)", "expx ([-50,0])", "expl ([-50,0])"};
  std::printf("%-16s %12s %12s\n", "ns per call", "latency", "throughput");
  for (int k = 0; k < 4; ++k) std::printf("%-16s %12.2f %12.2f\n", name[k], t[k][0], t[k][1]);
  std::printf("speed-up lnx/logl: %.2fx latency, %.2fx throughput\n", t[1][0] / t[0][0], t[1][1] / t[0][1]);
  std::printf("speed-up expx/expl: %.2fx latency, %.2fx throughput\n", t[3][0] / t[2][0], t[3][1] / t[2][1]);
  return 0;
}
