// Structures evaluated per CPU second by the library's structure search
// (every single removal whose log-likelihood a descent computes), for
// n = 10, 20 and 40 entries. The statistics are learnt from simulated data
// by the library's LD update: the output depends on three of the n - 1
// candidate regressors. Prints "n restarts evaluated cpu-s structures/s
// restarts/s"; bench_select.m quotes the command's own figures.
#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include "ld/dydr.h"
#include "model/select/structsearch.h"

namespace ss = dyad::structsearch;

int main() {
  std::printf("%4s %9s %11s %9s %14s %12s\n", "n", "restarts", "evaluated", "cpu s",
              "structures/s", "restarts/s");
  for (int n : {10, 20, 40}) {
    const std::size_t N = static_cast<std::size_t>(n);
    std::mt19937 g(static_cast<unsigned>(n));
    std::normal_distribution<double> z(0.0, 1.0);
    // The prior: diagonal, 1e-4 on the output, 1e-6 on the regressors.
    std::vector<double> LD(N * N, 0.0), LD0(N * N, 0.0);
    for (std::size_t k = 0; k < N; ++k) LD0[k + k * N] = k == 0 ? 1e-4 : 1e-6;
    LD = LD0;
    std::vector<double> v(N);
    for (int t = 0; t < 600; ++t) {
      for (std::size_t k = 1; k < N; ++k) v[k] = z(g);
      v[0] = 0.8 * v[1] - 0.5 * v[3] + 0.3 * v[N - 1] + 0.3 * z(g);
      dyad::ldupdtvec(LD.data(), v.data(), 1.0, n);
    }
    std::vector<double> L(N * N, 0.0), d(N), L0(N * N, 0.0), d0(N);
    for (std::size_t k = 0; k < N; ++k) {
      d[k] = LD[k + k * N];
      d0[k] = LD0[k + k * N];
      L[k + k * N] = L0[k + k * N] = 1.0;
      for (std::size_t j = k + 1; j < N; ++j) L[j + k * N] = LD[j + k * N];
    }
    const ss::Structure full =
        ss::fullstructure(n, L.data(), d.data(), 602.0, L0.data(), d0.data(), 3.0);
    ss::Settings st;
    st.nbest = 10;
    ss::Outcome best;
    best.cputime = 1e300;
    for (int rep = 0; rep < 5; ++rep) {  // the fastest of five runs
      ss::Outcome o = ss::search(full, st, nullptr);
      if (o.cputime < best.cputime) best = o;
    }
    const double t = std::max(best.cputime, 1e-9);
    std::printf("%4d %9d %11lld %9.4f %14.0f %12.0f\n", n, best.to, best.evaluated, best.cputime,
                static_cast<double>(best.evaluated) / t, best.to / t);
  }
  return 0;
}
