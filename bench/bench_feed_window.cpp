// Samples per second of the cleaning estimators on one channel of 1e6
// samples, in the library alone (no host), for windows of 11, 101 and 1000.
// Arguments (for profiling one case): a window and a method, optionally
// the number of samples and of runs (default 1e6 and 3, the best taken).
// One run of one case under callgrind counts the instructions per sample
// (bench_feed.m does so):
//   valgrind --tool=callgrind --toggle-collect='dyad::feed::cleanchannel*'
//     bench_feed_window 1000 104 200000 1
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "model/feed/clean.h"

int main(int argc, char** argv) {
  std::vector<int> windows = {11, 101, 1000}, methods = {101, 102, 104, 105, 106, 108, 109};
  std::size_t N = 1000000;
  int reps = 3;
  if (argc >= 3) {
    windows = {std::atoi(argv[1])};
    methods = {std::atoi(argv[2])};
  }
  if (argc >= 4 && std::atol(argv[3]) > 0) N = static_cast<std::size_t>(std::atol(argv[3]));
  if (argc >= 5 && std::atoi(argv[4]) > 0) reps = std::atoi(argv[4]);
  std::mt19937 g(3);
  std::normal_distribution<double> nd;
  std::vector<double> x(N);
  for (std::size_t i = 0; i < N; ++i) x[i] = i % 997 == 0 ? 40.0 : nd(g);
  std::vector<double> cols(N);
  for (std::size_t i = 0; i < N; ++i) cols[i] = static_cast<double>(i + 1);
  std::printf("%6s %8s %14s %13s\n", "window", "method", "samples/s", "per sample");
  for (int w : windows)
    for (int method : methods) {
      dyad::feed::CleanSetup s;
      s.method = method;
      s.startup = 10;
      s.level = 3;
      s.lambda = 0.99;
      s.mu = 0.95;
      s.w = w;
      double sec = 1e300;
      for (int rep = 0; rep < reps; ++rep) {  // the best of the runs
        dyad::feed::ChannelState st;
        std::vector<double> out = x;
        auto t0 = std::chrono::steady_clock::now();
        dyad::feed::cleanchannel(s, st, 0, 1, x.data(), out.data(), cols.data(), N);
        double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        sec = t < sec ? t : sec;
      }
      std::printf("%6d %8d %14.3g %10.1f ns\n", w, method, N / sec, sec / N * 1e9);
    }
  return 0;
}
