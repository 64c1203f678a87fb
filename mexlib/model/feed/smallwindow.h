// Order statistics of a short moving window: its values in one sorted
// array (ties by arrival), a value arriving and the oldest leaving by one
// shift of the values between their places. The k-th smallest is read
// directly; a weighted quantile sums the weights in ascending order once
// for all its levels. O(w) per value with a small constant: the fastest
// form for windows of a few tens of values.
#ifndef DYAD_MODEL_FEED_SMALLWINDOW_H
#define DYAD_MODEL_FEED_SMALLWINDOW_H

#include <cstdint>
#include <vector>

#include "quantile.h"
#include "window.h"

namespace dyad {
namespace feed {

class SmallWindow {
 public:
  // Empty window of capacity w (1..MAXWINDOW) with nweights (0..2) sets
  // of forgetting weights; first is the arrival number the next value gets.
  void reset(int w, int nweights, const double* lambdas, std::int64_t first);
  // Reads nothing ahead.
  int chunk() const { return MAXWINDOW; }
  bool planned(double) const { return true; }
  void plan(const double*, int) {}
  void push(double x);

  int size() const { return ring_.len; }
  const Ring& ring() const { return ring_; }
  std::int64_t next() const { return next_; }
  double kth(int k) const { return it_[static_cast<std::size_t>(k)].val; }
  double quantile(const QuantilePlan& pl) const {
    return quantilevalue(pl, [this](int j) { return kth(j); });
  }
  double quantile(double q) const { return quantile(quantileplan(ring_.len, q)); }
  double total(int set) const { return totals_[set][static_cast<std::size_t>(ring_.len)]; }
  // The smallest window value whose cumulative weight (set `set`, values
  // in ascending order, ties by arrival) exceeds xs[j], into out[j]; the
  // largest when none does. For factors in [0, 1] and finite levels the
  // exact cumulative weights decide, otherwise sums in doubles.
  void wquantiles(int set, const double* xs, int k, double* out) const;
  double wquantile(int set, double x) const {
    double r;
    wquantiles(set, &x, 1, &r);
    return r;
  }

 private:
  double exactwquantile(int set, double x) const;
  double plainwquantile(int set, double x) const;

  Ring ring_;
  std::int64_t next_ = 0;
  int nsets_ = 0;
  bool monotone_[2] = {true, true};   // factor in [0, 1]: weights not negative
  bool exactsums_[2] = {false, false};  // factor 0 or 1: sums of 0 and 1, exact
  std::vector<double> pw_[2], totals_[2];
  // The window's values in ascending order, ties by arrival.
  struct Item {
    std::uint64_t key;
    double val;
    std::int64_t id;
  };
  std::vector<Item> it_;
  mutable std::vector<double> cum_;  // scratch: cumulative weights
};

}  // namespace feed
}  // namespace dyad

#endif
