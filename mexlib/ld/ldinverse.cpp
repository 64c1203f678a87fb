// LD inversion, re-factorisation and the small dense matrix operations the
// conversions share.
#include <cmath>
#include <cstring>
#include <utility>

#include "../core/limits.h"
#include "../mex/boundary.h"
#include "dydr.h"
#include "ldalgebra.h"
#include "ldkernels.h"

namespace dyad {

namespace {

const char* const NOTSQUARE = "LD must be a square real matrix";
const char* const NOTREAL = "matrix operands must be real double matrices";

// Square real array: its data and size, or the message.
const double* square(const mxArray* a, const char* message, int* n) {
  const double* p = doubles(a, message);
  if (rows(a) != cols(a) || rows(a) > 0x7fffffff) fail(message);
  *n = static_cast<int>(rows(a));
  return p;
}

ArrayPtr squarematrix(int n) {
  return newmatrix(static_cast<std::size_t>(n), static_cast<std::size_t>(n));
}

LDPair splitof(const double* ld, int n) {
  LDPair p{squarematrix(n), squarematrix(n)};
  ldsplitraw(ld, mxGetPr(p.L.get()), mxGetPr(p.D.get()), n);
  return p;
}

ArrayPtr multiply(const mxArray* A, const mxArray* B, double sign, const char* message) {
  const double* a = doubles(A, NOTREAL);
  const double* b = doubles(B, NOTREAL);
  std::size_t m = rows(A), k = cols(A), n = cols(B);
  if (rows(B) != k) fail(message);
  ArrayPtr C = newmatrix(m, n);
  double* c = mxGetPr(C.get());
  for (std::size_t j = 0; j < n; ++j)
    for (std::size_t i = 0; i < m; ++i) {
      double s = 0.0;
      for (std::size_t p = 0; p < k; ++p) s += a[i + p * m] * b[p + j * k];
      c[i + j * m] = sign * s;
    }
  return C;
}

}  // namespace

// ------------------------------------------------------------ raw kernels

void ldsplitraw(const double* ld, double* L, double* D, int n) {
  std::size_t nn = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
  if (nn) std::memcpy(L, ld, nn * sizeof(double));
  for (int i = 0; i < n; ++i) {
    std::size_t d = static_cast<std::size_t>(i) * static_cast<std::size_t>(n + 1);
    D[d] = ld[d];
    L[d] = 1.0;
  }
}

void ldrefactorraw(const double* A, double* R, int n, double* row) {
  std::size_t nn = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
  for (std::size_t e = 0; e < nn; ++e) R[e] = 0.0;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) row[j] = A[i + static_cast<std::size_t>(j) * n];
    double w = row[i];
    row[i] = 1.0;
    ldupdtvec(R, row, w, n);
  }
}

void triuinvraw(const double* A, double* R, int n) {
  if (n == 0) fail("inversion of empty matrix");
  auto a = [&](int i, int j) { return A[i + static_cast<std::size_t>(j) * n]; };
  auto r = [&](int i, int j) -> double& { return R[i + static_cast<std::size_t>(j) * n]; };
  if (n == 1) {
    R[0] = 1.0 / A[0];
    return;
  }
  for (int i = 0; i < n; ++i) r(i, i) = std::fabs(a(i, i)) < TINY ? 0.0 : 1.0 / a(i, i);
  for (int k = 1; k < n; ++k)
    for (int i = 0; i + k < n; ++i) {
      int j = i + k;
      double s = 0.0;
      for (int m = i + 1; m <= j; ++m) s += a(i, m) * r(m, j);
      r(i, j) = -r(i, i) * s;
    }
}

void ldreciprocalraw(const double* ld, double* R, int n, double* work) {
  if (n == 0) fail("inversion of empty matrix");
  std::size_t nn = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
  double* Lt = work;       // L' (unit upper-triangular)
  double* W = work + nn;   // (L^-1)' with the reciprocal weights on its diagonal
  double* row = W + nn;    // n doubles for the re-factorisation
  for (std::size_t e = 0; e < nn; ++e) Lt[e] = 0.0;
  for (int j = 0; j < n; ++j) {
    Lt[j + static_cast<std::size_t>(j) * n] = 1.0;
    for (int i = j + 1; i < n; ++i)
      Lt[j + static_cast<std::size_t>(i) * n] = ld[i + static_cast<std::size_t>(j) * n];
  }
  for (std::size_t e = 0; e < nn; ++e) W[e] = 0.0;
  triuinvraw(Lt, W, n);
  for (int i = 0; i < n; ++i) {
    double d = ld[i + static_cast<std::size_t>(i) * n];
    double dinv = d >= TINY ? 1.0 / d : 0.0;
    // (1/D_i + 1) - 1, the diagonal of W being 1: a reciprocal far below
    // the unit (D_i of about 1e17 and more) is lost here, as designed.
    volatile double sum = dinv + W[i + static_cast<std::size_t>(i) * n];
    W[i + static_cast<std::size_t>(i) * n] = sum - 1.0;
  }
  ldrefactorraw(W, R, n, row);
}

// ------------------------------------------------------------ host-array forms

LDPair ldsplit(const mxArray* LD) {
  int n;
  const double* ld = square(LD, NOTSQUARE, &n);
  return splitof(ld, n);
}

ArrayPtr ldrefactor(const mxArray* A) {
  int n;
  const double* a = square(A, NOTSQUARE, &n);
  ArrayPtr R = squarematrix(n);
  Scratch<double> row(static_cast<std::size_t>(n));
  ldrefactorraw(a, mxGetPr(R.get()), n, row.data());
  return R;
}

LDPair ldrefactor(const mxArray* A, Split) {
  ArrayPtr R = ldrefactor(A);
  return splitof(mxGetPr(R.get()), static_cast<int>(rows(R.get())));
}

ArrayPtr ldreciprocal(const mxArray* LD) {
  int n;
  const double* ld = square(LD, NOTSQUARE, &n);
  if (n == 0) fail("inversion of empty matrix");
  std::size_t nn = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
  Scratch<double> work(2 * nn + static_cast<std::size_t>(n));
  ArrayPtr R = squarematrix(n);
  ldreciprocalraw(ld, mxGetPr(R.get()), n, work.data());
  return R;
}

LDPair ldreciprocal(const mxArray* LD, Split) {
  ArrayPtr R = ldreciprocal(LD);
  return splitof(mxGetPr(R.get()), static_cast<int>(rows(R.get())));
}

ArrayPtr triuinv(const mxArray* A) {
  const double* a = doubles(A, NOTREAL);
  if (rows(A) == 0) fail("inversion of empty matrix");
  if (rows(A) != cols(A) || rows(A) > 0x7fffffff) fail("inversion of a non-square matrix");
  int n = static_cast<int>(rows(A));
  ArrayPtr R = squarematrix(n);
  triuinvraw(a, mxGetPr(R.get()), n);
  return R;
}

void sqtransp(mxArray* A) {
  double* a = mutabledoubles(A, NOTREAL);
  std::size_t n = rows(A);
  if (cols(A) != n)
    fail("Pokus o nasobeni transpozici nectvercove matice metodou pro ctvercove meatice");
  for (std::size_t j = 0; j < n; ++j)
    for (std::size_t i = j + 1; i < n; ++i) std::swap(a[i + j * n], a[j + i * n]);
}

void mattransp(mxArray* A) {
  double* a = mutabledoubles(A, NOTREAL);
  std::size_t m = rows(A), n = cols(A);
  if (m == n) {
    sqtransp(A);
    return;
  }
  std::size_t mn = m * n;
  Scratch<double> copy(mn);
  for (std::size_t e = 0; e < mn; ++e) copy[e] = a[e];
  for (std::size_t i = 0; i < m; ++i)
    for (std::size_t j = 0; j < n; ++j) a[j + i * n] = copy[i + j * m];
  mxSetM(A, static_cast<mwSize>(n));
  mxSetN(A, static_cast<mwSize>(m));
}

ArrayPtr matmult(const mxArray* A, const mxArray* B) {
  return multiply(A, B, 1.0, "Pokus o nasobeni matis se spatnymi rozmery");
}

ArrayPtr matmultneg(const mxArray* A, const mxArray* B) {
  return multiply(A, B, -1.0, "Pokus o nasobeni matic se spatnymi rozmery");
}

void matscale(mxArray* A, double x) {
  double* a = mutabledoubles(A, NOTREAL);
  std::size_t n = numel(A);
  for (std::size_t e = 0; e < n; ++e) a[e] *= x;
}

ArrayPtr matsub(const mxArray* A, int r1, int r2, int c1, int c2) {
  const double* a = doubles(A, NOTREAL);
  long m = static_cast<long>(rows(A)), n = static_cast<long>(cols(A));
  bool rowsok = r1 >= 1 && r2 >= r1 - 1 && r2 <= m;
  bool colsok = c1 >= 1 && c2 >= c1 - 1 && c2 <= n;
  if (!rowsok || !colsok) fail("submatrix outside the matrix");
  std::size_t sm = static_cast<std::size_t>(r2 - r1 + 1), sn = static_cast<std::size_t>(c2 - c1 + 1);
  ArrayPtr S = newmatrix(sm, sn);
  double* s = mxGetPr(S.get());
  for (std::size_t j = 0; j < sn; ++j)
    for (std::size_t i = 0; i < sm; ++i)
      s[i + j * sm] = a[(static_cast<std::size_t>(r1 - 1) + i) +
                        (static_cast<std::size_t>(c1 - 1) + j) * static_cast<std::size_t>(m)];
  return S;
}

ArrayPtr mathcat(const mxArray* A, const mxArray* B) {
  const double* a = doubles(A, NOTREAL);
  const double* b = doubles(B, NOTREAL);
  bool ea = matempty(A) != 0, eb = matempty(B) != 0;
  if (ea && eb) return newmatrix(0, 0);
  if (ea) return deepcopy(B);
  if (eb) return deepcopy(A);
  std::size_t m = rows(A);
  if (rows(B) != m) fail("concatenated matrices must have the same number of rows");
  std::size_t na = numel(A), nb = numel(B);
  ArrayPtr C = newmatrix(m, cols(A) + cols(B));
  double* c = mxGetPr(C.get());
  std::memcpy(c, a, na * sizeof(double));
  std::memcpy(c + na, b, nb * sizeof(double));
  return C;
}

int matempty(const mxArray* A) { return rows(A) == 0 || cols(A) == 0 ? 1 : 0; }

}  // namespace dyad
