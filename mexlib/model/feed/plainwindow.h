// The order statistics of a moving window in their plain form: the window
// sorted anew after every value, the quantiles read from the sorted
// values, the weighted ones by summing the weights in ascending order.
// Slow (O(w log w) per value) and plainly right: the reference the fast
// structures are tested against.
#ifndef DYAD_MODEL_FEED_PLAINWINDOW_H
#define DYAD_MODEL_FEED_PLAINWINDOW_H

#include <cstdint>
#include <vector>

#include "quantile.h"
#include "window.h"

namespace dyad {
namespace feed {

class PlainWindow {
 public:
  void reset(int w, int nweights, const double* lambdas, std::int64_t first);
  // Reads nothing ahead.
  int chunk() const { return MAXWINDOW; }
  bool planned(double) const { return true; }
  void plan(const double*, int) {}
  void push(double x);

  int size() const { return ring_.len; }
  const Ring& ring() const { return ring_; }
  std::int64_t next() const { return next_; }
  double kth(int k) const { return sorted_[static_cast<std::size_t>(k)].val; }
  double quantile(const QuantilePlan& pl) const {
    return quantilevalue(pl, [this](int j) { return kth(j); });
  }
  double quantile(double q) const { return quantile(quantileplan(ring_.len, q)); }
  // lambda^0 + ... + lambda^(len-1), summed in that order.
  double total(int set) const { return totals_[set][static_cast<std::size_t>(ring_.len)]; }
  // The smallest value whose cumulative weight (lambda^age, the values in
  // ascending order, ties by arrival) exceeds x, the largest when none
  // does. For factors in [0, 1] and a finite x the cumulative weights are
  // exact sums of the weights; otherwise sums in doubles.
  double wquantile(int set, double x) const;
  void wquantiles(int set, const double* xs, int k, double* out) const {
    for (int j = 0; j < k; ++j) out[j] = wquantile(set, xs[j]);
  }

 private:
  struct Item {
    std::uint64_t key;
    std::int64_t id;
    double val;
  };
  Ring ring_;
  std::int64_t next_ = 0;
  int nsets_ = 0;
  double lam_[2] = {1.0, 1.0};
  std::vector<double> pw_[2], totals_[2];
  std::vector<Item> sorted_;
};

}  // namespace feed
}  // namespace dyad

#endif
