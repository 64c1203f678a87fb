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
