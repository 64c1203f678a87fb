// The quantile rules of the cleaning methods on plain arrays.
#ifndef DYAD_MODEL_FEED_QUANTILE_H
#define DYAD_MODEL_FEED_QUANTILE_H

#include <cmath>

namespace dyad {
namespace feed {

// The quantile at level q of n values, given the j-th smallest of them
// (0-based) by kth(j): with p = n*q and k = p truncated, the k-th smallest
// when p - k >= 0.0001 (p is not a whole number); otherwise, with
// m = (n-1)*q, lo = m truncated and hi = m + 1 truncated, the interpolation
// (hi - m)*v_lo + (m - lo)*v_hi. Indices are held to 0..n-1 (a level
// outside [0, 1] gives the nearest end value); n >= 1.
template <class Kth>
double quantilerule(int n, double q, const Kth& kth) {
  double p = n * q;
  double kt = std::trunc(p);
  auto clamp = [n](double j) {
    if (!(j >= 0.0)) return 0;
    if (j > n - 1) return n - 1;
    return static_cast<int>(j);
  };
  if (p - kt >= 0.0001) return kth(clamp(kt));
  double m = (n - 1) * q;
  double lo = std::trunc(m);
  double hi = std::trunc(m + 1.0);
  double r = (hi - m) * kth(clamp(lo));
  // The upper term weighs m - lo, zero when m is whole (m = n - 1 at q = 1:
  // v_n does not exist and is not read).
  if (m - lo != 0.0) r += (m - lo) * kth(clamp(hi));
  return r;
}

// winquant: the rule on the n values of an array, in any order.
double winquant(int n, const double* values, double q);

// winwquant: the smallest of the n values whose cumulative weight, summing
// the values in ascending order (ties in array order) with weights[i] for
// values[i], exceeds x; the largest value when none does. Sums in doubles,
// in that order.
double winwquant(int n, const double* values, const double* weights, double x);

// Whether the exact sum of the n doubles a[0..n-1] exceeds x.
bool exactsumexceeds(int n, const double* a, double x);

}  // namespace feed
}  // namespace dyad

#endif
