// Order statistics of a moving window by ranks known ahead.
//
// The values a window will take in next are read before they arrive (a
// plan of up to chunk() values). The plan sorts them once, together with
// the values in the window, into one ascending list (ties by arrival):
// every value that the window holds until the plan is used up has its
// place (rank) in that list. The window is then a set of ranks: a count
// tree (Fenwick) over the ranks gives the k-th smallest by one descent,
// and a tree of forgetting weights per set gives the weighted quantiles
// the same way. A value arriving or leaving changes one leaf of each tree:
// O(log w) per value; a plan costs O(w + n log n) for n values, once per
// n values.
//
// Weights. The weight of the value of age a is lambda^a, the double pw[a]
// of repeated products. The tree holds for each value a weight relative to
// the plan's first arrival `base`: pw[base - id] for a value that arrived
// before it, 1/pw[id - base] for one that arrived after; the true weights
// are these times pw[now - base]. The thresholds are scaled by
// 1/pw[now - base] instead. Sums of the trees stay within about 3e-12 of
// the window's total weight of the exact sums of the pw[a] (products and
// quotients of at most 3000 roundings each, tree sums over at most 2 n
// changes since the plan); a comparison closer than 1e-9 of the total is
// decided by the exact running sum over the window in order, so the
// results are those of the exact cumulative weights. Factors that the
// trees cannot serve (outside [0, 1], or so small that 1/pw overflows
// within a few values) are left to the block structure (suits()).
#ifndef DYAD_MODEL_FEED_RANKWINDOW_H
#define DYAD_MODEL_FEED_RANKWINDOW_H

#include <cstdint>
#include <vector>

#include "quantile.h"
#include "window.h"

namespace dyad {
namespace feed {

class RankWindow {
 public:
  // Whether the trees serve a window of capacity w with these weight sets.
  static bool suits(int w, int nweights, const double* lambdas);

  // Empty window of capacity w (1..MAXWINDOW) with nweights (0..2) sets
  // of forgetting weights; first is the arrival number the next value
  // gets; counts: whether kth() and quantile() are used.
  void reset(int w, int nweights, const double* lambdas, std::int64_t first, bool counts = true);
  // The most values one plan may hold.
  int chunk() const { return chunk_; }
  // Whether the next value to arrive is planned and is x (the same bits).
  bool planned(double x) const;
  // Plans the next n values (1 <= n <= chunk()), xs[0] arriving first.
  void plan(const double* xs, int n);
  // Takes in the next planned value (it evicts the oldest when the ring
  // is full).
  void push(double x);

  int size() const { return ring_.len; }
  const Ring& ring() const { return ring_; }
  std::int64_t next() const { return next_; }

  // The k-th smallest value (0 <= k < size()).
  double kth(int k) const { return uval_[static_cast<std::size_t>(kthpos(k))]; }
  // The three location and scale levels' values of the plans pl[0..2].
  void quantiles3(const QuantilePlan* pl, double* out) const;
  double quantile(const QuantilePlan& pl) const;
  double quantile(double q) const { return quantile(quantileplan(ring_.len, q)); }
  double total(int set) const { return totals_[set][static_cast<std::size_t>(ring_.len)]; }
  double wquantile(int set, double x) const {
    double r;
    wquantiles(set, &x, 1, &r);
    return r;
  }
  // The smallest window value whose cumulative weight (set `set`, values
  // in ascending order) exceeds xs[j], into out[j]; the largest when none
  // does.
  void wquantiles(int set, const double* xs, int k, double* out) const;

 private:
  // Ranks of the ks[j]-th smallest values (n <= 3).
  void kthpos(const int* ks, int n, int* out) const;
  int kthpos(int k) const {
    int r;
    kthpos(&k, 1, &r);
    return r;
  }
  int nextheld(int r) const;   // the first held rank after r
  int lastheld() const;
  double exactwquantile(int set, double x) const;
  void hold(int r);
  void release(int r);

  Ring ring_;
  std::vector<int> rankof_;  // per ring slot: the rank of its value
  std::int64_t next_ = 0;
  int chunk_ = 1;
  int nsets_ = 0;
  bool counts_ = true;      // the count tree is kept
  bool unit_[2] = {false, false};  // factor 1: every weight 1, sums whole numbers
  std::vector<double> pw_[2], ip_[2], totals_[2];

  // The ranked list of the present plan: keys, values, arrival numbers.
  int un_ = 0;
  int nl_ = 1;   // leaves of the trees: a power of two, at least un_
  std::vector<std::uint64_t> ukey_;
  std::vector<double> uval_;
  std::vector<std::int64_t> uid_;
  std::vector<unsigned char> held_;
  std::vector<int> cnt_;             // Fenwick tree of counts, 1-based
  std::vector<double> lw_[2];        // per rank: its weight relative to base_
  std::vector<double> wt_[2];        // Fenwick trees of the held weights, 1-based
  std::int64_t base_ = 0;
  // The planned values: their ranks and bits, pk_ of pn_ taken in.
  std::vector<int> planrank_;
  std::vector<std::uint64_t> planbits_;
  int pn_ = 0;
  int pk_ = 0;
  // Scratch of plan().
  std::vector<std::uint64_t> skey_;
  std::vector<double> sval_;
  std::vector<std::int64_t> sid_;
  std::vector<int> order_, tmp_;
  std::vector<std::uint64_t> nkey_;
  std::vector<double> nval_;
  std::vector<std::int64_t> nid_;
};

}  // namespace feed
}  // namespace dyad

#endif
