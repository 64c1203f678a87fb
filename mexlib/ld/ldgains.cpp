// Phases 2 and 3 of the LD update in phases (ld/dydr.h) for a factor of
// more than SMALL entries (ldchainapply): its chain of new diagonal
// entries and gains, and the rows of L by the gains. Its own source, so
// that the compiler may vectorise the rows: their entries are independent
// of each other (each is L(i, p) + gain_i * red(i, p), the same operation
// whichever lanes compute it), unlike the reductions of ld/dydr.cpp, which
// keep a data vector in registers.
#include "ldkernels.h"

#include <cmath>
#include <cstddef>

#include "../core/error.h"
#include "../core/limits.h"
#include "dydr.h"

namespace dyad {

namespace {

// The runs [lo, hi) of the rows 1 .. n-1 that the pivots c do not skip,
// from the last down; returns their number.
int keptruns(const double* c, int n, int* lo, int* hi) {
  int runs = 0;
  for (int i = n - 1; i >= 1;) {
    if (rowskipped(c[i], RowLow::Clamp)) {
      --i;
      continue;
    }
    hi[runs] = i + 1;
    while (i >= 1 && !rowskipped(c[i], RowLow::Clamp)) --i;
    lo[runs++] = i + 1;
  }
  return runs;
}

}  // namespace

// The chain and the columns of L below the diagonal, two columns at a
// time: columns t and t-1 take the gains of the rows from t on, so the
// chain runs down to row t before them and on to row t-1 after them. A
// pair of columns is contiguous (the compiler vectorises it), reads each
// gain once for both, and does not depend on rows t-1 and on of the
// chain, which run beside it. The rows that the pivots skip keep their entries:
// the columns are walked over the runs of rows not skipped.
//
// While the chain's weight stays outside the clamp of the plain step (as
// it does unless the weight is negligible), the step runs without it
// (clampstep) and the weight is tested apart, so that the test is not part
// of the dependency from row to row; from the first weight the clamp would
// change on, every row takes the full step.
void ldchainapply(ReductionChain& ch, double* LD, const double* red) {
  const int n = ch.n;
  if (n > MAXPSI) fail("data vector longer than MAXPSI, see mexlib");
  const std::size_t s = static_cast<std::size_t>(n);
  int lo[MAXPSI / 2 + 1], hi[MAXPSI / 2 + 1];
  const int runs = keptruns(ch.c, n, lo, hi);
  // No row skipped (the usual case): each pair is one loop.
  const bool every = runs == 1 && lo[0] == 1 && hi[0] == n;
  double w = ch.w, err = 0.0;
  int low = 0;
  double* gain = ch.gain;
  int next = n - 1;  // the next row of the chain
  bool full = false;
  // The chain down to row `to` (at least 0).
  auto chainto = [&](int to) {
    if (to < 0) to = 0;
    for (; next >= to && !full; --next) {
      const double c = ch.c[next];
      if (next == 0) err = std::sqrt(w) * c;
      if (rowskipped(c, RowLow::Clamp)) {
        gain[next] = 0.0;
        continue;
      }
      if (!weightkept(w)) {
        full = true;
        break;
      }
      double* dl = ch.diag + static_cast<std::size_t>(next) * ch.stride;
      const RowStep st = clampstep(c, *dl, w);
      *dl = st.dnew;
      gain[next] = st.gain;
      low += st.low;
    }
    for (; next >= to; --next)
      low += chainrow(ch.c[next], ch.diag + static_cast<std::size_t>(next) * ch.stride, gain + next,
                      next == 0, w, err);
  };
  // Columns t and t-1 (t - 1 = -1: column t alone) over the rows q > t
  // not skipped, and column t-1 at row t.
  auto columns = [&](int t) {
    double* c0 = LD + static_cast<std::size_t>(t) * s;
    const double* r0 = red + static_cast<std::size_t>(t) * s;
    if (t == 0) {
      for (int k = 0; k < runs; ++k) {
        const std::size_t a = static_cast<std::size_t>(lo[k]), b = static_cast<std::size_t>(hi[k]);
        for (std::size_t q = a; q < b; ++q) c0[q] += gain[q] * r0[q];
      }
      return;
    }
    double* c1 = c0 - s;
    const double* r1 = r0 - s;
    if (every) {
      // Row t+1, whose gain the chain has just stored, on its own: the
      // loop's paired loads then read only gains stored earlier.
      const std::size_t q1 = static_cast<std::size_t>(t) + 1;
      const double g1 = gain[q1];
      c0[q1] += g1 * r0[q1];
      c1[q1] += g1 * r1[q1];
      for (std::size_t q = q1 + 1; q < s; ++q) {
        const double g = gain[q];
        c0[q] += g * r0[q];
        c1[q] += g * r1[q];
      }
      c1[t] += gain[t] * r1[t];
      return;
    }
    for (int k = 0; k < runs && hi[k] > t + 1; ++k) {
      const std::size_t a = static_cast<std::size_t>(lo[k] > t + 1 ? lo[k] : t + 1);
      const std::size_t b = static_cast<std::size_t>(hi[k]);
      for (std::size_t q = a; q < b; ++q) {
        const double g = gain[q];
        c0[q] += g * r0[q];
        c1[q] += g * r1[q];
      }
    }
    if (!rowskipped(ch.c[t], RowLow::Clamp)) c1[t] += gain[t] * r1[t];
  };
  // One row of the chain on either side of each pair of columns, so that
  // the pair's entries run while the rows' divisions are under way.
  for (int t = n - 2; t >= 0; t -= 2) {
    chainto(t);
    columns(t);
    chainto(t - 1);
  }
  chainto(0);
  ch.w = w;
  ch.err = err;
  warnindefinite(low);
}

}  // namespace dyad
