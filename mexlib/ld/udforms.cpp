// UD factors of weighted rows, and the expansion of an LD factor.
#include "../core/error.h"
#include "dydr.h"
#include "ldalgebra.h"
#include "ldkernels.h"

namespace dyad {

// Works column by column: dydrstep combines row j of E, weighted by W(j,j), with row i of U and
// D(i,i), all stepping by m.
void udbuild(double* E, double* W, double* U, double* D, int ncol, int m) {
  int top = m < ncol ? m : ncol;
  std::size_t sm = static_cast<std::size_t>(m);
  // U is m x ncol: rows past its columns have no diagonal place.
  for (int i = 0; i < top; ++i) U[static_cast<std::size_t>(i) * (sm + 1)] = 1.0;
  double k;
  int low = 0;
  for (int i = 0; i < top; ++i)
    for (int j = m - 1; j >= 0; --j) {
      double* xp = E + static_cast<std::size_t>(j) + static_cast<std::size_t>(i) * sm;
      // A zero entry has nothing to eliminate, so its step is skipped.
      if (*xp != 0.0)
        low += dydrstep(E + j, U + i, W + static_cast<std::size_t>(j) * (sm + 1),
                        D + static_cast<std::size_t>(i) * (sm + 1), xp, i + 1, ncol, &k, m, m);
    }
  warnindefinite(low);
}

// Forms V = L'*D*L, with D on the diagonal of ld: D = (2, 3) and L(1,0) = 0.5 give V(0,0) = 2 +
// 0.25*3 = 2.75, V(0,1) = 1.5.
void ldexpandraw(const double* ld, double* V, int n) {
  std::size_t sn = static_cast<std::size_t>(n);
  auto L = [&](int k, int i) { return k == i ? 1.0 : ld[static_cast<std::size_t>(k) + i * sn]; };
  for (int j = 0; j < n; ++j)
    for (int i = 0; i <= j; ++i) {
      double s = 0.0;
      // L(k, j) is zero for k < j, so the sum starts at j.
      for (int k = j; k < n; ++k) s += L(k, i) * L(k, j) * ld[static_cast<std::size_t>(k) * (sn + 1)];
      V[static_cast<std::size_t>(i) + j * sn] = s;
      V[static_cast<std::size_t>(j) + i * sn] = s;
    }
}

Matrix ldexpand(MatView LD) {
  // The order must fit the int passed below; 0 x 0 passes and gives an empty result.
  if (!LD.square() || LD.rows > 0x7fffffff) fail("matice neni ctvercova");
  Matrix V(LD.rows, LD.rows);
  ldexpandraw(LD.data, V.ptr(), static_cast<int>(LD.rows));
  return V;
}

}  // namespace dyad
