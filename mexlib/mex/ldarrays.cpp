/*
 * Lets the LD kernels run on host arrays. An operand is viewed in place through matview or
 * matspan, the kernel works on that view, and a Matrix result is copied into a new host array by
 * toarray. Functions taking a non-const array write into the caller's own numbers, so an array
 * shared with other holders changes for them too. The Split overloads first compute the packed LD
 * result and then take it apart into L and D.
 */
#include "ldarrays.h"

#include <cstring>

#include "../core/limits.h"
#include "../ld/dydr.h"

namespace dyad {

namespace {

const char* const NOTREAL = "matrix operands must be real double matrices";

LDPair pairof(const LDFactors& f) { return LDPair{toarray(f.L), toarray(f.D)}; }

}  // namespace

// The view borrows the array's data without copying, so it must not be used after the array is
// destroyed or its data are replaced.
MatView matview(const mxArray* a, const char* message) {
  const double* p = doubles(a, message);
  return MatView{p, rows(a), cols(a)};
}

MatSpan matspan(mxArray* a, const char* message) {
  double* p = mutabledoubles(a, message);
  return MatSpan{p, rows(a), cols(a)};
}

ArrayPtr toarray(const Matrix& m) {
  ArrayPtr a = newmatrix(m.rows, m.cols);
  // A 0 x 3 matrix still gives a 0 x 3 array; only the copy is skipped.
  if (m.rows && m.cols) std::memcpy(mxGetPr(a.get()), m.v.data(), m.rows * m.cols * sizeof(double));
  return a;
}

double ldupdtarr(mxArray* LD, const mxArray* d, double w) {
  const char* bad = "ldupdtarr: LD must be a square real matrix and d a real vector of its size";
  double* ld = mutabledoubles(LD, bad);
  const double* dv = doubles(d, bad);
  std::size_t n = rows(LD);
  // The upper bound on n protects the cast to int below. d may be longer than n, in which case
  // only its first n values take part.
  if (cols(LD) != n || numel(d) < n || n > 0x7fffffff) fail(bad);
  // The kernel is handed a writable vector, so it gets a copy and the caller's d cannot change.
  Scratch<double> copy(n);
  for (std::size_t i = 0; i < n; ++i) copy[i] = dv[i];
  return ldupdtvec(ld, copy.data(), w, static_cast<int>(n));
}

LDPair ldsplit(const mxArray* LD) { return pairof(ldsplit(matview(LD, NOTSQUARE))); }

ArrayPtr ldrefactor(const mxArray* A) { return toarray(ldrefactor(matview(A, NOTSQUARE))); }

LDPair ldrefactor(const mxArray* A, Split) {
  // The Matrix returned by the inner call lives until the end of the full expression, so its view
  // stays valid while ldsplit reads it. Storing that view in a variable first would leave it
  // dangling. The other Split overloads rely on the same rule.
  return pairof(ldsplit(ldrefactor(matview(A, NOTSQUARE)).view()));
}

ArrayPtr ldreciprocal(const mxArray* LD) { return toarray(ldreciprocal(matview(LD, NOTSQUARE))); }

LDPair ldreciprocal(const mxArray* LD, Split) {
  return pairof(ldsplit(ldreciprocal(matview(LD, NOTSQUARE)).view()));
}

ArrayPtr triuinv(const mxArray* A) { return toarray(triuinv(matview(A, NOTREAL))); }

void sqtransp(mxArray* A) { sqtransp(matspan(A, NOTREAL)); }

void mattransp(mxArray* A) {
  MatSpan t = mattransp(matspan(A, NOTREAL));
  // The kernel rearranges the numbers within the same block, and the array header must follow: a 2
  // x 3 array holds the same six values as 3 x 2, but would be read in the wrong shape if its
  // sizes stayed as they were.
  mxSetM(A, static_cast<mwSize>(t.rows));
  mxSetN(A, static_cast<mwSize>(t.cols));
}

ArrayPtr matmult(const mxArray* A, const mxArray* B) {
  return toarray(matmult(matview(A, NOTREAL), matview(B, NOTREAL)));
}

ArrayPtr matmultneg(const mxArray* A, const mxArray* B) {
  return toarray(matmultneg(matview(A, NOTREAL), matview(B, NOTREAL)));
}

void matscale(mxArray* A, double x) {
  double* a = mutabledoubles(A, NOTREAL);
  // Scaling does not depend on shape, so the array is passed as one column of all its elements: 2
  // x 3 goes in as 6 x 1.
  matscale(MatSpan{a, numel(A), 1}, x);
}

ArrayPtr matsub(const mxArray* A, int r1, int r2, int c1, int c2) {
  return toarray(matsub(matview(A, NOTREAL), r1, r2, c1, c2));
}

ArrayPtr mathcat(const mxArray* A, const mxArray* B) {
  return toarray(mathcat(matview(A, NOTREAL), matview(B, NOTREAL)));
}

int matempty(const mxArray* A) { return rows(A) == 0 || cols(A) == 0 ? 1 : 0; }

PointForm ldtopoint(const mxArray* LD, double dfm, int ny) {
  PointStats p = ldtopoint(matview(LD, NOTSQUARE), dfm, ny);
  return PointForm{toarray(p.Eth), toarray(p.Cth), toarray(p.cove)};
}

ArrayPtr pointtold(const mxArray* Eth, const mxArray* Cth, const mxArray* cove, double dfm) {
  MatView e = matview(Eth, "Eth must be a real matrix");
  MatView c = matview(Cth, "Cth must be a real matrix");
  MatView v = matview(cove, "cove must be a real matrix");
  return toarray(pointtold(e, c, v, dfm));
}

LDPair pointtold(const mxArray* Eth, const mxArray* Cth, const mxArray* cove, double dfm, Split) {
  MatView e = matview(Eth, "Eth must be a real matrix");
  MatView c = matview(Cth, "Cth must be a real matrix");
  MatView v = matview(cove, "cove must be a real matrix");
  return pairof(ldsplit(pointtold(e, c, v, dfm).view()));
}

void ldtofront(mxArray* LD, int k) {
  MatSpan s = matspan(LD, NOTSQUARE);
  // The kernel receives a bare pointer and one size, so squareness has to be settled here.
  if (s.rows != s.cols) fail(NOTSQUARE);
  // A size equal to MAXPSI is already refused, whereas factorview accepts it.
  if (s.rows >= MAXPSI) fail("trireshape(298): MAXPSI exceeded, see mexlib\n");
  ldtofront(s.data, static_cast<int>(s.rows), k);
}

ArrayPtr ldreshape(const mxArray* LD, const mxArray* strs, const mxArray* strt) {
  const char* badstr = "a structure must be a real matrix of two rows";
  MatView ld = matview(LD, NOTSQUARE);
  if (!ld.square()) fail(NOTSQUARE);
  MatView s = matview(strs, badstr);
  // An empty source structure passes whatever its row count, so 0 x 0 is as good as 2 x 0.
  if (!s.empty() && s.rows != 2) fail(badstr);
  MatView t = matview(strt, badstr);
  return toarray(ldreshape(ld, s, t));
}

ArrayPtr ldexpand(const mxArray* LD) {
  return toarray(ldexpand(matview(LD, "LD must be a real matrix")));
}

}  // namespace dyad
