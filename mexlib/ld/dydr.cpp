#include "dydr.h"

#include <cmath>

#include "../core/limits.h"
#include "dydrwide.h"

namespace dyad {

namespace {

// Two doubles side by side (GCC's vector extension; a pair of lanes in one
// register where the processor has them, two plain operations elsewhere).
typedef double Pair __attribute__((vector_size(16)));

const char* const NEGATIVE =
    "Problem in dydr: subraction of dyad results in negative definitness. Likely mistake in "
    "calling function.";

inline void reduce(double* x, double* l, double* dx, double* dl, double* xp, int start, int end,
                   double* k, int stepx, int stepl, bool warnings) {
  if (std::fabs(*dx) < 2.2e-16 || std::isnan(*dx)) *dx = 0.0;
  const double c = *xp;
  *xp = 0.0;
  double kk = c * *dx;
  const double old = *dl;
  const double dlnew = old + c * kk;
  *dl = dlnew;
  double t;
  if (dlnew > 2.2e-16) {
    kk /= dlnew;
    t = old / dlnew;
  } else {
    kk = 0.0;
    t = 1.0;
    if (warnings && dlnew < -0.001) warn(NEGATIVE);
  }
  *k = kk;
  *dx = t * *dx;
  for (int p = start; p < end; ++p) {
    double& xe = x[p * stepx];
    double& le = l[p * stepl];
    xe -= c * le;
    le += kk * xe;
  }
}

}  // namespace

void dydr(double* x, double* l, double* dx, double* dl, double* xp, int start, int end, double* k,
          int stepx, int stepl) {
  reduce(x, l, dx, dl, xp, start, end, k, stepx, stepl, true);
}

void dydrs(double* x, double* l, double* dx, double* dl, double* xp, int start, int end, double* k,
           int stepx, int stepl) {
  reduce(x, l, dx, dl, xp, start, end, k, stepx, stepl, false);
}

double ldupdtvec(double* LD, double* d, double w, int n) {
  double r = 0.0;
  double k;
  for (int i = n - 1; i >= 0; --i) {
    if (i == 0) r = std::sqrt(w) * d[0];
    if (std::fabs(d[i]) > 2.22045e-16)
      dydr(d, LD + i, &w, LD + i + i * n, d + i, 0, i, &k, 1, n);
  }
  return r;
}

void ldtrialdiag(const double* LD, double* d, double* dnew, int n) {
  double w = 1.0;
  for (int i = n - 1; i >= 0; --i) {
    const double old = LD[i + i * n];
    const double c = d[i];
    if (!(std::fabs(c) > 2.22045e-16)) {
      dnew[i] = old;
      continue;
    }
    // As in reduce: the weight chain and the new diagonal entry.
    if (std::fabs(w) < 2.2e-16 || std::isnan(w)) w = 0.0;
    const double kk = c * w;
    const double dlnew = old + c * kk;
    dnew[i] = dlnew;
    double t = 1.0;
    if (dlnew > 2.2e-16)
      t = old / dlnew;
    else if (dlnew < -0.001)
      warn(NEGATIVE);
    w = t * w;
    // The reduced data vector depends only on the old L.
    const double* row = LD + i;
    for (int p = 0; p < i; ++p) d[p] -= c * row[p * n];
  }
}

namespace {

// The same for a fixed small N: the vector stays in registers, so each
// row waits for one multiplication and one subtraction, not for memory.
template <int N>
void pivotsn(const double* LD, const double* d, double* c) {
  double x[N];
#pragma GCC unroll 8
  for (int p = 0; p < N; ++p) x[p] = d[p];
#pragma GCC unroll 8
  for (int i = N - 1; i >= 0; --i) {
    const double ci = x[i];
    c[i] = ci;
    if (!(std::fabs(ci) > 2.22045e-16)) continue;
#pragma GCC unroll 8
    for (int p = 0; p < i; ++p) x[p] -= ci * LD[i + p * N];
  }
}

template <int N>
void gainsn(double* LD, const double* d, const double* gain) {
  double x[N];
#pragma GCC unroll 8
  for (int p = 0; p < N; ++p) x[p] = d[p];
#pragma GCC unroll 8
  for (int i = N - 1; i >= 0; --i) {
    const double c = x[i];
    if (!(std::fabs(c) > 2.22045e-16)) continue;
    const double kk = gain[i];
#pragma GCC unroll 8
    for (int p = 0; p < i; ++p) {
      x[p] -= c * LD[i + p * N];
      LD[i + p * N] += kk * x[p];
    }
  }
}

// The rows of L of two factors of one size N by their gains, in a pair of
// lanes: a row that both reduce is done with paired operations (the same
// products and sums as gainsn's), a row that one of them skips lane by
// lane.
template <int N>
void gainspair(double* A, double* B, const double* da, const double* db, const double* ga,
               const double* gb) {
  Pair x[N];
#pragma GCC unroll 8
  for (int p = 0; p < N; ++p) x[p] = Pair{da[p], db[p]};
#pragma GCC unroll 8
  for (int i = N - 1; i >= 0; --i) {
    const Pair c = x[i];
    const bool ta = std::fabs(c[0]) > 2.22045e-16, tb = std::fabs(c[1]) > 2.22045e-16;
    if (ta && tb) {
      const Pair kk = {ga[i], gb[i]};
#pragma GCC unroll 8
      for (int p = 0; p < i; ++p) {
        Pair le = {A[i + p * N], B[i + p * N]};
        x[p] -= c * le;
        le += kk * x[p];
        A[i + p * N] = le[0];
        B[i + p * N] = le[1];
      }
      continue;
    }
    if (ta)
      for (int p = 0; p < i; ++p) {
        x[p][0] -= c[0] * A[i + p * N];
        A[i + p * N] += ga[i] * x[p][0];
      }
    if (tb)
      for (int p = 0; p < i; ++p) {
        x[p][1] -= c[1] * B[i + p * N];
        B[i + p * N] += gb[i] * x[p][1];
      }
  }
}

}  // namespace

void ldpivots(const double* LD, const double* d, double* c, int n) {
  switch (n) {
    case 2: pivotsn<2>(LD, d, c); return;
    case 3: pivotsn<3>(LD, d, c); return;
    case 4: pivotsn<4>(LD, d, c); return;
    case 5: pivotsn<5>(LD, d, c); return;
    case 6: pivotsn<6>(LD, d, c); return;
    case 7: pivotsn<7>(LD, d, c); return;
    case 8: pivotsn<8>(LD, d, c); return;
    default: widepivots(LD, d, c, n);
  }
}

void ldapplygains(double* LD, const double* d, const double* gain, int n) {
  switch (n) {
    case 2: gainsn<2>(LD, d, gain); return;
    case 3: gainsn<3>(LD, d, gain); return;
    case 4: gainsn<4>(LD, d, gain); return;
    case 5: gainsn<5>(LD, d, gain); return;
    case 6: gainsn<6>(LD, d, gain); return;
    case 7: gainsn<7>(LD, d, gain); return;
    case 8: gainsn<8>(LD, d, gain); return;
    default: widegains(LD, d, gain, n);
  }
}

void ldapplygains2(double* A, double* B, const double* da, const double* db, const double* ga,
                   const double* gb, int n) {
  switch (n) {
    case 2: gainspair<2>(A, B, da, db, ga, gb); return;
    case 3: gainspair<3>(A, B, da, db, ga, gb); return;
    case 4: gainspair<4>(A, B, da, db, ga, gb); return;
    case 5: gainspair<5>(A, B, da, db, ga, gb); return;
    case 6: gainspair<6>(A, B, da, db, ga, gb); return;
    case 7: gainspair<7>(A, B, da, db, ga, gb); return;
    case 8: gainspair<8>(A, B, da, db, ga, gb); return;
    default:
      ldapplygains(A, da, ga, n);
      ldapplygains(B, db, gb, n);
  }
}

namespace {

// Row i of one update chain of ldchains: its pivot c, its diagonal entry
// dl and its gain, with the chain's weight w and result err held by the
// caller: the operations of reduce.
inline void chainrow(double c, double* dl, double* gain, bool first, double& w, double& err) {
  if (first) err = std::sqrt(w) * c;
  const double old = *dl;
  if (!(std::fabs(c) > 2.22045e-16)) {
    *gain = 0.0;
    return;
  }
  if (std::fabs(w) < 2.2e-16 || std::isnan(w)) w = 0.0;
  double kk = c * w;
  const double dlnew = old + c * kk;
  double t = 1.0;
  if (dlnew > 2.2e-16) {
    // The two divisions by the new entry as one paired division: the same
    // two quotients, for one use of the divider.
    const Pair q = Pair{kk, old} / Pair{dlnew, dlnew};
    kk = q[0];
    t = q[1];
  } else {
    kk = 0.0;
    if (dlnew < -0.001) warn(NEGATIVE);
  }
  *dl = dlnew;
  *gain = kk;
  w = t * w;
}

// One chain on its own.
void chainalone(ReductionChain& g) {
  double w = g.w, err = 0.0;
  for (int i = g.n - 1; i >= 0; --i)
    chainrow(g.c[i], g.diag + static_cast<std::size_t>(i) * g.stride, g.gain + i, i == 0, w, err);
  g.w = w;
  g.err = err;
}

typedef long long PairMask __attribute__((vector_size(16)));

inline Pair pairabs(Pair x) {
  const PairMask magnitude = {0x7fffffffffffffffLL, 0x7fffffffffffffffLL};
  return reinterpret_cast<Pair>(reinterpret_cast<PairMask>(x) & magnitude);
}

// The update chains of a group of L, two at a time in pairs of lanes and
// the pairs row by row side by side. A row in which both lanes of a pair
// take the ordinary branch (pivot not skipped, weight above the clamp, new
// entry positive) is done with paired operations, the same products and
// quotients as chainrow's; any other row is done lane by lane by chainrow
// itself, with its warnings. An odd last chain runs alone after them.
template <int L>
void updategroup(ReductionChain* g) {
  constexpr int P = L / 2;
  if (P > 0) {
    const std::size_t stride = g[0].stride;
    Pair w[P > 0 ? P : 1];
    double err[2 * P > 0 ? 2 * P : 1];
#pragma GCC unroll 4
    for (int p = 0; p < P; ++p) {
      w[p] = Pair{g[2 * p].w, g[2 * p + 1].w};
      err[2 * p] = err[2 * p + 1] = 0.0;
    }
    for (int i = g[0].n - 1; i >= 0; --i) {
      const std::size_t at = static_cast<std::size_t>(i) * stride;
#pragma GCC unroll 4
      for (int p = 0; p < P; ++p) {
        const ReductionChain &A = g[2 * p], &B = g[2 * p + 1];
        double *da = A.diag + at, *db = B.diag + at;
        const Pair c = {A.c[i], B.c[i]}, old = {*da, *db};
        const Pair kk = c * w[p];
        const Pair dlnew = old + c * kk;
        const PairMask ok =
            (pairabs(c) > 2.22045e-16) & (pairabs(w[p]) >= 2.2e-16) & (dlnew > 2.2e-16);
        if (ok[0] && ok[1]) {
          if (i == 0) {
            err[2 * p] = std::sqrt(w[p][0]) * c[0];
            err[2 * p + 1] = std::sqrt(w[p][1]) * c[1];
          }
          const Pair q = kk / dlnew, t = old / dlnew;
          *da = dlnew[0];
          *db = dlnew[1];
          A.gain[i] = q[0];
          B.gain[i] = q[1];
          w[p] = t * w[p];
        } else {
          double x = w[p][0], y = w[p][1];
          chainrow(c[0], da, A.gain + i, i == 0, x, err[2 * p]);
          chainrow(c[1], db, B.gain + i, i == 0, y, err[2 * p + 1]);
          w[p] = Pair{x, y};
        }
      }
    }
#pragma GCC unroll 4
    for (int p = 0; p < P; ++p) {
      g[2 * p].w = w[p][0];
      g[2 * p + 1].w = w[p][1];
      g[2 * p].err = err[2 * p];
      g[2 * p + 1].err = err[2 * p + 1];
    }
  }
  if (L % 2) chainalone(g[L - 1]);
}

void chainsof(ReductionChain* chains, std::size_t m) {
  // Runs of up to eight neighbouring chains of one length and stride go
  // together.
  std::size_t k = 0;
  while (k < m) {
    std::size_t L = 1;
    while (L < 8 && k + L < m && chains[k + L].n == chains[k].n &&
           chains[k + L].stride == chains[k].stride)
      ++L;
    switch (L) {
      case 8: updategroup<8>(chains + k); break;
      case 7: updategroup<7>(chains + k); break;
      case 6: updategroup<6>(chains + k); break;
      case 5: updategroup<5>(chains + k); break;
      case 4: updategroup<4>(chains + k); break;
      case 3: updategroup<3>(chains + k); break;
      case 2: updategroup<2>(chains + k); break;
      default: updategroup<1>(chains + k);
    }
    k += L;
  }
}

}  // namespace

void ldchains(ReductionChain* chains, std::size_t m) {
  chainsof(chains, m);
}

double ldupdtarr(mxArray* LD, const mxArray* d, double w) {
  const char* bad = "ldupdtarr: LD must be a square real matrix and d a real vector of its size";
  double* ld = mutabledoubles(LD, bad);
  const double* dv = doubles(d, bad);
  std::size_t n = rows(LD);
  if (cols(LD) != n || numel(d) < n || n > 0x7fffffff) fail(bad);
  Scratch<double> copy(n);
  for (std::size_t i = 0; i < n; ++i) copy[i] = dv[i];
  return ldupdtvec(ld, copy.data(), w, static_cast<int>(n));
}

double redultx(double* L, double* Dsrc, double* X, double* W, int nL, int n, int m) {
  double r = 0.0;
  double k;
  for (int i = n - 1; i >= 0; --i)
    for (int j = m - 1; j >= 0; --j) {
      if (i == 0 && j == 0) r = std::sqrt(W[0]) * X[0];
      double* xp = X + j + i * m;
      if (*xp != 0.0) dydr(X + j, L + i, W + j + j * m, Dsrc + i + i * nL, xp, 0, i, &k, m, nL);
    }
  return r;
}

void reduutx(double* U, double* Dsrc, double* X, double* W, int nU, int n, int m) {
  double k;
  int top = nU < n ? nU : n;
  for (int i = 0; i < top; ++i)
    for (int j = m - 1; j >= 0; --j) {
      double* xp = X + j + i * m;
      if (*xp != 0.0)
        dydr(X + j, U + i, W + j + j * m, Dsrc + i + i * nU, xp, i + 1, n, &k, m, nU);
    }
}

}  // namespace dyad
