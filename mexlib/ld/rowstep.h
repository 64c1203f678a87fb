// The row step of the dyadic reduction, and the thresholds of the LD
// algebra.
//
// Every update of an LD factor by a weighted dyad w*d*d' runs the rows of
// L from the last to the first. At row i the data vector, reduced by the
// rows below, holds the pivot c = d_i; the row step forms the new diagonal
// entry D_i' = f*D_i + w*c^2 (f the forgetting of the row, 1 without
// forgetting), the gain k = w*c / D_i' of the row of L and the weight
// w' = w * f*D_i / D_i' that the rows above see. The row of L then follows
// from the gain: d_p -= c*L(i,p), L(i,p) += k*d_p for p < i.
//
// The variants of the toolbox's updates differ only in which rows they
// skip and in what a new diagonal entry at or below the threshold does;
// both are parameters of the one step below.
#ifndef DYAD_LD_ROWSTEP_H
#define DYAD_LD_ROWSTEP_H

#include <cmath>
#include <cstddef>

namespace dyad {

// Inside the reduction: a weight of smaller magnitude (or NaN) counts as
// 0, and a new diagonal entry must exceed it to take a gain.
constexpr double REDUCE_EPS = 2.2e-16;
// A pivot of at most this magnitude skips its row; D entries below it
// have no reciprocal (their inverse is taken as 0); and the floor of D
// where an update must keep D positive.
constexpr double SKIP_EPS = 2.22045e-16;
// A new diagonal entry below this is reported as lost definiteness.
constexpr double NEGATIVE_LIMIT = -0.001;

// What a row step does with a new diagonal entry at or below its
// threshold.
enum class RowLow {
  // No gain, the weight is kept (the entry itself is written); the weight
  // is first taken as 0 when below REDUCE_EPS in magnitude. The plain
  // update.
  Clamp,
  // The update fails (an entry below SKIP_EPS, NaN included).
  Refuse,
  // The weight of the row is lowered so that the entry lands on SKIP_EPS.
  Floor
};

struct RowRule {
  RowLow low = RowLow::Clamp;
  double forget = 1.0;  // the old diagonal entry is multiplied by this first
};

// The outcome of one row.
struct RowStep {
  double dnew = 0.0;    // the new diagonal entry
  double gain = 0.0;    // the gain of the row of L
  double ratio = 1.0;   // f*D_i / D_i', by which the weight was multiplied
  bool low = false;     // Clamp: the entry fell below NEGATIVE_LIMIT;
                        // Refuse: the row failed (nothing else is valid)
};

// Whether the row of pivot c is skipped: Clamp skips every pivot of
// magnitude at most SKIP_EPS (and NaN); Refuse and Floor skip only an exact
// zero (a zero pivot changes nothing).
inline bool rowskipped(double c, RowLow low) {
  return low == RowLow::Clamp ? !(std::fabs(c) > SKIP_EPS) : c == 0.0;
}

// Whether the plain step (RowLow::Clamp) keeps the weight w as it is:
// below REDUCE_EPS in magnitude or NaN it counts as 0 (one comparison that
// NaN fails).
inline bool weightkept(double w) { return std::fabs(w) >= REDUCE_EPS; }

// The plain step (RowLow::Clamp) once its weight is settled: rowstep(c,
// old, w) for a w that weightkept accepts, or that has been set to 0. A
// chain whose weights stay above the threshold can test them apart from
// this, off the dependency from row to row.
inline RowStep clampstep(double c, double g, double& w) {
  RowStep s;
  const double kk = c * w;
  const double dnew = g + c * kk;
  s.dnew = dnew;
  if (dnew > REDUCE_EPS) {
    s.gain = kk / dnew;
    s.ratio = g / dnew;
    w = s.ratio * w;
  } else {
    s.low = dnew < NEGATIVE_LIMIT;
  }
  return s;
}

// One row: pivot c, old diagonal entry old, the chain's weight w (updated
// to the weight the rows above see).
inline RowStep rowstep(double c, double old, double& w, RowRule rule = {}) {
  const double g = rule.forget == 1.0 ? old : rule.forget * old;
  if (rule.low == RowLow::Clamp) {
    // A choice between w and 0, which compilers form by masks in the
    // floating-point registers: the weight is the chain's dependency from
    // row to row, and a conditional move through the integer registers
    // would lengthen it.
    w = weightkept(w) ? w : 0.0;
    return clampstep(c, g, w);
  }
  RowStep s;
  double kk = c * w;
  double dnew = g + c * kk;
  if (rule.low == RowLow::Refuse) {
    if (!(dnew >= SKIP_EPS)) {
      s.low = true;
      return s;
    }
  } else if (dnew < SKIP_EPS) {
    // Floor
    w = (SKIP_EPS - g) / (c * c);
    kk = c * w;
    dnew = SKIP_EPS;
  }
  s.dnew = dnew;
  s.gain = kk / dnew;
  s.ratio = g / dnew;
  w = s.ratio * w;
  return s;
}

// The row of L by its step: d_p -= c*l_p, l_p += gain*d_p for p in
// [start, end), d with stride sd and l with stride sl.
inline void rowapply(double* d, double* l, double c, double gain, int start, int end,
                     std::ptrdiff_t sd, std::ptrdiff_t sl) {
  for (int p = start; p < end; ++p) {
    double& de = d[p * sd];
    double& le = l[p * sl];
    de -= c * le;
    le += gain * de;
  }
}

// The trial update by weight 1 without its chain of divisions. A row that
// the plain step (RowLow::Clamp) does not skip turns the chain weight w
// into w*D/(D + c^2 w): 1/w grows by q = c^2/D, and the new entry is
// D*(1 + q*w). Over the rows last down to first (entry i of the diagonal at
// diag[i*stride], pivot c[i]) z receives the sum of q over the rows not
// skipped, so that the weight past them is 1/(1 + z) and the ratios of new
// to old entries multiply to 1 + z. This holds while the step takes its
// usual branch (positive entries, the weight far above REDUCE_EPS), which
// the caller checks: visit(D, q, z) sees every row not skipped, z already
// including its q, and returns false to decline (trialsum then returns
// false, z undefined).
template <class Visit>
inline bool trialsum(const double* c, const double* diag, std::size_t stride, int last, int first,
                     double& z, Visit&& visit) {
  z = 0.0;
  for (int i = last; i >= first; --i) {
    const double ci = c[i];
    if (rowskipped(ci, RowLow::Clamp)) continue;
    const double d = diag[static_cast<std::size_t>(i) * stride];
    const double q = ci * ci / d;
    z += q;
    if (!visit(d, q, z)) return false;
  }
  return true;
}

}  // namespace dyad

#endif
