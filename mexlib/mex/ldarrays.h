// The LD algebra on host arrays: each function checks its arrays, calls the
// kernel of ld/ldalgebra.h (or ld/dydr.h) on their numbers and returns new
// host arrays the caller owns. The messages are those of the kernels, plus
// the class checks made here.
#ifndef DYAD_MEX_LDARRAYS_H
#define DYAD_MEX_LDARRAYS_H

#include "../ld/ldalgebra.h"
#include "../ld/matrix.h"
#include "boundary.h"
#include "recordreader.h"

namespace dyad {

// ------------------------------------------------------------ between arrays and matrices

// The numbers of a real double array as a view, or `message`.
MatView matview(const mxArray* a, const char* message);
MatSpan matspan(mxArray* a, const char* message);

// ------------------------------------------------------------ LD update

// ldupdtvec on host arrays: LD (n x n, n its row count) is changed in
// place, d (at least n values) is copied first and left unchanged.
double ldupdtarr(mxArray* LD, const mxArray* d, double w);

// ------------------------------------------------------------ inversion and dense operations

// The two factors of an LD array as host arrays (see LDFactors).
struct LDPair {
  ArrayPtr L;
  ArrayPtr D;
};
// Tag asking for the split form of a result.
struct Split {};
inline constexpr Split split{};

LDPair ldsplit(const mxArray* LD);
ArrayPtr ldrefactor(const mxArray* A);
LDPair ldrefactor(const mxArray* A, Split);
ArrayPtr ldreciprocal(const mxArray* LD);
LDPair ldreciprocal(const mxArray* LD, Split);
ArrayPtr triuinv(const mxArray* A);
void sqtransp(mxArray* A);
// The array becomes n x m.
void mattransp(mxArray* A);
ArrayPtr matmult(const mxArray* A, const mxArray* B);
ArrayPtr matmultneg(const mxArray* A, const mxArray* B);
void matscale(mxArray* A, double x);
ArrayPtr matsub(const mxArray* A, int r1, int r2, int c1, int c2);
ArrayPtr mathcat(const mxArray* A, const mxArray* B);
int matempty(const mxArray* A);

// ------------------------------------------------------------ least-squares statistics

struct PointForm {
  ArrayPtr Eth;
  ArrayPtr Cth;
  ArrayPtr cove;
};
PointForm ldtopoint(const mxArray* LD, double dfm, int ny);
ArrayPtr pointtold(const mxArray* Eth, const mxArray* Cth, const mxArray* cove, double dfm);
LDPair pointtold(const mxArray* Eth, const mxArray* Cth, const mxArray* cove, double dfm, Split);

// ------------------------------------------------------------ structure change, UD forms

// ldtofront on a square host array, in place.
void ldtofront(mxArray* LD, int k);
ArrayPtr ldreshape(const mxArray* LD, const mxArray* strs, const mxArray* strt);
ArrayPtr ldexpand(const mxArray* LD);

}  // namespace dyad

#endif
