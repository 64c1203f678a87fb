// The quantile rules of the cleaning methods on plain arrays.
#ifndef DYAD_MODEL_FEED_QUANTILE_H
#define DYAD_MODEL_FEED_QUANTILE_H

#include <cmath>
#include <vector>

namespace dyad {
namespace feed {

// The quantile rule at level q over n values (n >= 1), as the ranks it
// reads and their weights: with p = n*q and k = p truncated, the k-th
// smallest (0-based) when p - k >= 0.0001 (p is not a whole number);
// otherwise, with m = (n-1)*q, lo = m truncated and hi = m + 1 truncated,
// (hi - m)*v_lo + (m - lo)*v_hi. Ranks are held to 0..n-1 (a level outside
// [0, 1] gives the nearest end value); the upper term is left out when its
// weight m - lo is zero (at q = 1 the rank n does not exist).
struct QuantilePlan {
  int lo = 0;
  int hi = 0;
  double a = 1.0;  // weight of v_lo when interpolating
  double b = 0.0;  // weight of v_hi
  bool interpolate = false;
};

inline QuantilePlan quantileplan(int n, double q) {
  auto clamp = [n](double j) {
    if (!(j >= 0.0)) return 0;
    if (j > n - 1) return n - 1;
    return static_cast<int>(j);
  };
  QuantilePlan pl;
  double p = n * q;
  double kt = std::trunc(p);
  if (p - kt >= 0.0001) {
    pl.lo = pl.hi = clamp(kt);
    return pl;
  }
  double m = (n - 1) * q;
  double lo = std::trunc(m);
  double hi = std::trunc(m + 1.0);
  pl.interpolate = true;
  pl.lo = clamp(lo);
  pl.hi = clamp(hi);
  pl.a = hi - m;
  pl.b = m - lo;
  return pl;
}

// The plan's value, given the j-th smallest value by kth(j).
template <class Kth>
double quantilevalue(const QuantilePlan& pl, const Kth& kth) {
  if (!pl.interpolate) return kth(pl.lo);
  double r = pl.a * kth(pl.lo);
  if (pl.b != 0.0) r += pl.b * kth(pl.hi);
  return r;
}

template <class Kth>
double quantilerule(int n, double q, const Kth& kth) {
  return quantilevalue(quantileplan(n, q), kth);
}

// winquant: the rule on the n values of an array, in any order.
double winquant(int n, const double* values, double q);

// winwquant: the smallest of the n values whose cumulative weight, summing
// the values in ascending order (ties in array order) with weights[i] for
// values[i], exceeds x; the largest value when none does. Sums in doubles,
// in that order.
double winwquant(int n, const double* values, const double* weights, double x);

// The forgetting weights of a window of w values with factor lam: pw[a] =
// lam^a (a = 0..w, by repeated products) and totals[a] = pw[0] + ... +
// pw[a-1], the total weight of a window holding a values.
void weighttables(double lam, int w, std::vector<double>& pw, std::vector<double>& totals);

// Whether the exact sum of the n doubles a[0..n-1] exceeds x.
bool exactsumexceeds(int n, const double* a, double x);

// An exact running sum of doubles less a given x, as a nonoverlapping
// expansion (components in increasing magnitude, zeros left out); its
// sign is the sign of its largest component.
class ExactSum {
 public:
  explicit ExactSum(double x);
  void add(double a);
  bool positive() const { return !parts_.empty() && parts_.back() > 0.0; }

 private:
  std::vector<double> parts_;  // the expansion, increasing magnitude
  std::vector<double> grown_;  // the next expansion while one is added
};

}  // namespace feed
}  // namespace dyad

#endif
