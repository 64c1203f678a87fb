// Conversions between LD statistics and the least-squares point form.
#include <cmath>

#include <vector>

#include "../core/error.h"
#include "dydr.h"
#include "ldalgebra.h"

namespace dyad {

namespace {

// Both indices are widened before the multiplication, so the offset of an element in a large
// matrix does not overflow int.
std::size_t at(int i, int j, int n) {
  return static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * static_cast<std::size_t>(n);
}

Matrix square(int n) { return Matrix(static_cast<std::size_t>(n), static_cast<std::size_t>(n)); }

}  // namespace

// With outputs first, L splits into L_y, L_psiy below it and L_psi at the lower right, and each
// result comes from one of these blocks. For ny = 1, dfm = 10, D = (3, 4) and L(1, 0) = 0.5: Eth =
// 0.5, cove = 3/10 = 0.3 and Cth = 1/4.
PointStats ldtopoint(MatView LD, double dfm, int ny) {
  const double* ld = LD.data;
  if (!LD.square() || LD.rows > 0x7fffffff) fail(NOTSQUARE);
  int n = static_cast<int>(LD.rows);
  if (ny < 0 || ny > n) fail("the number of outputs must lie between 0 and the size of LD");
  int nreg = n - ny;

  // L_psi' (unit upper-triangular) and its inverse L_psi^-T.
  std::vector<double> B(static_cast<std::size_t>(nreg) * static_cast<std::size_t>(nreg));
  for (int c = 0; c < nreg; ++c) {
    B[at(c, c, nreg)] = 1.0;
    for (int r = c + 1; r < nreg; ++r) B[at(c, r, nreg)] = ld[at(ny + r, ny + c, n)];
  }
  // The vector starts at zero, which triuinvraw requires and the product for Eth relies on, since
  // its sum also runs over entries below the diagonal of Bi.
  std::vector<double> Bi(B.size());
  triuinvraw(B.data(), Bi.data(), nreg);

  // Eth = L_psiy' * L_psi^-T.
  PointStats p;
  p.Eth = Matrix(static_cast<std::size_t>(ny), static_cast<std::size_t>(nreg));
  double* eth = p.Eth.ptr();
  for (int j = 0; j < nreg; ++j)
    for (int i = 0; i < ny; ++i) {
      double s = 0.0;
      for (int k = 0; k < nreg; ++k) s += ld[at(ny + k, i, n)] * Bi[at(k, j, nreg)];
      eth[at(i, j, ny)] = s;
    }

  p.cove = square(ny);
  double* cove = p.cove.ptr();
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < ny; ++i) cove[at(i, j, ny)] = ld[at(i, j, n)];
  for (int i = 0; i < ny; ++i) cove[at(i, i, ny)] /= dfm;

  // The regressor block is copied out because ldreciprocalraw takes arrays whose stride equals
  // their size, here nreg and not n.
  std::vector<double> psi(B.size());
  for (int j = 0; j < nreg; ++j)
    for (int i = 0; i < nreg; ++i) psi[at(i, j, nreg)] = ld[at(ny + i, ny + j, n)];
  std::vector<double> work(2 * B.size() + static_cast<std::size_t>(nreg));
  p.Cth = square(nreg);
  warnindefinite(ldreciprocalraw(psi.data(), p.Cth.ptr(), nreg, work.data()));
  return p;
}

Matrix pointtold(MatView Eth, MatView Cth, MatView cove, double dfm) {
  const double* eth = Eth.data;
  const double* cth = Cth.data;
  const double* cv = cove.data;
  if (!cove.square() || cove.rows > 0x7fffffff) fail("cove must be a square matrix");

  // Handled ahead of the other shape checks, so Cth is not looked at in this case.
  if (Eth.empty()) {
    // No regressors: the output block alone, its D_y scaled back by dfm.
    int ny = static_cast<int>(cove.rows);
    Matrix R = square(ny);
    double* r = R.ptr();
    for (std::size_t e = 0; e < cove.size(); ++e) r[e] = cv[e];
    for (int i = 0; i < ny; ++i) r[at(i, i, ny)] *= dfm;
    return R;
  }

  if (Eth.rows > 0x7fffffff || Eth.cols > 0x7fffffff) fail("Eth is too large");
  int ny = static_cast<int>(Eth.rows), nreg = static_cast<int>(Eth.cols), n = ny + nreg;
  if (cove.rows != Eth.rows) fail("cove must be square with one row per row of Eth");
  if (Cth.rows != Eth.cols || Cth.cols != Eth.cols)
    fail("Cth must be square with one row per column of Eth");

  // The block above the diagonal, output rows by regressor columns, is never written and keeps the
  // zeros of the new matrix.
  Matrix R = square(n);
  double* r = R.ptr();
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < ny; ++i) r[at(i, j, n)] = cv[at(i, j, ny)];
  for (int i = 0; i < ny; ++i) r[at(i, i, n)] *= dfm;

  // V_psipsi = Cth^-1: the columns of Lc^-1 weighted by 1/Dc_i.
  std::size_t nn = static_cast<std::size_t>(nreg) * static_cast<std::size_t>(nreg);
  std::vector<double> Lt(nn);
  for (int j = 0; j < nreg; ++j) {
    Lt[at(j, j, nreg)] = 1.0;
    for (int i = j + 1; i < nreg; ++i) Lt[at(j, i, nreg)] = cth[at(i, j, nreg)];
  }
  std::vector<double> W(nn);
  triuinvraw(Lt.data(), W.data(), nreg);
  for (int i = 0; i < nreg; ++i) {
    double d = cth[at(i, i, nreg)];
    // This weight is stored directly, without the rounding through 1 that ldreciprocalraw applies.
    // A Dc_i of 0.25 gives 4; one at or below TINY gives 0, so that direction adds nothing to
    // V_psipsi.
    W[at(i, i, nreg)] = d > TINY ? 1.0 / d : 0.0;
  }
  std::vector<double> P(nn), row(static_cast<std::size_t>(nreg));
  warnindefinite(ldrefactorraw(W.data(), P.data(), nreg, row.data()));
  // Must come before the diagonal of P is overwritten with ones below: here it still holds the D_i
  // of the regressors, which belong in R.
  for (int j = 0; j < nreg; ++j)
    for (int i = 0; i < nreg; ++i) r[at(ny + i, ny + j, n)] = P[at(i, j, nreg)];

  // L_psiy = L_psi * Eth'.
  for (int i = 0; i < nreg; ++i) P[at(i, i, nreg)] = 1.0;
  for (int c = 0; c < ny; ++c)
    for (int i = 0; i < nreg; ++i) {
      double s = 0.0;
      // The sum takes full rows of P, so it counts on zeros above the diagonal. With one
      // regressor, Eth = 0.5 gives L_psiy = 1*0.5, the entry ldtopoint started from in its
      // example.
      for (int k = 0; k < nreg; ++k) s += P[at(i, k, nreg)] * eth[at(c, k, ny)];
      r[at(ny + i, c, n)] = s;
    }
  return R;
}

}  // namespace dyad
