// LD algebra beyond the reduction kernels: LD update with forgetting,
// inversion and dense operations, least-squares statistics, structure change
// and permutation, UD forms.
//
// Matrices are column-major doubles (ld/matrix.h). An LD factor is n x n:
// D_i on the diagonal, the unit lower-triangular L below it, V = L'DL. A UD
// factor holds U above the diagonal instead, V = U'DU. Functions that return
// a Matrix return a new, zero-filled one; no function changes its inputs
// unless its comment says "in place". Bad shapes end the call with
// dyad::Error and the message given (the commands' users see these texts).
#ifndef DYAD_LD_LDALGEBRA_H
#define DYAD_LD_LDALGEBRA_H

#include "ldkernels.h"
#include "matrix.h"

namespace dyad {

// ------------------------------------------------------------ LD update

// The LD update with forgetting: w*x*x' is added to the n x n LD factor
// (row count, stride, nld >= n) while every row it reduces is forgotten
// (D_i := frg*D_i); x (n values) is not changed. out[0..2] receive
// a = c*k/ro, b = c*k*ro and ro, with c the reduced x[0] and k = c*w_0 at
// row 0 (a = b = 0 when the reduced x[0] is exactly 0). With |w| below
// SKIP_EPS nothing changes. Returns false, LD unchanged, when the result
// would be indefinite.
bool ldupdtraw(double* LD, int nld, const double* x, int n, double w, double frg, double out[3]);

// ------------------------------------------------------------ inversion and dense operations

// The messages of the shape checks.
extern const char* const NOTSQUARE;  // "LD must be a square real matrix"

// The two factors of an LD matrix: L (the matrix with a unit diagonal,
// every other entry copied) and D (zeros with D_i on the diagonal).
struct LDFactors {
  Matrix L;
  Matrix D;
};
// A square LD (NOTSQUARE otherwise).
LDFactors ldsplit(MatView LD);

// The LD factor of the generalised pair A (weights d_i on the diagonal,
// vectors a_i = row i of A with a unit diagonal, every entry off the
// diagonal read): sum_i d_i*a_i*a_i'. A must be square (NOTSQUARE).
Matrix ldrefactor(MatView A);

// The LD factor of V^-1; D_i below SKIP_EPS (negative ones included)
// contribute nothing. NOTSQUARE, or "inversion of empty matrix".
Matrix ldreciprocal(MatView LD);

// Inverse of the upper triangle of a square A (below the diagonal is not
// read); R is upper-triangular. A zero (|a| < SKIP_EPS) on the diagonal
// gives 0 in that place, except for a 1 x 1 A (plain 1/a). No rows fails
// with "inversion of empty matrix", a non-square A with "inversion of a
// non-square matrix".
Matrix triuinv(MatView A);

// Transposes a square A in place ("Pokus o nasobeni transpozici nectvercove
// matice metodou pro ctvercove meatice" otherwise).
void sqtransp(MatSpan A);
// Transposes an m x n A in place; returns the n x m view of its storage.
MatSpan mattransp(MatSpan A);
// C = A*B and C = -A*B; the columns of A must equal the rows of B
// ("Pokus o nasobeni matis se spatnymi rozmery" and "Pokus o nasobeni matic
// se spatnymi rozmery": the two texts differ).
Matrix matmult(MatView A, MatView B);
Matrix matmultneg(MatView A, MatView B);
// A := x*A in place.
void matscale(MatSpan A, double x);
// S = A(r1..r2, c1..c2), 1-based, both ends included. r2 = r1 - 1 (or
// c2 = c1 - 1) gives an empty block; a range outside A fails with
// "submatrix outside the matrix".
Matrix matsub(MatView A, int r1, int r2, int c1, int c2);
// C = [A B]; one of them empty gives a copy of the other, both empty a 0 x 0
// matrix; different row counts fail with "concatenated matrices must have
// the same number of rows".
Matrix mathcat(MatView A, MatView B);
// 1 when A has no rows or no columns, else 0.
inline int matempty(MatView A) { return A.empty() ? 1 : 0; }

// ------------------------------------------------------------ least-squares statistics

// Point form of LD statistics with ny outputs first and n - ny regressors:
// Eth (ny x nreg) = (L_psi^-1 L_psiy)', Cth the LD-packed factor of
// V_psipsi^-1, cove the output block of LD with its diagonal divided by dfm.
struct PointStats {
  Matrix Eth;
  Matrix Cth;
  Matrix cove;
};
// A square LD (NOTSQUARE), 0 <= ny <= n ("the number of outputs must lie
// between 0 and the size of LD"); ny = n fails with "inversion of empty
// matrix".
PointStats ldtopoint(MatView LD, double dfm, int ny);
// The LD statistics of a point form (inverse of ldtopoint). An empty Eth
// gives a copy of cove with its diagonal multiplied by dfm (the part below
// the diagonal is L, which dfm does not scale). cove must be square ("cove
// must be a square matrix") with a row per row of Eth ("cove must be square
// with one row per row of Eth"), Cth square with a row per column of Eth
// ("Cth must be square with one row per column of Eth").
Matrix pointtold(MatView Eth, MatView Cth, MatView cove, double dfm);

// ------------------------------------------------------------ structure change and permutation

// Exchanges variables s and s+1 (1-based) of the n x n LD factor whose
// columns are columns[0..n-1]; in place. Needs 1 <= s < n (not checked).
void ldswap(double* const* columns, int s, int n);
// Moves variable k (1-based) to position 1 of the n x n LD, variables
// 1..k-1 moving to 2..k; in place. k <= 1 changes nothing; k above n fails
// with "the variable to move is outside the LD factor". 500 (MAXPSI) or
// more rows fail with "trireshape(298): MAXPSI exceeded, see mexlib\n".
void ldtofront(double* LD, int n, int k);

// The LD factor of V on the target structure strt (2 x kt), in its order,
// from an LD whose variables are named by strs (2 x n, or 2 x (n-1) with
// the modelled output in front). Messages as the command trireshape.
Matrix ldreshape(MatView LD, MatView strs, MatView strt);

// ------------------------------------------------------------ UD forms

// Writes the UD factor of the weighted rows of E (m x ncol; weights on the
// diagonal of the m x m W) into U (m x ncol, zero-filled by the caller) and
// D (m x m, zero-filled). E and W are destroyed. Warns once per row of the
// reduction that lost definiteness (see dydr).
void udbuild(double* E, double* W, double* U, double* D, int ncol, int m);

// V = L'DL of a square LD ("matice neni ctvercova" otherwise).
Matrix ldexpand(MatView LD);

}  // namespace dyad

#endif
