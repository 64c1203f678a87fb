// LD algebra beyond the reduction kernels: LD update with forgetting,
// inversion and dense operations, least-squares statistics, structure change
// and permutation, UD forms.
//
// Arrays are host arrays of real doubles, column-major (element (i, j) at
// i + j*m). An LD factor is n x n: D_i on the diagonal, the unit
// lower-triangular L below it, V = L'DL. A UD factor holds U above the
// diagonal instead, V = U'DU. Functions that return arrays return new,
// zero-filled arrays the caller owns; they never change their inputs unless
// their comment says "in place". Bad inputs (wrong class, wrong shape) end the
// command with a message through dyad::fail.
#ifndef DYAD_LD_LDALGEBRA_H
#define DYAD_LD_LDALGEBRA_H

#include "../mex/boundary.h"
#include "ldkernels.h"

namespace dyad {

// ------------------------------------------------------------ LD update

// The LD update with forgetting on raw doubles: w*x*x' is added to the
// n x n LD factor (row count, stride, nld >= n) while every row it reduces
// is forgotten (D_i := frg*D_i); x (n values) is not changed. out[0..2]
// receive a = c*k/ro, b = c*k*ro and ro, with c the reduced x[0] and
// k = c*w_0 at row 0 (a = b = 0 when the reduced x[0] is exactly 0). With
// |w| < 2.22045e-16 nothing changes. Returns false, LD unchanged, when the
// result would be indefinite.
bool ldupdtraw(double* LD, int nld, const double* x, int n, double w, double frg, double out[3]);

// ------------------------------------------------------------ inversion and dense operations

// The two factors of an LD array: L (the array with a unit diagonal, every
// other entry copied) and D (zeros with D_i on the diagonal).
struct LDPair {
  ArrayPtr L;
  ArrayPtr D;
};
// Tag asking for the split form of a result.
struct Split {};
inline constexpr Split split{};

LDPair ldsplit(const mxArray* LD);

// The LD factor of the generalised pair A (weights d_i on the diagonal,
// vectors a_i = row i of A with a unit diagonal, every entry off the
// diagonal read): sum_i d_i*a_i*a_i'. A must be square.
ArrayPtr ldrefactor(const mxArray* A);
LDPair ldrefactor(const mxArray* A, Split);

// The LD factor of V^-1; D_i below 2.22045e-16 (negative ones included)
// contribute nothing.
ArrayPtr ldreciprocal(const mxArray* LD);
LDPair ldreciprocal(const mxArray* LD, Split);

// Inverse of the upper triangle of a square A (below the diagonal is not
// read); R is upper-triangular. A zero (|a| < 2.22045e-16) on the diagonal
// gives 0 in that place, except for a 1 x 1 A (plain 1/a). Empty A fails with
// "inversion of empty matrix".
ArrayPtr triuinv(const mxArray* A);

// Transposes a square A in place ("Pokus o nasobeni transpozici nectvercove
// matice metodou pro ctvercove meatice" otherwise).
void sqtransp(mxArray* A);
// Transposes an m x n A in place; A becomes n x m.
void mattransp(mxArray* A);
// C = A*B and C = -A*B; the columns of A must equal the rows of B.
ArrayPtr matmult(const mxArray* A, const mxArray* B);
ArrayPtr matmultneg(const mxArray* A, const mxArray* B);
// A := x*A in place.
void matscale(mxArray* A, double x);
// S = A(r1..r2, c1..c2), 1-based, both ends included. r2 = r1 - 1 (or
// c2 = c1 - 1) gives an empty block; a range outside A is refused.
ArrayPtr matsub(const mxArray* A, int r1, int r2, int c1, int c2);
// C = [A B]; one of them empty gives a copy of the other, both empty a 0 x 0
// array; different row counts are refused.
ArrayPtr mathcat(const mxArray* A, const mxArray* B);
// 1 when A has no rows or no columns, else 0.
int matempty(const mxArray* A);

// ------------------------------------------------------------ least-squares statistics

// Point form of LD statistics with ny outputs first and n - ny regressors:
// Eth (ny x nreg) = (L_psi^-1 L_psiy)', Cth the LD-packed factor of
// V_psipsi^-1, cove the output block of LD with its diagonal divided by dfm.
struct PointForm {
  ArrayPtr Eth;
  ArrayPtr Cth;
  ArrayPtr cove;
};
// 0 <= ny <= n; ny = n fails with "inversion of empty matrix".
PointForm ldtopoint(const mxArray* LD, double dfm, int ny);
// The LD statistics of a point form (inverse of ldtopoint). An empty Eth
// gives cove with its diagonal multiplied by dfm.
ArrayPtr pointtold(const mxArray* Eth, const mxArray* Cth, const mxArray* cove, double dfm);
LDPair pointtold(const mxArray* Eth, const mxArray* Cth, const mxArray* cove, double dfm, Split);

// ------------------------------------------------------------ structure change and permutation

// Exchanges variables s and s+1 (1-based) of the n x n LD factor whose
// columns are columns[0..n-1]; in place. Needs 1 <= s < n (not checked).
void ldswap(double* const* columns, int s, int n);
// Moves variable k (1-based) to position 1, variables 1..k-1 moving to
// 2..k; in place. k <= 1 changes nothing; k above the size is refused.
// 500 (MAXPSI) or more rows fail with
// "trireshape(298): MAXPSI exceeded, see mexlib\n".
void ldtofront(mxArray* LD, int k);
void ldtofront(double* LD, int n, int k);

// The LD factor of V on the target structure strt (2 x kt), in its order,
// from an LD whose variables are named by strs (2 x n, or 2 x (n-1) with
// the modelled output in front). Messages as the command trireshape.
ArrayPtr ldreshape(const mxArray* LD, const mxArray* strs, const mxArray* strt);

// ------------------------------------------------------------ UD forms

// Writes the UD factor of the weighted rows of E (m x ncol; weights on the
// diagonal of the m x m W) into U (m x ncol, zero-filled by the caller) and
// D (m x m, zero-filled). E and W are destroyed.
void udbuild(double* E, double* W, double* U, double* D, int ncol, int m);

// V = L'DL of a square LD array ("matice neni ctvercova" otherwise).
ArrayPtr ldexpand(const mxArray* LD);

}  // namespace dyad

#endif
