// The phased LD update (ld/dydr.h) for factors of at most SMALL entries,
// with kernels fixed in size: the data vector and the chains' weights and
// gains are held in locals and every loop is unrolled, so that a factor of
// the usual mixtures (2 to 8 entries) costs its arithmetic and little
// more. A caller picks each factor's kernels once (by its size, and by the
// number of factors of that size it updates together) and calls them for
// every record.
//
// They make exactly the operations of ldupdtvec, the plain form (the same
// values to the last bit; tests/unit/test_dydr_phases.cpp holds them to
// that), and count the rows that lose definiteness for their caller to
// warn about (warnindefinite).
#ifndef DYAD_LD_LDSMALL_H
#define DYAD_LD_LDSMALL_H

#include <cstddef>

namespace dyad {

// The largest factor with kernels of its own, and the most factors of one
// size whose chains one kernel runs side by side.
constexpr int SMALL = 8;
constexpr int SMALLGROUP = 8;

// Phase 1 (ldpivots) for one factor of n entries: the pivots c[0 .. n-1]
// of the data vector d and its reduced entries red (n x n, laid out as
// LD); d is not changed.
using SmallPivots = void (*)(const double* LD, const double* d, double* c, double* red);
// The kernel for n entries, 1 <= n <= SMALL (null otherwise).
SmallPivots smallpivots(int n);

// One factor's update after phase 1: its LD (n x n), its pivots and
// reduced entries, and its weight; err receives ldupdtvec's result
// (sqrt(w) * c[0], w the chain's weight before row 0).
struct SmallUpdate {
  double* LD = nullptr;
  const double* c = nullptr;
  const double* red = nullptr;
  double w = 0.0;
  double err = 0.0;
};
// Phases 2 and 3 of m factors of one size: their chains of new diagonal
// entries and gains row by row side by side (so that their dependent
// divisions overlap), then each factor's rows of L. Returns the number of
// rows that lost definiteness.
using SmallUpdates = int (*)(SmallUpdate* f);
// The kernel for m factors of n entries, 1 <= n <= SMALL and 1 <= m <=
// SMALLGROUP (null otherwise).
SmallUpdates smallupdates(int n, int m);

}  // namespace dyad

#endif
