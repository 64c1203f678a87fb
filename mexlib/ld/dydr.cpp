#include "dydr.h"

#include <cmath>

#include "../limits.h"

namespace dyad {

namespace {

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

// The pivots for any n, reduced in c itself: row i changes only the
// entries above it, so c[i] is final once row i is reached.
void pivots(const double* LD, const double* d, double* c, int n) {
  for (int p = 0; p < n; ++p) c[p] = d[p];
  for (int i = n - 1; i >= 0; --i) {
    const double ci = c[i];
    if (!(std::fabs(ci) > 2.22045e-16)) continue;
    const double* row = LD + i;
    for (int p = 0; p < i; ++p) c[p] -= ci * row[p * n];
  }
}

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

// The rows of L by the gains, for any n up to MAXPSI (the data vector is
// reduced in a copy of its own).
void gains(double* LD, const double* dv, const double* gain, int n) {
  if (n > MAXPSI) fail("data vector longer than MAXPSI, see mexlib");
  double d[MAXPSI];
  for (int p = 0; p < n; ++p) d[p] = dv[p];
  for (int i = n - 1; i >= 0; --i) {
    const double c = d[i];
    if (!(std::fabs(c) > 2.22045e-16)) continue;
    const double kk = gain[i];
    double* row = LD + i;
    for (int p = 0; p < i; ++p) {
      double& xe = d[p];
      double& le = row[p * n];
      xe -= c * le;
      le += kk * xe;
    }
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
    default: pivots(LD, d, c, n);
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
    default: gains(LD, d, gain, n);
  }
}

namespace {

// Two doubles side by side (GCC's vector extension; a pair of lanes in one
// register where the processor has them, two plain operations elsewhere).
typedef double Pair __attribute__((vector_size(16)));

// Row i of one chain of ldchains (a trial chain or an update), with the
// chain's weight w and result err held by the caller: the operations of
// reduce.
template <bool Trial>
inline void chainrow(const ReductionChain& R, int i, double& w, double& err) {
  const double c = R.c[i];
  if (!Trial && i == 0) err = std::sqrt(w) * c;
  double* dl = R.diag + static_cast<std::size_t>(i) * R.stride;
  const double old = *dl;
  if (!(std::fabs(c) > 2.22045e-16)) {
    if (Trial)
      R.dnew[i] = old;
    else
      R.gain[i] = 0.0;
    return;
  }
  if (std::fabs(w) < 2.2e-16 || std::isnan(w)) w = 0.0;
  double kk = c * w;
  const double dlnew = old + c * kk;
  double t = 1.0;
  if (dlnew > 2.2e-16) {
    if (Trial) {
      t = old / dlnew;
    } else {
      // The two divisions by the new entry as one paired division: the
      // same two quotients, for one use of the divider.
      const Pair q = Pair{kk, old} / Pair{dlnew, dlnew};
      kk = q[0];
      t = q[1];
    }
  } else {
    kk = 0.0;
    if (dlnew < -0.001) warn(NEGATIVE);
  }
  if (Trial) {
    R.dnew[i] = dlnew;
  } else {
    *dl = dlnew;
    R.gain[i] = kk;
  }
  w = t * w;
}

// L chains of one length, row by row across the group, their weights held
// in registers: the chains are independent, so their divisions overlap.
template <bool Trial, int L>
void chaingroup(ReductionChain* g) {
  double w[L], err[L];
  for (int l = 0; l < L; ++l) {
    w[l] = g[l].w;
    err[l] = 0.0;
  }
  for (int i = g[0].n - 1; i >= 0; --i)
    for (int l = 0; l < L; ++l) chainrow<Trial>(g[l], i, w[l], err[l]);
  for (int l = 0; l < L; ++l) {
    g[l].w = w[l];
    if (!Trial) g[l].err = err[l];
  }
}

template <bool Trial>
void chainsof(ReductionChain* chains, std::size_t m) {
  // Runs of up to eight neighbouring chains of one length go together.
  std::size_t k = 0;
  while (k < m) {
    std::size_t L = 1;
    while (L < 8 && k + L < m && chains[k + L].n == chains[k].n) ++L;
    switch (L) {
      case 8: chaingroup<Trial, 8>(chains + k); break;
      case 7: chaingroup<Trial, 7>(chains + k); break;
      case 6: chaingroup<Trial, 6>(chains + k); break;
      case 5: chaingroup<Trial, 5>(chains + k); break;
      case 4: chaingroup<Trial, 4>(chains + k); break;
      case 3: chaingroup<Trial, 3>(chains + k); break;
      case 2: chaingroup<Trial, 2>(chains + k); break;
      default: chaingroup<Trial, 1>(chains + k);
    }
    k += L;
  }
}

}  // namespace

void ldchains(ReductionChain* chains, std::size_t m) {
  if (m == 0) return;
  if (chains[0].dnew)
    chainsof<true>(chains, m);
  else
    chainsof<false>(chains, m);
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
