#include "dydr.h"

#include <cmath>

#include "../core/error.h"
#include "../core/limits.h"
#include "ldkernels.h"
#include "ldsmall.h"
#include "rowstep.h"

namespace dyad {

namespace {

const char* const NEGATIVE =
    "Problem in dydr: subraction of dyad results in negative definitness. Likely mistake in "
    "calling function.";

inline bool reduce(double* x, double* l, double* dx, double* dl, double* xp, int start, int end,
                   double* k, int stepx, int stepl) {
  return dydrstep(x, l, dx, dl, xp, start, end, k, stepx, stepl);
}

}  // namespace

bool dydrstep(double* x, double* l, double* dx, double* dl, double* xp, int start, int end,
              double* k, int stepx, int stepl) {
  const double c = *xp;
  *xp = 0.0;
  const RowStep s = rowstep(c, *dl, *dx);
  *dl = s.dnew;
  *k = s.gain;
  rowapply(x, l, c, s.gain, start, end, stepx, stepl);
  return s.low;
}

double updatevec(double* LD, double* d, double w, int n, int* low) {
  double r = 0.0;
  double k;
  int bad = 0;
  for (int i = n - 1; i >= 0; --i) {
    if (i == 0) r = std::sqrt(w) * d[0];
    if (!rowskipped(d[i], RowLow::Clamp))
      bad += reduce(d, LD + i, &w, LD + i + i * n, d + i, 0, i, &k, 1, n);
  }
  *low = bad;
  return r;
}

void warnindefinite(int rows) {
  for (int i = 0; i < rows; ++i) warnid(":indefinite", NEGATIVE);
}

void dydr(double* x, double* l, double* dx, double* dl, double* xp, int start, int end, double* k,
          int stepx, int stepl) {
  if (reduce(x, l, dx, dl, xp, start, end, k, stepx, stepl)) warnindefinite(1);
}

void dydrs(double* x, double* l, double* dx, double* dl, double* xp, int start, int end, double* k,
           int stepx, int stepl) {
  reduce(x, l, dx, dl, xp, start, end, k, stepx, stepl);
}

double ldupdtvec(double* LD, double* d, double w, int n) {
  int low;
  const double r = updatevec(LD, d, w, n, &low);
  warnindefinite(low);
  return r;
}

void ldtrialdiag(const double* LD, double* d, double* dnew, int n) {
  double w = 1.0;
  int low = 0;
  for (int i = n - 1; i >= 0; --i) {
    const double old = LD[i + i * n];
    const double c = d[i];
    if (rowskipped(c, RowLow::Clamp)) {
      dnew[i] = old;
      continue;
    }
    const RowStep s = rowstep(c, old, w);
    dnew[i] = s.dnew;
    low += s.low;
    // The reduced data vector depends only on the old L.
    const double* row = LD + i;
    for (int p = 0; p < i; ++p) d[p] -= c * row[p * n];
  }
  warnindefinite(low);
}

namespace {

// Phase 1 for any size, column by column: entry p of the data vector is
// reduced by the rows below it in the order in which the rows run (n-1
// down to p+1), which are the operations of the row-by-row form in the
// same order, so the same values; but the columns of LD and red are walked
// in storage order, and four columns at a time, so that their chains of
// subtractions overlap.
void pivotscolumns(const double* LD, const double* d, double* c, double* red, int n) {
  const std::size_t s = static_cast<std::size_t>(n);
  bool keep[MAXPSI];
  auto pivot = [&](int p, double a) {
    c[p] = a;
    keep[p] = !rowskipped(a, RowLow::Clamp);
  };
  int p = n - 1;
  for (; p >= 3; p -= 4) {
    const std::size_t q = static_cast<std::size_t>(p);
    const double *l0 = LD + q * s, *l1 = l0 - s, *l2 = l1 - s, *l3 = l2 - s;
    double *r0 = red + q * s, *r1 = r0 - s, *r2 = r1 - s, *r3 = r2 - s;
    double a0 = d[p], a1 = d[p - 1], a2 = d[p - 2], a3 = d[p - 3];
    for (int j = n - 1; j > p; --j) {
      if (!keep[j]) continue;
      const double cj = c[j];
      a0 -= cj * l0[j];
      r0[j] = a0;
      a1 -= cj * l1[j];
      r1[j] = a1;
      a2 -= cj * l2[j];
      r2[j] = a2;
      a3 -= cj * l3[j];
      r3[j] = a3;
    }
    // The four rows among themselves.
    pivot(p, a0);
    if (keep[p]) {
      a1 -= a0 * l1[p];
      r1[p] = a1;
      a2 -= a0 * l2[p];
      r2[p] = a2;
      a3 -= a0 * l3[p];
      r3[p] = a3;
    }
    pivot(p - 1, a1);
    if (keep[p - 1]) {
      a2 -= a1 * l2[p - 1];
      r2[p - 1] = a2;
      a3 -= a1 * l3[p - 1];
      r3[p - 1] = a3;
    }
    pivot(p - 2, a2);
    if (keep[p - 2]) {
      a3 -= a2 * l3[p - 2];
      r3[p - 2] = a3;
    }
    pivot(p - 3, a3);
  }
  for (; p >= 0; --p) {
    const double* l = LD + static_cast<std::size_t>(p) * s;
    double* rr = red + static_cast<std::size_t>(p) * s;
    double a = d[p];
    for (int j = n - 1; j > p; --j) {
      if (!keep[j]) continue;
      a -= c[j] * l[j];
      rr[j] = a;
    }
    pivot(p, a);
  }
}

}  // namespace

void ldpivots(const double* LD, const double* d, double* c, double* red, int n) {
  if (n > MAXPSI) fail("data vector longer than MAXPSI, see mexlib");
  // The sizes of the usual mixtures have kernels of their own.
  if (const SmallPivots fixed = smallpivots(n)) {
    fixed(LD, d, c, red);
    return;
  }
  pivotscolumns(LD, d, c, red, n);
}

namespace {

// Phase 3 for the size N, unrolled as phase 1 is (vectorised, these short
// columns would cost more than they gain); the other sizes are in
// ld/ldgains.cpp.
template <int N>
void applyof(double* LD, const double* c, const double* red, const double* gain) {
  const int n = N;
  const std::size_t s = static_cast<std::size_t>(n);
  bool skips = false;
  for (int i = 1; i < n; ++i) skips |= rowskipped(c[i], RowLow::Clamp);
  if (skips) {
    // Row by row, leaving out the skipped ones.
    for (int i = n - 1; i >= 1; --i) {
      if (rowskipped(c[i], RowLow::Clamp)) continue;
      const double k = gain[i];
      for (std::size_t p = 0; p < static_cast<std::size_t>(i); ++p) LD[i + p * s] += k * red[i + p * s];
    }
    return;
  }
  // Every row: the entries are independent of each other, so the columns
  // are walked in storage order.
  for (std::size_t p = 0; p + 1 < s; ++p) {
    double* col = LD + p * s;
    const double* rc = red + p * s;
    for (std::size_t i = p + 1; i < s; ++i) col[i] += gain[i] * rc[i];
  }
}

}  // namespace

void ldapplygains(double* LD, const double* c, const double* red, const double* gain, int n) {
  if (n > MAXPSI) fail("data vector longer than MAXPSI, see mexlib");
  switch (n) {
    case 2: applyof<2>(LD, c, red, gain); return;
    case 3: applyof<3>(LD, c, red, gain); return;
    case 4: applyof<4>(LD, c, red, gain); return;
    case 5: applyof<5>(LD, c, red, gain); return;
    case 6: applyof<6>(LD, c, red, gain); return;
    case 7: applyof<7>(LD, c, red, gain); return;
    case 8: applyof<8>(LD, c, red, gain); return;
    default: gainsanysize(LD, c, red, gain, n);
  }
}

namespace {

// A group of L chains of one length and stride, row by row side by side,
// so that their chains of dependent divisions overlap. The weights and
// results are held in locals (the diagonals the chains write cannot alias
// them), as are the chains' pointers, and a fixed L unrolls the loop over
// the chains.
template <int L>
int chaingroup(ReductionChain* g) {
  int low = 0;
  double w[L], err[L];
  const double* c[L];
  double* diag[L];
  double* gain[L];
  for (int j = 0; j < L; ++j) {
    w[j] = g[j].w;
    err[j] = 0.0;
    c[j] = g[j].c;
    diag[j] = g[j].diag;
    gain[j] = g[j].gain;
  }
  const std::size_t stride = g[0].stride;
  // Every row but the first, then the first, which also gives the results.
  for (int i = g[0].n - 1; i >= 1; --i) {
    const std::size_t at = static_cast<std::size_t>(i) * stride;
    for (int j = 0; j < L; ++j) low += chainrow(c[j][i], diag[j] + at, gain[j] + i, false, w[j], err[j]);
  }
  if (g[0].n > 0)
    for (int j = 0; j < L; ++j) low += chainrow(c[j][0], diag[j], gain[j], true, w[j], err[j]);
  for (int j = 0; j < L; ++j) {
    g[j].w = w[j];
    g[j].err = err[j];
  }
  return low;
}

}  // namespace

void ldchains(ReductionChain* chains, std::size_t m) {
  std::size_t k = 0;
  int low = 0;
  while (k < m) {
    std::size_t L = 1;
    while (L < 8 && k + L < m && chains[k + L].n == chains[k].n &&
           chains[k + L].stride == chains[k].stride)
      ++L;
    switch (L) {
      case 8: low += chaingroup<8>(chains + k); break;
      case 7: low += chaingroup<7>(chains + k); break;
      case 6: low += chaingroup<6>(chains + k); break;
      case 5: low += chaingroup<5>(chains + k); break;
      case 4: low += chaingroup<4>(chains + k); break;
      case 3: low += chaingroup<3>(chains + k); break;
      case 2: low += chaingroup<2>(chains + k); break;
      default: low += chaingroup<1>(chains + k);
    }
    k += L;
  }
  warnindefinite(low);
}

double ldupdtset(double* L, double* Dsrc, double* X, double* W, int nL, int n, int m) {
  double r = 0.0;
  double k;
  int low = 0;
  for (int i = n - 1; i >= 0; --i)
    for (int j = m - 1; j >= 0; --j) {
      if (i == 0 && j == 0) r = std::sqrt(W[0]) * X[0];
      double* xp = X + j + i * m;
      if (*xp != 0.0)
        low += reduce(X + j, L + i, W + j + j * m, Dsrc + i + i * nL, xp, 0, i, &k, m, nL);
    }
  warnindefinite(low);
  return r;
}

void udupdtset(double* U, double* Dsrc, double* X, double* W, int nU, int n, int m) {
  double k;
  int low = 0;
  int top = nU < n ? nU : n;
  for (int i = 0; i < top; ++i)
    for (int j = m - 1; j >= 0; --j) {
      double* xp = X + j + i * m;
      if (*xp != 0.0)
        low += reduce(X + j, U + i, W + j + j * m, Dsrc + i + i * nU, xp, i + 1, n, &k, m, nU);
    }
  warnindefinite(low);
}

}  // namespace dyad
