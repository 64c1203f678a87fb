// LD inversion, re-factorisation and the small dense matrix operations the
// conversions share.
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "../core/error.h"
#include "dydr.h"
#include "ldalgebra.h"
#include "ldkernels.h"

namespace dyad {

// The extern declaration in ldalgebra.h gives this constant external linkage. Without it a const
// at namespace scope would be local to this file, and the other sources that use the message would
// not link.
const char* const NOTSQUARE = "LD must be a square real matrix";

namespace {

// The size of a square matrix, or `message`.
int squaresize(MatView a, const char* message) {
  // Sizes go on as int to the raw kernels, so a row count above the largest 32-bit int is refused
  // here, before the cast could change it.
  if (!a.square() || a.rows > 0x7fffffff) fail(message);
  return static_cast<int>(a.rows);
}

Matrix squarematrix(int n) {
  return Matrix(static_cast<std::size_t>(n), static_cast<std::size_t>(n));
}

LDFactors splitof(const double* ld, int n) {
  LDFactors p{squarematrix(n), squarematrix(n)};
  ldsplitraw(ld, p.L.ptr(), p.D.ptr(), n);
  return p;
}

// Shared body of matmult and matmultneg, which differ in the sign and in the message for
// mismatched sizes. When A has no columns and B no rows the inner sum is empty and the result is
// an m x n matrix of zeros.
Matrix multiply(MatView A, MatView B, double sign, const char* message) {
  std::size_t m = A.rows, k = A.cols, n = B.cols;
  if (B.rows != k) fail(message);
  Matrix C(m, n);
  for (std::size_t j = 0; j < n; ++j)
    for (std::size_t i = 0; i < m; ++i) {
      double s = 0.0;
      for (std::size_t p = 0; p < k; ++p) s += A.data[i + p * m] * B.data[p + j * k];
      C.v[i + j * m] = sign * s;
    }
  return C;
}

}  // namespace

// ------------------------------------------------------------ raw kernels

void ldsplitraw(const double* ld, double* L, double* D, int n) {
  std::size_t nn = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
  // The whole square is copied, so entries above the diagonal reach L too. In D just the diagonal
  // is written: the zeros elsewhere must come from the caller, as splitof provides with a fresh
  // Matrix.
  if (nn) std::memcpy(L, ld, nn * sizeof(double));
  for (int i = 0; i < n; ++i) {
    std::size_t d = static_cast<std::size_t>(i) * static_cast<std::size_t>(n + 1);
    D[d] = ld[d];
    L[d] = 1.0;
  }
}

// Builds R by adding the rows of A one at a time to a factor that starts at zero. R is cleared
// before A is read, so the two must not share storage.
int ldrefactorraw(const double* A, double* R, int n, double* row) {
  std::size_t nn = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
  for (std::size_t e = 0; e < nn; ++e) R[e] = 0.0;
  int low = 0;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) row[j] = A[i + static_cast<std::size_t>(j) * n];
    // The diagonal entry is the weight and stands where the vector has its implied 1. Row 0 of a 2
    // x 2 A holding 2 and 3 thus adds 2*(1,3)'*(1,3). The scratch row is loaded afresh in each
    // pass because updatevec takes it as a writable array.
    double w = row[i];
    row[i] = 1.0;
    int l;
    updatevec(R, row, w, n, &l);
    low += l;
  }
  return low;
}

void triuinvraw(const double* A, double* R, int n) {
  if (n == 0) fail("inversion of empty matrix");
  auto a = [&](int i, int j) { return A[i + static_cast<std::size_t>(j) * n]; };
  auto r = [&](int i, int j) -> double& { return R[i + static_cast<std::size_t>(j) * n]; };
  if (n == 1) {
    R[0] = 1.0 / A[0];
    return;
  }
  // A reciprocal set to 0 here also clears the rest of its row in R, since each r(i, j) below is
  // multiplied by r(i, i).
  for (int i = 0; i < n; ++i) r(i, i) = std::fabs(a(i, i)) < TINY ? 0.0 : 1.0 / a(i, i);
  // Works outward one superdiagonal at a time: r(i, j) needs r(m, j) for m > i, which lie on
  // diagonals already done. For A = [2 1; 0 4] the diagonal gives 0.5 and 0.25, then r(0, 1) =
  // -0.5*(1*0.25) = -0.125.
  for (int k = 1; k < n; ++k)
    for (int i = 0; i + k < n; ++i) {
      int j = i + k;
      double s = 0.0;
      for (int m = i + 1; m <= j; ++m) s += a(i, m) * r(m, j);
      r(i, j) = -r(i, i) * s;
    }
}

// From V = L'DL follows V^-1 = sum of (1/D_i)*c_i*c_i', with c_i column i of L^-1. Those columns
// are the rows of (L^-1)', so W with 1/D_i on its diagonal is the generalised pair ldrefactorraw
// expects. For D = (2, 4) and L(1, 0) = 0.5, the rows of W are (0.5, -0.5) and (0, 0.25), which
// gives V^-1 = [0.5 -0.25; -0.25 0.375].
int ldreciprocalraw(const double* ld, double* R, int n, double* work) {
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
  // triuinvraw writes just the upper triangle, while ldrefactorraw reads every entry off the
  // diagonal, so the lower part must be zero beforehand.
  for (std::size_t e = 0; e < nn; ++e) W[e] = 0.0;
  triuinvraw(Lt, W, n);
  for (int i = 0; i < n; ++i) {
    double d = ld[i + static_cast<std::size_t>(i) * n];
    // The test is on d itself, not on its magnitude, so a negative or NaN D_i also gets weight 0.
    double dinv = d >= TINY ? 1.0 / d : 0.0;
    // (1/D_i + 1) - 1, the diagonal of W being 1: a reciprocal far below
    // the unit (D_i of about 1e17 and more) is lost here, as designed.
    volatile double sum = dinv + W[i + static_cast<std::size_t>(i) * n];
    W[i + static_cast<std::size_t>(i) * n] = sum - 1.0;
  }
  return ldrefactorraw(W, R, n, row);
}

// ------------------------------------------------------------ checked forms

LDFactors ldsplit(MatView LD) { return splitof(LD.data, squaresize(LD, NOTSQUARE)); }

Matrix ldrefactor(MatView A) {
  int n = squaresize(A, NOTSQUARE);
  Matrix R = squarematrix(n);
  std::vector<double> row(static_cast<std::size_t>(n));
  warnindefinite(ldrefactorraw(A.data, R.ptr(), n, row.data()));
  return R;
}

Matrix ldreciprocal(MatView LD) {
  int n = squaresize(LD, NOTSQUARE);
  if (n == 0) fail("inversion of empty matrix");
  std::size_t nn = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
  std::vector<double> work(2 * nn + static_cast<std::size_t>(n));
  Matrix R = squarematrix(n);
  warnindefinite(ldreciprocalraw(LD.data, R.ptr(), n, work.data()));
  return R;
}

Matrix triuinv(MatView A) {
  // Tested before the shape, so a 0 x 3 matrix is reported as empty, while a 3 x 0 one is reported
  // as non-square.
  if (A.rows == 0) fail("inversion of empty matrix");
  int n = squaresize(A, "inversion of a non-square matrix");
  Matrix R = squarematrix(n);
  triuinvraw(A.data, R.ptr(), n);
  return R;
}

void sqtransp(MatSpan A) {
  std::size_t n = A.rows;
  if (A.cols != n)
    fail("Pokus o nasobeni transpozici nectvercove matice metodou pro ctvercove meatice");
  // Starting at i = j + 1 visits each pair once; a full double loop would swap every pair back.
  for (std::size_t j = 0; j < n; ++j)
    for (std::size_t i = j + 1; i < n; ++i) std::swap(A.data[i + j * n], A.data[j + i * n]);
}

MatSpan mattransp(MatSpan A) {
  std::size_t m = A.rows, n = A.cols;
  if (m == n) {
    sqtransp(A);
    return A;
  }
  // The storage is rewritten from a copy, as the new order would overwrite values still to be
  // read. A 2 x 3 matrix stored as 1 2 3 4 5 6 becomes 1 3 5 2 4 6. The caller's own A keeps the
  // old shape, so work must go on with the returned view.
  std::vector<double> copy(A.data, A.data + m * n);
  for (std::size_t i = 0; i < m; ++i)
    for (std::size_t j = 0; j < n; ++j) A.data[j + i * n] = copy[i + j * m];
  return MatSpan{A.data, n, m};
}

Matrix matmult(MatView A, MatView B) {
  return multiply(A, B, 1.0, "Pokus o nasobeni matis se spatnymi rozmery");
}

Matrix matmultneg(MatView A, MatView B) {
  return multiply(A, B, -1.0, "Pokus o nasobeni matic se spatnymi rozmery");
}

void matscale(MatSpan A, double x) {
  std::size_t n = A.size();
  for (std::size_t e = 0; e < n; ++e) A.data[e] *= x;
}

Matrix matsub(MatView A, int r1, int r2, int c1, int c2) {
  long m = static_cast<long>(A.rows), n = static_cast<long>(A.cols);
  // An empty range may start just past the end: with 4 rows, r1 = 5 and r2 = 4 passes and gives no
  // rows.
  bool rowsok = r1 >= 1 && r2 >= r1 - 1 && r2 <= m;
  bool colsok = c1 >= 1 && c2 >= c1 - 1 && c2 <= n;
  if (!rowsok || !colsok) fail("submatrix outside the matrix");
  std::size_t sm = static_cast<std::size_t>(r2 - r1 + 1), sn = static_cast<std::size_t>(c2 - c1 + 1);
  Matrix S(sm, sn);
  for (std::size_t j = 0; j < sn; ++j)
    for (std::size_t i = 0; i < sm; ++i)
      S.v[i + j * sm] = A(static_cast<std::size_t>(r1 - 1) + i, static_cast<std::size_t>(c1 - 1) + j);
  return S;
}

Matrix mathcat(MatView A, MatView B) {
  bool ea = A.empty(), eb = B.empty();
  if (ea && eb) return Matrix(0, 0);
  // With one operand empty the row counts are not compared, so a 0 x 0 matrix can start a chain of
  // concatenations.
  const MatView* only = ea ? &B : eb ? &A : nullptr;
  if (only) {
    Matrix C(only->rows, only->cols);
    if (only->size()) std::memcpy(C.ptr(), only->data, only->size() * sizeof(double));
    return C;
  }
  std::size_t m = A.rows;
  if (B.rows != m) fail("concatenated matrices must have the same number of rows");
  Matrix C(m, A.cols + B.cols);
  // Columns are contiguous, so B's block simply follows A's.
  std::memcpy(C.ptr(), A.data, A.size() * sizeof(double));
  std::memcpy(C.ptr() + A.size(), B.data, B.size() * sizeof(double));
  return C;
}

}  // namespace dyad
