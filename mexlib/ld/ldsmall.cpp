// The phased LD update for factors of at most SMALL entries, fixed in size.
#include "ldsmall.h"

#include <cmath>
#include <type_traits>

#include "rowstep.h"

namespace dyad {

namespace {

// f(I) for I = First, First + Step, ... before End, each I a constant, so
// that every loop below is unrolled whatever the compiler's heuristics.
template <int First, int End, int Step, class F>
inline void unrolled(F&& f) {
  if constexpr (First != End) {
    f(std::integral_constant<int, First>());
    unrolled<First + Step, End, Step>(f);
  }
}

// Phase 1 for N entries: row i (from the last) takes its pivot from the
// data vector as the rows below left it, and keeps each reduced entry
// where row i of L reads it in phase 3.
template <int N>
void pivotsof(const double* LD, const double* d, double* c, double* red) {
  constexpr std::size_t s = static_cast<std::size_t>(N);
  double x[N];
  unrolled<0, N, 1>([&](auto p) { x[p] = d[p]; });
  unrolled<N - 1, -1, -1>([&](auto i) {
    const double ci = x[i];
    c[i] = ci;
    if (rowskipped(ci, RowLow::Clamp)) return;
    unrolled<0, i, 1>([&](auto p) {
      x[p] -= ci * LD[i + p * s];
      red[i + p * s] = x[p];
    });
  });
}

// One row of a chain: the pivot c, the diagonal entry dl, the row's gain
// and the chain's weight w. Returns whether the row lost definiteness.
inline bool chainrow(double c, double& dl, double& gain, double& w) {
  if (rowskipped(c, RowLow::Clamp)) {
    gain = 0.0;
    return false;
  }
  const RowStep s = rowstep(c, dl, w);
  dl = s.dnew;
  gain = s.gain;
  return s.low;
}

// Phases 2 and 3 of M factors of N entries. The chains run row by row side
// by side, their weights and gains held in locals (the diagonals written
// cannot alias them); then each factor's rows of L by its gains, every
// entry L(i, p) + gain_i * red(i, p) on its own.
template <int N, int M>
int updatesof(SmallUpdate* f) {
  constexpr std::size_t s = static_cast<std::size_t>(N);
  double w[M], gain[M][N];
  double* ld[M];
  const double* c[M];
  unrolled<0, M, 1>([&](auto j) {
    w[j] = f[j].w;
    ld[j] = f[j].LD;
    c[j] = f[j].c;
  });
  int low = 0;
  unrolled<N - 1, 0, -1>([&](auto i) {
    unrolled<0, M, 1>([&](auto j) { low += chainrow(c[j][i], ld[j][i * (s + 1)], gain[j][i], w[j]); });
  });
  // The first row, whose pivot gives the result with the weight before it.
  unrolled<0, M, 1>([&](auto j) {
    f[j].err = std::sqrt(w[j]) * c[j][0];
    low += chainrow(c[j][0], ld[j][0], gain[j][0], w[j]);
    f[j].w = w[j];
  });
  unrolled<0, M, 1>([&](auto j) {
    double* L = ld[j];
    const double* red = f[j].red;
    unrolled<N - 1, 0, -1>([&](auto i) {
      if (rowskipped(c[j][i], RowLow::Clamp)) return;
      const double k = gain[j][i];
      unrolled<0, i, 1>([&](auto p) { L[i + p * s] += k * red[i + p * s]; });
    });
  });
  return low;
}

template <int N>
SmallUpdates updatesfor(int m) {
  switch (m) {
    case 1: return updatesof<N, 1>;
    case 2: return updatesof<N, 2>;
    case 3: return updatesof<N, 3>;
    case 4: return updatesof<N, 4>;
    case 5: return updatesof<N, 5>;
    case 6: return updatesof<N, 6>;
    case 7: return updatesof<N, 7>;
    case 8: return updatesof<N, 8>;
    default: return nullptr;
  }
}

}  // namespace

SmallPivots smallpivots(int n) {
  switch (n) {
    case 1: return pivotsof<1>;
    case 2: return pivotsof<2>;
    case 3: return pivotsof<3>;
    case 4: return pivotsof<4>;
    case 5: return pivotsof<5>;
    case 6: return pivotsof<6>;
    case 7: return pivotsof<7>;
    case 8: return pivotsof<8>;
    default: return nullptr;
  }
}

SmallUpdates smallupdates(int n, int m) {
  switch (n) {
    case 1: return updatesfor<1>(m);
    case 2: return updatesfor<2>(m);
    case 3: return updatesfor<3>(m);
    case 4: return updatesfor<4>(m);
    case 5: return updatesfor<5>(m);
    case 6: return updatesfor<6>(m);
    case 7: return updatesfor<7>(m);
    case 8: return updatesfor<8>(m);
    default: return nullptr;
  }
}

}  // namespace dyad
