// Kernels of the LD layer on plain pointers and sizes, for library code that
// works on its own buffers. n x n arrays are column-major with row count n;
// outputs are written in full (callers need not zero them unless stated).
// Sizes are not checked here: the forms in ld/ldalgebra.h check them.
//
// None of these warns: where a reduction can lose definiteness the kernel
// returns the number of rows that did, and its caller warns once it is
// done (warnindefinite, ld/dydr.h).
#ifndef DYAD_LD_LDKERNELS_H
#define DYAD_LD_LDKERNELS_H

#include <cmath>

#include "rowstep.h"

namespace dyad {

// Threshold for skipping tiny entries and for reciprocals of D.
constexpr double TINY = SKIP_EPS;

// dydr (ld/dydr.h) without its warning: returns whether the row lost
// definiteness.
bool dydrstep(double* x, double* l, double* dx, double* dl, double* xp, int start, int end,
              double* k, int stepx, int stepl);
// ldupdtvec (ld/dydr.h) without its warnings; *low receives the number of
// rows that lost definiteness.
double updatevec(double* LD, double* d, double w, int n, int* low);

// Row i of the chain of a large factor's update in phases (ldchainapply,
// ld/dydr.h): its pivot c, its diagonal entry dl and its gain, with the
// chain's weight w and result err held by the caller (first: row 0, which
// also gives err = sqrt(w) * c with the weight before the row). A skipped
// row gets the gain 0. Returns whether the row lost definiteness. The
// kernels fixed in size (ld/ldsmall.cpp) keep the same step in a form of
// their own, whose operands are locals of the unrolled kernel.
inline bool chainrow(double c, double* dl, double* gain, bool first, double& w, double& err) {
  if (first) err = std::sqrt(w) * c;
  if (rowskipped(c, RowLow::Clamp)) {
    *gain = 0.0;
    return false;
  }
  const RowStep s = rowstep(c, *dl, w);
  *dl = s.dnew;
  *gain = s.gain;
  return s.low;
}

// L := ld with a unit diagonal; D := diag of ld (zeros elsewhere).
void ldsplitraw(const double* ld, double* L, double* D, int n);
// R := the LD factor of the generalised pair A; row: n doubles of scratch.
// Returns the number of rows that lost definiteness.
int ldrefactorraw(const double* A, double* R, int n, double* row);
// R := inverse of the upper triangle of A; R must be zero-filled. n = 0
// fails with "inversion of empty matrix".
void triuinvraw(const double* A, double* R, int n);
// R := the LD factor of V^-1; work: 2*n*n + n doubles. n = 0 fails with
// "inversion of empty matrix". Returns the number of rows of the
// re-factorisation that lost definiteness.
int ldreciprocalraw(const double* ld, double* R, int n, double* work);
// V := L'DL (full symmetric n x n).
void ldexpandraw(const double* ld, double* V, int n);

}  // namespace dyad

#endif
