// Raw-array kernels of the LD algebra, for library code that works on its
// own buffers. n x n arrays are column-major with row count n; outputs are
// written in full (callers need not zero them unless stated). Sizes are not
// checked here: the host-array forms in ldalgebra.h check them.
#ifndef DYAD_LD_LDKERNELS_H
#define DYAD_LD_LDKERNELS_H

#include "rowstep.h"

namespace dyad {

// Threshold for skipping tiny entries and for reciprocals of D.
constexpr double TINY = SKIP_EPS;

// L := ld with a unit diagonal; D := diag of ld (zeros elsewhere).
void ldsplitraw(const double* ld, double* L, double* D, int n);
// R := the LD factor of the generalised pair A; row: n doubles of scratch.
void ldrefactorraw(const double* A, double* R, int n, double* row);
// R := inverse of the upper triangle of A; R must be zero-filled. n = 0
// fails with "inversion of empty matrix".
void triuinvraw(const double* A, double* R, int n);
// R := the LD factor of V^-1; work: 2*n*n + n doubles. n = 0 fails with
// "inversion of empty matrix".
void ldreciprocalraw(const double* ld, double* R, int n, double* work);
// V := L'DL (full symmetric n x n).
void ldexpandraw(const double* ld, double* V, int n);

}  // namespace dyad

#endif
