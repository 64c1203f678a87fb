// Moving windows of the cleaning estimators: a ring of the last w values
// with their arrival numbers, the running mean and deviation of the ring,
// and an order-statistics structure over it (plain and forgetting-weighted
// quantiles), each updated by one insertion and one removal per value.
//
// Every result is a function of the window alone (its values in arrival
// order and the arrival numbers of the values), never of the path by which
// the window was reached; so an estimator restarted from a stored window
// gives, bit for bit, what one that had run on would have given.
#ifndef DYAD_MODEL_FEED_WINDOW_H
#define DYAD_MODEL_FEED_WINDOW_H

#include <cstdint>
#include <vector>

namespace dyad {
namespace feed {

// The longest window the cleaning methods accept.
constexpr int MAXWINDOW = 1000;

// Key of a double in a total order: numerical order, -0 equal to +0 and
// every NaN above +Inf (where sorting puts it).
std::uint64_t orderkey(double v);

// The ring: slots 0..w-1, the next value goes to slot pos (back to 0 when
// pos has reached w), len filled slots. Slot s holds vals[s], arrived as
// value number ids[s] (0-based count of the channel's values).
struct Ring {
  int w = 0;
  int pos = 0;
  int len = 0;
  std::vector<double> vals;
  std::vector<std::int64_t> ids;

  // Empty ring of capacity w (1 <= w).
  void reset(int w);
  // Slot of the value `age` places before the newest (age < len).
  int slotofage(int age) const {
    int s = pos - 1 - age;
    return s < 0 ? s + w : s;
  }
  // The slot the next value goes to, and the slot it evicts (-1 if none).
  int nextslot() const { return pos >= w ? 0 : pos; }
  // Writes value number id into the next slot.
  void put(double x, std::int64_t id);
};

// Count, mean and sum of squared deviations from the mean of some values.
struct Moments {
  double n = 0.0;
  double mean = 0.0;
  double m2 = 0.0;
  void add(double x) {
    n += 1.0;
    double d = x - mean;
    mean += d / n;
    m2 += d * (x - mean);
  }
  // The moments of the values of a followed by those of b.
  static Moments join(const Moments& a, const Moments& b);
};

// Mean and deviation of a ring of capacity w. The values are split into
// blocks of w consecutive arrival numbers: the newest block (the head) is
// summed forward as values arrive; the block before it (the tail, whose
// values leave the window one by one) is summed backward once, when it
// is complete, so that the moments of every remaining part of it are
// ready. The window's moments join the tail's remaining part and the head.
class MomentWindow {
 public:
  // Empty window of capacity w; first is the arrival number the next
  // value gets.
  void reset(int w, std::int64_t first);
  // Takes value x in (it evicts the oldest when the ring is full).
  void push(double x);
  // The moments of the values in the window.
  Moments moments() const;
  const Ring& ring() const { return ring_; }
  std::int64_t next() const { return next_; }

 private:
  void closeblock();
  Ring ring_;
  std::int64_t next_ = 0;       // arrival number of the next value
  std::int64_t headstart_ = 0;  // first arrival number of the head block
  Moments head_;
  std::vector<Moments> suffix_;  // per slot: moments from that value to the tail's end
};

// Order statistics of a ring of capacity w, with up to two sets of
// forgetting weights (weight lambda^a for the value of age a).
//
// Small windows keep the slots sorted in an array; larger ones in a treap
// whose nodes are the slots, each holding its subtree's size, its newest
// arrival number and its subtree's weights relative to that newest value.
class OrderWindow {
 public:
  // Empty window of capacity w (1..MAXWINDOW) with nweights (0..2) sets
  // of forgetting weights of the factors lambdas[0..nweights-1]; first is
  // the arrival number the next value gets.
  void reset(int w, int nweights, const double* lambdas, std::int64_t first);
  void push(double x);
  int size() const { return ring_.len; }
  const Ring& ring() const { return ring_; }
  std::int64_t next() const { return next_; }

  // The k-th smallest value (0-based, 0 <= k < size()).
  double kth(int k) const;
  // The quantile rule of the plain methods at level q over the window.
  double quantile(double q) const;
  // Sum of the weights of set `set` over the window (lambda^0 + ... +
  // lambda^(len-1), summed in that order).
  double total(int set) const { return totals_[set][static_cast<std::size_t>(ring_.len)]; }
  // The smallest window value whose cumulative weight (set `set`), summing
  // the values in ascending order, exceeds x; the largest value when none
  // does. For factors in [0, 1] the cumulative weights are compared with x
  // exactly (weights lambda^a as the doubles powers(set)[a]); otherwise
  // they are summed in doubles in ascending order.
  double wquantile(int set, double x) const;
  const std::vector<double>& powers(int set) const { return pw_[set]; }

  // The values in ascending order (ties by arrival), for checks.
  std::vector<double> sorted() const;

 private:
  bool less(int a, int b) const {
    return keys_[a] != keys_[b] ? keys_[a] < keys_[b] : ring_.ids[a] < ring_.ids[b];
  }
  void insert(int slot);
  void erase(int slot);
  // treap
  void update(int t);
  void split(int t, int key, int& l, int& r);  // l: nodes less than slot key
  int merge(int l, int r);
  double weightof(int set, int slot) const {
    return pw_[set][static_cast<std::size_t>(next_ - 1 - ring_.ids[slot])];
  }
  double subtreeweight(int set, int t) const;
  int inorder(std::vector<int>& out) const;
  double exactwquantile(int set, double x) const;
  double plainwquantile(int set, double x) const;

  Ring ring_;
  std::int64_t next_ = 0;
  bool small_ = true;
  int nsets_ = 0;
  bool monotone_[2] = {true, true};
  std::vector<double> pw_[2];
  std::vector<double> totals_[2];
  std::vector<std::uint64_t> keys_;
  // small windows: slots in ascending order
  std::vector<int> order_;
  // treap
  int root_ = -1;
  std::uint64_t seed_ = 0x9e3779b97f4a7c15ULL;
  std::vector<int> left_, right_, size_;
  std::vector<std::uint32_t> prio_;
  std::vector<std::int64_t> newest_;
  std::vector<int> path_;
  std::vector<double> wsum_[2];
};

}  // namespace feed
}  // namespace dyad

#endif
