#include "dydr.h"

#include <cmath>

#include "../core/error.h"
#include "../core/limits.h"
#include "ldkernels.h"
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

// Phases 1 and 3 for the size N, or for any size when N is 0. The plain
// loops are the same for both; a fixed N lets the compiler keep the data
// vector in registers and unroll the rows (the factors of the usual
// mixtures have 2 to 8 entries), which the test of the phases checks
// against ldupdtvec for every size.
template <int N>
void pivotsof(const double* LD, const double* d, double* c, int nn) {
  const int n = N > 0 ? N : nn;
  double x[N > 0 ? N : MAXPSI];
  for (int p = 0; p < n; ++p) x[p] = d[p];
  for (int i = n - 1; i >= 0; --i) {
    const double ci = x[i];
    c[i] = ci;
    if (rowskipped(ci, RowLow::Clamp)) continue;
    const double* row = LD + i;
    for (int p = 0; p < i; ++p) x[p] -= ci * row[p * n];
  }
}

template <int N>
void gainsof(double* LD, const double* dv, const double* gain, int nn) {
  const int n = N > 0 ? N : nn;
  double d[N > 0 ? N : MAXPSI];
  for (int p = 0; p < n; ++p) d[p] = dv[p];
  for (int i = n - 1; i >= 0; --i) {
    const double c = d[i];
    if (rowskipped(c, RowLow::Clamp)) continue;
    rowapply(d, LD + i, c, gain[i], 0, i, 1, n);
  }
}

// The rows of L of two factors of one size N side by side (two
// independent chains of dependent operations that overlap); a row that
// one of them skips is done for the other alone. The same operations, in
// the same order per factor, as gainsof.
template <int N>
void gainspairof(double* A, double* B, const double* da, const double* db, const double* ga,
                 const double* gb) {
  double xa[N], xb[N];
  for (int p = 0; p < N; ++p) {
    xa[p] = da[p];
    xb[p] = db[p];
  }
  for (int i = N - 1; i >= 0; --i) {
    const double ca = xa[i], cb = xb[i];
    const bool ta = !rowskipped(ca, RowLow::Clamp), tb = !rowskipped(cb, RowLow::Clamp);
    if (ta && tb) {
      const double ka = ga[i], kb = gb[i];
      for (int p = 0; p < i; ++p) {
        double la = A[i + p * N], lb = B[i + p * N];
        xa[p] -= ca * la;
        xb[p] -= cb * lb;
        la += ka * xa[p];
        lb += kb * xb[p];
        A[i + p * N] = la;
        B[i + p * N] = lb;
      }
      continue;
    }
    if (ta) rowapply(xa, A + i, ca, ga[i], 0, i, 1, N);
    if (tb) rowapply(xb, B + i, cb, gb[i], 0, i, 1, N);
  }
}

}  // namespace

void ldpivots(const double* LD, const double* d, double* c, int n) {
  if (n > MAXPSI) fail("data vector longer than MAXPSI, see mexlib");
  switch (n) {
    case 2: pivotsof<2>(LD, d, c, n); return;
    case 3: pivotsof<3>(LD, d, c, n); return;
    case 4: pivotsof<4>(LD, d, c, n); return;
    case 5: pivotsof<5>(LD, d, c, n); return;
    case 6: pivotsof<6>(LD, d, c, n); return;
    case 7: pivotsof<7>(LD, d, c, n); return;
    case 8: pivotsof<8>(LD, d, c, n); return;
    default: pivotsof<0>(LD, d, c, n);
  }
}

void ldapplygains(double* LD, const double* d, const double* gain, int n) {
  if (n > MAXPSI) fail("data vector longer than MAXPSI, see mexlib");
  switch (n) {
    case 2: gainsof<2>(LD, d, gain, n); return;
    case 3: gainsof<3>(LD, d, gain, n); return;
    case 4: gainsof<4>(LD, d, gain, n); return;
    case 5: gainsof<5>(LD, d, gain, n); return;
    case 6: gainsof<6>(LD, d, gain, n); return;
    case 7: gainsof<7>(LD, d, gain, n); return;
    case 8: gainsof<8>(LD, d, gain, n); return;
    default: gainsof<0>(LD, d, gain, n);
  }
}

void ldapplygains2(double* A, double* B, const double* da, const double* db, const double* ga,
                   const double* gb, int n) {
  switch (n) {
    case 2: gainspairof<2>(A, B, da, db, ga, gb); return;
    case 3: gainspairof<3>(A, B, da, db, ga, gb); return;
    case 4: gainspairof<4>(A, B, da, db, ga, gb); return;
    case 5: gainspairof<5>(A, B, da, db, ga, gb); return;
    case 6: gainspairof<6>(A, B, da, db, ga, gb); return;
    case 7: gainspairof<7>(A, B, da, db, ga, gb); return;
    case 8: gainspairof<8>(A, B, da, db, ga, gb); return;
    default:
      ldapplygains(A, da, ga, n);
      ldapplygains(B, db, gb, n);
  }
}

namespace {

// Row i of one update chain: its pivot c, its diagonal entry dl and its
// gain, with the chain's weight w and result err held by the caller.
// Returns whether the row lost definiteness.
inline bool chainrow(double c, double* dl, double* gain, bool first, double& w, double& err) {
  if (first) err = std::sqrt(w) * c;
  if (rowskipped(c, RowLow::Clamp)) {
    *gain = 0.0;
    return false;
  }
  const RowStep s = rowstep(c, *dl, w);
  *dl = s.dnew;
  *gain = s.gain;
  return s.low;
}

}  // namespace

namespace {

// A group of L chains of one length and stride, row by row side by side,
// so that their chains of dependent divisions overlap. The weights and
// results are held in locals (the diagonals the chains write cannot alias
// them), and a fixed L unrolls the loop over the chains.
template <int L>
int chaingroup(ReductionChain* g) {
  int low = 0;
  double w[L], err[L];
  for (int j = 0; j < L; ++j) {
    w[j] = g[j].w;
    err[j] = 0.0;
  }
  const std::size_t stride = g[0].stride;
  for (int i = g[0].n - 1; i >= 0; --i) {
    const std::size_t at = static_cast<std::size_t>(i) * stride;
    for (int j = 0; j < L; ++j)
      low += chainrow(g[j].c[i], g[j].diag + at, g[j].gain + i, i == 0, w[j], err[j]);
  }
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
