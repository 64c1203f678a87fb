// Dyadic reduction and the sweeps built on it. Every reduction goes
// through the one row step of ld/rowstep.h.
//
// Dyadic reduction turns the sum of two weighted dyads, dx*x*x' + dl*l*l',
// into two others of which one has a zero at a chosen position; applied to
// a data vector against the rows of L one after another it adds w*d*d' to
// V = L'DL without forming V. The method and its use in recursive
// least squares with LD-factorised information matrices are described in
//   M. Karny, J. Bohm, T. V. Guy, L. Jirsa, I. Nagy, P. Nedoma, L. Tesar,
//     "Optimized Bayesian Dynamic Advising", Springer, 2006 (its
//     algorithms chapter: dyadic reduction, LD update with forgetting).
// The rank-one update of an LDL' factorisation that it amounts to is the
// classical one of
//   W. M. Gentleman, "Least squares computations by Givens
//     transformations without square roots", J. Inst. Maths Applics 12,
//     1973, pp. 329-336 (square-root-free rotations), and
//   P. E. Gill, G. H. Golub, W. Murray, M. A. Saunders, "Methods for
//     modifying matrix factorizations", Math. Comp. 28(126), 1974,
//     pp. 505-535 (method C1);
// G. J. Bierman, "Factorization Methods for Discrete Sequential
// Estimation", Academic Press, 1977, gives the UD forms.
//
// ldupdtvec is the plain form of one update. Its one speed variant, for
// the mixture step, is the update in phases below: ldpivots, then the
// chains and the rows of L, by the kernels fixed in size of ld/ldsmall.h
// for factors of at most SMALL entries (up to SMALLGROUP factors of one
// size side by side) and by ldchainapply for larger ones. It makes the
// same operations in another order across factors: the same values to the
// last bit and the same warnings (tests/unit/test_dydr_phases.cpp holds
// every size and group size to that).
//
// An LD factor is an n x n column-major array: D_i on the diagonal, the unit
// lower-triangular L below it (element (i, j) at i + j*n), standing for
// V = L'DL. A UD factor holds U above the diagonal instead (V = U'DU).
//
// A row whose new diagonal entry falls below NEGATIVE_LIMIT (ld/rowstep.h)
// lost definiteness: the row is left unchanged and the entry stored as
// computed. The reductions count such rows and warn once per row when they
// are done (warnindefinite), never from inside their loops.
#ifndef DYAD_LD_DYDR_H
#define DYAD_LD_DYDR_H

#include <cstddef>

#include "rowstep.h"


namespace dyad {

// The warning of a reduction that lost definiteness, given `rows` times
// (identifier ":indefinite", completed by the host layer to
// "dyad:<command>:indefinite").
void warnindefinite(int rows);

// Keeps dx*x*x' + dl*l*l' while zeroing x at its pivot *xp (where l holds
// its implied 1); positions start ... end-1 of x (stride stepx) and l
// (stride stepl) are rewritten; *k receives the gain. Warns when the
// reduction would make dl fall below -0.001.
void dydr(double* x, double* l, double* dx, double* dl, double* xp, int start, int end, double* k,
          int stepx, int stepl);
// The same without the warning.
void dydrs(double* x, double* l, double* dx, double* dl, double* xp, int start, int end, double* k,
           int stepx, int stepl);

// Adds w*d*d' to the n x n LD factor; d is destroyed. Returns sqrt(w)*d[0]
// as reduced before row 0 (for a data vector: the normalised prediction
// error). n = 0 changes nothing and returns 0.
double ldupdtvec(double* LD, double* d, double w, int n);

// The diagonal that ldupdtvec(LD, d, 1, n) would leave in LD, into
// dnew[0 .. n-1], without changing LD: the same reduction row by row (so
// the same values to the last bit and the same warnings), with the rows of
// L left out, since a trial update that is only evaluated needs nothing
// but the new diagonal. d is destroyed.
void ldtrialdiag(const double* LD, double* d, double* dnew, int n);

// The update in phases, so that the reductions of many factors can be
// interleaved: their divisions form one dependent chain per factor, and
// chains of different factors run side by side. Together the phases make
// exactly the operations of ldupdtvec, each entry of the reduced data
// vector formed once: phase 1 keeps what the rows of L need, so that
// phase 3 only adds the gains' multiples to them, column by column where
// no row is skipped.
//
// 1. The pivots: c[i] is entry i of the data vector d as reduced by the rows
//    below i; they depend only on L, not on the weight. red (n x n, laid out
//    as LD) receives at (i, p), p < i, entry p of d as reduced by rows n-1
//    down to i, which is what row i of L takes its gain with; only the rows
//    not skipped are written. d is not changed. Factors of at most SMALL
//    entries take smallpivots (ld/ldsmall.h), larger ones walk LD column
//    by column, four columns at a time.
void ldpivots(const double* LD, const double* d, double* c, double* red, int n);

// 2. and 3. for one factor of more than SMALL entries (ld/ldsmall.h has
// the kernels of the smaller ones): its pivots, its diagonal (entry i at
// diag[i * stride]) and its weight. diag is updated and gain[i] receives
// the gain of row i; err receives sqrt(w) * c[0] with w the chain's weight
// before row 0 (ldupdtvec's result).
struct ReductionChain {
  const double* c;
  double* diag;
  std::size_t stride;
  int n;
  double w;
  double* gain;
  double err;
};
// The chain of a factor whose diagonal lies in LD (stride n + 1) with the
// rows of L by its gains, L(i, p) += gain[i] * red(i, p) for every row i
// that the pivots do not skip (red from ldpivots): the columns of L, which
// are contiguous, two at a time as soon as the chain has the gains they
// take, so that their entries overlap the chain's dependent divisions.
// Warns as ldupdtvec does (n at most MAXPSI; in ld/ldgains.cpp).
void ldchainapply(ReductionChain& chain, double* LD, const double* red);

// Adds the weighted vector set (X: m x n, vector j in row j; weights on the
// diagonal of the m x m array W) to the LD factor L, whose diagonal lives in
// Dsrc; nL is the row count of L and Dsrc. X and W are destroyed. Returns
// sqrt(W(0,0))*X(0,0) as reduced before the last reduction; 0 when n or m
// is 0 (nothing is changed then).
double ldupdtset(double* L, double* Dsrc, double* X, double* W, int nL, int n, int m);

// The UD counterpart of ldupdtset, pivots ascending.
void udupdtset(double* U, double* Dsrc, double* X, double* W, int nU, int n, int m);

// udupdtset(U, U, x, &w, n, n, 1) inlined for one dyad: the same steps in
// the same order, so the same numbers, for loops that add many small
// dyads (the Riccati kernels of the design).
inline void udupdtone(double* U, double* x, double w, int n) {
  int low = 0;
  for (int i = 0; i < n; ++i) {
    const double c = x[i];
    if (c == 0.0) continue;
    x[i] = 0.0;
    double* dl = U + i + static_cast<std::ptrdiff_t>(i) * n;
    const RowStep s = rowstep(c, *dl, w);
    *dl = s.dnew;
    rowapply(x, U + i, c, s.gain, i + 1, n, 1, n);
    low += s.low;
  }
  if (low) warnindefinite(low);
}

}  // namespace dyad

#endif
