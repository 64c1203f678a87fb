/*
 * Lets code that holds host arrays use the numeric LD and matrix routines, which work on plain
 * views of column-major data. A wrapper checks its operands, views their memory without copying,
 * and calls the routine of the same name, with overloading on view types picking the numeric
 * version. Results are copied into new host arrays, while routines taking a non-const array change
 * it in place. Overloads with a Split argument return L and D as separate matrices.
 */
#include "ldarrays.h"

#include "../core/limits.h"
#include "../ld/dydr.h"

namespace dyad {

namespace {

const char* const NOTREAL = "matrix operands must be real double matrices";

LDPair pairof(const LDFactors& f) { return LDPair{writematrix(f.L), writematrix(f.D)}; }

// The LD statistics of a point form.
Matrix pointstats(const mxArray* Eth, const mxArray* Cth, const mxArray* cove, double dfm) {
  // Both pointtold overloads pass through here, so they check the operands in the same order and
  // with the same messages.
  MatView e = matview(Eth, "Eth must be a real matrix");
  MatView c = matview(Cth, "Cth must be a real matrix");
  MatView v = matview(cove, "cove must be a real matrix");
  return pointtold(e, c, v, dfm);
}

}  // namespace

MatView matview(const mxArray* a, const char* message) {
  const double* p = doubles(a, message);
  // The view borrows the array's memory, so it must not be used after the array is destroyed or
  // its data replaced.
  return MatView{p, rows(a), cols(a)};
}

MatSpan matspan(mxArray* a, const char* message) {
  double* p = mutabledoubles(a, message);
  return MatSpan{p, rows(a), cols(a)};
}

double ldupdtarr(mxArray* LD, const mxArray* d, double w) {
  const char* bad = "ldupdtarr: LD must be a square real matrix and d a real vector of its size";
  double* ld = mutabledoubles(LD, bad);
  const double* dv = doubles(d, bad);
  std::size_t n = rows(LD);
  // d may be longer than n, in which case only its first n elements count. The upper bound on n
  // keeps the cast to int below from overflowing.
  if (cols(LD) != n || numel(d) < n || n > 0x7fffffff) fail(bad);
  // ldupdtvec receives a writable pointer, so it gets a scratch copy and the caller's d keeps its
  // values.
  Scratch<double> copy(n);
  for (std::size_t i = 0; i < n; ++i) copy[i] = dv[i];
  return ldupdtvec(ld, copy.data(), w, static_cast<int>(n));
}

LDPair ldsplit(const mxArray* LD) { return pairof(ldsplit(matview(LD, NOTSQUARE))); }

ArrayPtr ldrefactor(const mxArray* A) { return writematrix(ldrefactor(matview(A, NOTSQUARE))); }

LDPair ldrefactor(const mxArray* A, Split) {
  // The refactored matrix is a temporary that lives until the end of this expression, so its view
  // stays valid while ldsplit reads it.
  return pairof(ldsplit(ldrefactor(matview(A, NOTSQUARE)).view()));
}

ArrayPtr ldreciprocal(const mxArray* LD) { return writematrix(ldreciprocal(matview(LD, NOTSQUARE))); }

LDPair ldreciprocal(const mxArray* LD, Split) {
  return pairof(ldsplit(ldreciprocal(matview(LD, NOTSQUARE)).view()));
}

ArrayPtr triuinv(const mxArray* A) { return writematrix(triuinv(matview(A, NOTREAL))); }

void sqtransp(mxArray* A) { sqtransp(matspan(A, NOTREAL)); }

void mattransp(mxArray* A) {
  MatSpan t = mattransp(matspan(A, NOTREAL));
  // The transposition rearranges only the data; the host array must then be given the new shape. A
  // 2 x 3 array becomes 3 x 2, with the element count unchanged.
  mxSetM(A, static_cast<mwSize>(t.rows));
  mxSetN(A, static_cast<mwSize>(t.cols));
}

ArrayPtr matmult(const mxArray* A, const mxArray* B) {
  return writematrix(matmult(matview(A, NOTREAL), matview(B, NOTREAL)));
}

ArrayPtr matmultneg(const mxArray* A, const mxArray* B) {
  return writematrix(matmultneg(matview(A, NOTREAL), matview(B, NOTREAL)));
}

void matscale(mxArray* A, double x) {
  double* a = mutabledoubles(A, NOTREAL);
  // Scaling ignores shape, so the array is passed as one long column: a 3 x 4 matrix goes in as 12
  // x 1.
  matscale(MatSpan{a, numel(A), 1}, x);
}

ArrayPtr matsub(const mxArray* A, int r1, int r2, int c1, int c2) {
  return writematrix(matsub(matview(A, NOTREAL), r1, r2, c1, c2));
}

ArrayPtr mathcat(const mxArray* A, const mxArray* B) {
  return writematrix(mathcat(matview(A, NOTREAL), matview(B, NOTREAL)));
}

int matempty(const mxArray* A) { return rows(A) == 0 || cols(A) == 0 ? 1 : 0; }

PointForm ldtopoint(const mxArray* LD, double dfm, int ny) {
  PointStats p = ldtopoint(matview(LD, NOTSQUARE), dfm, ny);
  return PointForm{writematrix(p.Eth), writematrix(p.Cth), writematrix(p.cove)};
}

ArrayPtr pointtold(const mxArray* Eth, const mxArray* Cth, const mxArray* cove, double dfm) {
  return writematrix(pointstats(Eth, Cth, cove, dfm));
}

LDPair pointtold(const mxArray* Eth, const mxArray* Cth, const mxArray* cove, double dfm, Split) {
  return pairof(ldsplit(pointstats(Eth, Cth, cove, dfm).view()));
}

void ldtofront(mxArray* LD, int k) {
  MatSpan s = matspan(LD, NOTSQUARE);
  if (s.rows != s.cols) fail(NOTSQUARE);
  // The limit itself is refused, so the largest order accepted is MAXPSI - 1.
  if (s.rows >= MAXPSI) fail("trireshape(298): MAXPSI exceeded, see mexlib\n");
  ldtofront(s.data, static_cast<int>(s.rows), k);
}

ArrayPtr ldreshape(const mxArray* LD, const mxArray* strs, const mxArray* strt) {
  const char* badstr = "a structure must be a real matrix of two rows";
  MatView ld = matview(LD, NOTSQUARE);
  if (!ld.square()) fail(NOTSQUARE);
  MatView s = matview(strs, badstr);
  // An empty source structure passes whatever its row count, so a 0 x 0 array can stand for no
  // regressors.
  if (!s.empty() && s.rows != 2) fail(badstr);
  MatView t = matview(strt, badstr);
  return writematrix(ldreshape(ld, s, t));
}

ArrayPtr ldexpand(const mxArray* LD) {
  return writematrix(ldexpand(matview(LD, "LD must be a real matrix")));
}

}  // namespace dyad
