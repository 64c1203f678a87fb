// Conversions between LD statistics and the least-squares point form.
#include <cmath>

#include "../core/limits.h"
#include "../mex/boundary.h"
#include "dydr.h"
#include "ldalgebra.h"

namespace dyad {

namespace {

std::size_t at(int i, int j, int n) {
  return static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * static_cast<std::size_t>(n);
}

ArrayPtr square(int n) { return newmatrix(static_cast<std::size_t>(n), static_cast<std::size_t>(n)); }

}  // namespace

PointForm ldtopoint(const mxArray* LD, double dfm, int ny) {
  const char* bad = "LD must be a square real matrix";
  const double* ld = doubles(LD, bad);
  if (rows(LD) != cols(LD) || rows(LD) > 0x7fffffff) fail(bad);
  int n = static_cast<int>(rows(LD));
  if (ny < 0 || ny > n) fail("the number of outputs must lie between 0 and the size of LD");
  int nreg = n - ny;

  // L_psi' (unit upper-triangular) and its inverse L_psi^-T.
  Scratch<double> B(static_cast<std::size_t>(nreg) * static_cast<std::size_t>(nreg));
  for (int c = 0; c < nreg; ++c) {
    B[at(c, c, nreg)] = 1.0;
    for (int r = c + 1; r < nreg; ++r) B[at(c, r, nreg)] = ld[at(ny + r, ny + c, n)];
  }
  Scratch<double> Bi(B.size());
  triuinvraw(B.data(), Bi.data(), nreg);

  // Eth = L_psiy' * L_psi^-T.
  PointForm p;
  p.Eth = newmatrix(static_cast<std::size_t>(ny), static_cast<std::size_t>(nreg));
  double* eth = mxGetPr(p.Eth.get());
  for (int j = 0; j < nreg; ++j)
    for (int i = 0; i < ny; ++i) {
      double s = 0.0;
      for (int k = 0; k < nreg; ++k) s += ld[at(ny + k, i, n)] * Bi[at(k, j, nreg)];
      eth[at(i, j, ny)] = s;
    }

  p.cove = square(ny);
  double* cove = mxGetPr(p.cove.get());
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < ny; ++i) cove[at(i, j, ny)] = ld[at(i, j, n)];
  for (int i = 0; i < ny; ++i) cove[at(i, i, ny)] /= dfm;

  Scratch<double> psi(B.size());
  for (int j = 0; j < nreg; ++j)
    for (int i = 0; i < nreg; ++i) psi[at(i, j, nreg)] = ld[at(ny + i, ny + j, n)];
  Scratch<double> work(2 * B.size() + static_cast<std::size_t>(nreg));
  p.Cth = square(nreg);
  ldreciprocalraw(psi.data(), mxGetPr(p.Cth.get()), nreg, work.data());
  return p;
}

ArrayPtr pointtold(const mxArray* Eth, const mxArray* Cth, const mxArray* cove, double dfm) {
  const double* eth = doubles(Eth, "Eth must be a real matrix");
  const double* cth = doubles(Cth, "Cth must be a real matrix");
  const double* cv = doubles(cove, "cove must be a real matrix");
  if (rows(cove) != cols(cove) || rows(cove) > 0x7fffffff) fail("cove must be a square matrix");

  if (matempty(Eth)) {
    // No regressors: the output block alone, its D_y scaled back by dfm.
    int ny = static_cast<int>(rows(cove));
    ArrayPtr R = square(ny);
    double* r = mxGetPr(R.get());
    for (std::size_t e = 0; e < numel(cove); ++e) r[e] = cv[e];
    for (int i = 0; i < ny; ++i) r[at(i, i, ny)] *= dfm;
    return R;
  }

  if (rows(Eth) > 0x7fffffff || cols(Eth) > 0x7fffffff) fail("Eth is too large");
  int ny = static_cast<int>(rows(Eth)), nreg = static_cast<int>(cols(Eth)), n = ny + nreg;
  if (rows(cove) != rows(Eth)) fail("cove must be square with one row per row of Eth");
  if (rows(Cth) != cols(Eth) || cols(Cth) != cols(Eth))
    fail("Cth must be square with one row per column of Eth");

  ArrayPtr R = square(n);
  double* r = mxGetPr(R.get());
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < ny; ++i) r[at(i, j, n)] = cv[at(i, j, ny)];
  for (int i = 0; i < ny; ++i) r[at(i, i, n)] *= dfm;

  // V_psipsi = Cth^-1: the columns of Lc^-1 weighted by 1/Dc_i.
  std::size_t nn = static_cast<std::size_t>(nreg) * static_cast<std::size_t>(nreg);
  Scratch<double> Lt(nn);
  for (int j = 0; j < nreg; ++j) {
    Lt[at(j, j, nreg)] = 1.0;
    for (int i = j + 1; i < nreg; ++i) Lt[at(j, i, nreg)] = cth[at(i, j, nreg)];
  }
  Scratch<double> W(nn);
  triuinvraw(Lt.data(), W.data(), nreg);
  for (int i = 0; i < nreg; ++i) {
    double d = cth[at(i, i, nreg)];
    W[at(i, i, nreg)] = d > TINY ? 1.0 / d : 0.0;
  }
  Scratch<double> P(nn), row(static_cast<std::size_t>(nreg));
  ldrefactorraw(W.data(), P.data(), nreg, row.data());
  for (int j = 0; j < nreg; ++j)
    for (int i = 0; i < nreg; ++i) r[at(ny + i, ny + j, n)] = P[at(i, j, nreg)];

  // L_psiy = L_psi * Eth'.
  for (int i = 0; i < nreg; ++i) P[at(i, i, nreg)] = 1.0;
  for (int c = 0; c < ny; ++c)
    for (int i = 0; i < nreg; ++i) {
      double s = 0.0;
      for (int k = 0; k < nreg; ++k) s += P[at(i, k, nreg)] * eth[at(c, k, ny)];
      r[at(ny + i, c, n)] = s;
    }
  return R;
}

LDPair pointtold(const mxArray* Eth, const mxArray* Cth, const mxArray* cove, double dfm, Split) {
  ArrayPtr R = pointtold(Eth, Cth, cove, dfm);
  return ldsplit(R.get());
}

}  // namespace dyad
