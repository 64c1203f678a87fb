// Cost of adding one weighted data vector to an n x n factor: the LD update
// by dyadic reduction against a dense rank-one update of V followed by a
// fresh LDL' factorisation. Prints a table of ns per update and the ratio.
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "../tests/unit/alldyad.h"

namespace {

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// V = L'DL -> (L, D) by the reverse-order LDL' factorisation the LD layout
// uses (position n-1 eliminated first), O(n^3).
void refactor(std::vector<double>& V, std::vector<double>& LD, int n) {
  std::vector<double> A = V;
  for (int i = n - 1; i >= 0; --i) {
    double d = A[static_cast<std::size_t>(i + i * n)];
    LD[static_cast<std::size_t>(i + i * n)] = d;
    for (int j = 0; j < i; ++j) LD[static_cast<std::size_t>(i + j * n)] = A[static_cast<std::size_t>(i + j * n)] / d;
    for (int a = 0; a < i; ++a)
      for (int b = 0; b < i; ++b)
        A[static_cast<std::size_t>(a + b * n)] -= LD[static_cast<std::size_t>(i + a * n)] * d * LD[static_cast<std::size_t>(i + b * n)];
  }
}

}  // namespace

int main() {
  std::mt19937 g(1);
  std::normal_distribution<double> nd;
  std::printf("%4s %14s %14s %10s\n", "n", "LD ns/update", "dense ns/upd", "ratio");
  for (int n : {2, 3, 5, 10, 20, 30, 40, 50}) {
    int reps = 2000000 / (n * n) + 10;
    std::vector<double> LD(static_cast<std::size_t>(n * n), 0.0), d(static_cast<std::size_t>(n)), data(static_cast<std::size_t>(n * 64));
    for (int i = 0; i < n; ++i) LD[static_cast<std::size_t>(i + i * n)] = 1.0;
    for (double& v : data) v = nd(g);
    double t0 = now();
    for (int r = 0; r < reps; ++r) {
      const double* src = &data[static_cast<std::size_t>((r % 64) * n)];
      for (int i = 0; i < n; ++i) d[static_cast<std::size_t>(i)] = src[i];
      dyad::ldupdtvec(LD.data(), d.data(), 0.01, n);
    }
    double tld = (now() - t0) / reps;
    int dreps = reps / n + 3;
    std::vector<double> V(static_cast<std::size_t>(n * n), 0.0), LD2(static_cast<std::size_t>(n * n), 0.0);
    for (int i = 0; i < n; ++i) V[static_cast<std::size_t>(i + i * n)] = 1.0;
    t0 = now();
    for (int r = 0; r < dreps; ++r) {
      const double* src = &data[static_cast<std::size_t>((r % 64) * n)];
      for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b) V[static_cast<std::size_t>(a + b * n)] += 0.01 * src[a] * src[b];
      refactor(V, LD2, n);
    }
    double tdense = (now() - t0) / dreps;
    std::printf("%4d %14.1f %14.1f %10.1f\n", n, tld * 1e9, tdense * 1e9, tdense / tld);
  }
  return 0;
}
