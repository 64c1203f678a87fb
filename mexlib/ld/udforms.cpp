// UD factors of weighted rows, and the expansion of an LD factor.
#include "../core/limits.h"
#include "../mex/boundary.h"
#include "dydr.h"
#include "ldalgebra.h"

namespace dyad {

void udbuild(double* E, double* W, double* U, double* D, int ncol, int m) {
  int top = m < ncol ? m : ncol;
  std::size_t sm = static_cast<std::size_t>(m);
  // U is m x ncol: rows past its columns have no diagonal place.
  for (int i = 0; i < top; ++i) U[static_cast<std::size_t>(i) * (sm + 1)] = 1.0;
  double k;
  for (int i = 0; i < top; ++i)
    for (int j = m - 1; j >= 0; --j) {
      double* xp = E + static_cast<std::size_t>(j) + static_cast<std::size_t>(i) * sm;
      if (*xp != 0.0)
        dydr(E + j, U + i, W + static_cast<std::size_t>(j) * (sm + 1),
             D + static_cast<std::size_t>(i) * (sm + 1), xp, i + 1, ncol, &k, m, m);
    }
}

void ldexpandraw(const double* ld, double* V, int n) {
  std::size_t sn = static_cast<std::size_t>(n);
  auto L = [&](int k, int i) { return k == i ? 1.0 : ld[static_cast<std::size_t>(k) + i * sn]; };
  for (int j = 0; j < n; ++j)
    for (int i = 0; i <= j; ++i) {
      double s = 0.0;
      for (int k = j; k < n; ++k) s += L(k, i) * L(k, j) * ld[static_cast<std::size_t>(k) * (sn + 1)];
      V[static_cast<std::size_t>(i) + j * sn] = s;
      V[static_cast<std::size_t>(j) + i * sn] = s;
    }
}

ArrayPtr ldexpand(const mxArray* LD) {
  const double* ld = doubles(LD, "LD must be a real matrix");
  if (rows(LD) != cols(LD) || rows(LD) > 0x7fffffff) fail("matice neni ctvercova");
  int n = static_cast<int>(rows(LD));
  ArrayPtr V = newmatrix(rows(LD), rows(LD));
  ldexpandraw(ld, mxGetPr(V.get()), n);
  return V;
}

}  // namespace dyad
