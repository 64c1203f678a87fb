// Order statistics of a moving window: the window's values in ascending
// order (ties by arrival), each updated by one insertion and one removal
// per value, with the k-th smallest value and the forgetting-weighted
// level (the smallest value whose cumulative weight, the values summed in
// ascending order, exceeds a threshold). Two structures share this
// interface: a sorted array for short windows (an insertion moves up to w
// values, a level walks them) and, for longer ones, Fenwick trees of
// counts and weights over the ranks of a plan (the window and the next
// values sorted together once, so that every value's place is known
// before it arrives: O(log w) per insertion, removal, k-th value and
// level).
//
// A level is decided by the exact sum of the weights wherever a sum in
// doubles could fall on the wrong side of the threshold, so every result
// is a function of the window alone (its values and their ages), not of
// the way the structure reached it.
#ifndef DYAD_MODEL_FEED_ORDERWINDOW_H
#define DYAD_MODEL_FEED_ORDERWINDOW_H

#include <cstdint>
#include <vector>

#include "window.h"

namespace dyad {
namespace feed {

// One set of forgetting weights: power[a] = lambda^a by repeated products
// and total[len] = power[0] + ... + power[len-1], summed in that order.
// For lambda in [0, 1] (`exact`) cumulative weights are compared with a
// threshold exactly; otherwise they are summed in doubles in ascending
// order. `unit`: lambda = 1, every weight 1 and every sum of them exact.
struct Weights {
  double lambda = 1.0;
  bool exact = true;
  bool unit = true;
  std::vector<double> power, total;
  void make(double lam, int ages);
};

// A threshold decided by sums in doubles is taken as certain only when
// they lie farther than this share of the total weight from it (their
// errors stay below 1e-11 of it).
constexpr double LEVELMARGIN = 1e-10;

// Windows up to this length keep the sorted array.
constexpr int SHORTWINDOW = 48;

// The short form: the window's values sorted in an array.
class SortedWindow {
 public:
  // Empty window of capacity w with nsets (0..2) sets of forgetting
  // weights of the factors lambdas[]; first is the arrival number of the
  // next value.
  void reset(int w, int nsets, const double* lambdas, std::int64_t first);
  // Reads nothing ahead.
  int chunk() const { return MAXWINDOW; }
  bool planned(double) const { return true; }
  void plan(const double*, int) {}
  // Takes x in; the oldest value leaves when the window is full.
  void push(double x);
  int size() const { return ring_.len; }
  const Ring& ring() const { return ring_; }
  double kth(int k) const { return values_[static_cast<std::size_t>(k)]; }
  double total(int set) const { return weights_[set].total[static_cast<std::size_t>(ring_.len)]; }
  // The smallest value whose cumulative weight of set `set` exceeds x;
  // the largest when none does.
  double level(int set, double x) const;

 private:
  Ring ring_;
  std::int64_t next_ = 0;
  Weights weights_[2];
  // The window in ascending order: order keys, values, arrival numbers.
  std::vector<std::uint64_t> keys_;
  std::vector<double> values_;
  std::vector<std::int64_t> arrivals_;
};

// The long form: Fenwick trees over the ranks of a plan.
class RankedWindow {
 public:
  void reset(int w, int nsets, const double* lambdas, std::int64_t first);
  // The most values one plan may hold.
  int chunk() const { return chunk_; }
  // Whether the next value to arrive is planned and is x (the same bits).
  bool planned(double x) const;
  // Plans the next n values (1 <= n <= chunk()), xs[0] arriving first.
  void plan(const double* xs, int n);
  // Takes in the next planned value, x.
  void push(double x);
  int size() const { return ring_.len; }
  const Ring& ring() const { return ring_; }
  double kth(int k) const { return rankvalue_[static_cast<std::size_t>(rankofcount(k))]; }
  double total(int set) const { return weights_[set].total[static_cast<std::size_t>(ring_.len)]; }
  double level(int set, double x) const;

 private:
  int rankofcount(int k) const;
  void change(int rank, int sign);
  void buildtrees();
  // Each value held, in ascending order, as f(value, arrival) until f
  // returns true.
  template <class F>
  void ascending(const F& f) const {
    for (std::size_t r = 0; r < held_.size(); ++r)
      if (held_[r] && f(rankvalue_[r], rankarrival_[r])) return;
  }
  double largest() const;

  Ring ring_;
  std::int64_t next_ = 0;
  int nsets_ = 0;
  int chunk_ = 1;
  Weights weights_[2];
  // Rank of the value in each slot of the ring.
  std::vector<int> slotrank_;
  // The plan: its values in ascending order with their arrival numbers,
  // whether each is in the window, and each one's weight relative to the
  // plan's last arrival (power[lastarrival_ - arrival]).
  std::int64_t lastarrival_ = 0;
  std::vector<double> rankvalue_;
  std::vector<std::int64_t> rankarrival_;
  std::vector<char> held_;
  std::vector<double> rankweight_[2];
  // Fenwick trees (1-based) of the counts and the relative weights held.
  int highstep_ = 0;
  std::vector<int> counttree_;
  std::vector<double> weighttree_[2];
  // The planned arrivals: their ranks and bits, `taken_` of them arrived.
  std::vector<int> plannedrank_;
  std::vector<std::uint64_t> plannedbits_;
  std::size_t taken_ = 0;
};

}  // namespace feed
}  // namespace dyad

#endif
