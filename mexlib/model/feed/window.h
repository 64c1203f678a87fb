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
#include <cstring>
#include <vector>

#include "quantile.h"

namespace dyad {
namespace feed {

// The longest window the cleaning methods accept.
constexpr int MAXWINDOW = 1000;

// Key of a double in a total order: numerical order, -0 equal to +0 and
// every NaN above +Inf (where sorting puts it), every key below KEYSTOP
// (a stop for a merge). (Inline: the order structures take one or two per
// value.)
constexpr std::uint64_t KEYSTOP = ~0ULL;
inline std::uint64_t orderkey(double v) {
  constexpr std::uint64_t SIGN = 0x8000000000000000ULL, INF = 0x7FF0000000000000ULL;
  std::uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  const std::uint64_t mag = b & ~SIGN;
  // (by the bits, without a branch: a plan takes one for each value)
  b = mag == 0 ? 0 : b;  // -0 as +0
  // Negative numbers in reverse, above them the positive ones; every
  // non-NaN key lies below the NaN key.
  const std::uint64_t key = b ^ ((0 - (b >> 63)) | SIGN);
  return mag > INF ? KEYSTOP - 1 : key;
}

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
// The divisions by counts use the reciprocals inv[c] = 1/c of a table.
struct Moments {
  double n = 0.0;
  double mean = 0.0;
  double m2 = 0.0;
  void add(double x, const double* inv) {
    n += 1.0;
    double d = x - mean;
    mean += d * inv[static_cast<int>(n)];
    m2 += d * (x - mean);
  }
  // The moments of the values of a followed by those of b.
  static Moments join(const Moments& a, const Moments& b, const double* inv);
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
  // 1/c for counts c = 1..w.
  double reciprocal(int c) const { return inv_[static_cast<std::size_t>(c)]; }
  const Ring& ring() const { return ring_; }
  std::int64_t next() const { return next_; }

 private:
  void closeblock();
  Ring ring_;
  std::int64_t next_ = 0;       // arrival number of the next value
  std::int64_t headstart_ = 0;  // first arrival number of the head block
  int toblock_ = 0;             // values until the next block starts
  std::vector<double> inv_;     // inv_[c] = 1/c for c = 0..2w
  Moments head_;
  std::vector<Moments> suffix_;  // per slot: moments from that value to the tail's end
};

// Order statistics of a ring of capacity w, with up to two sets of
// forgetting weights (weight lambda^a for the value of age a).
//
// The values are kept in ascending order (ties by arrival) in a list of
// blocks of at most cap values (cap about 2 sqrt(w), at most MAXBLOCK);
// each block holds its values' keys, values and arrival numbers together, its newest arrival and its weights relative to that newest value,
// refreshed when its values change. As the window is first in, first out,
// a new value goes after all equal ones and the value leaving is the first
// of its equals, so places are found by counting keys. An insertion or a
// removal moves at most cap values and refreshes one or two blocks; an
// order statistic or a set of weighted quantiles walks the blocks and
// then within them: O(sqrt w).
class OrderWindow {
 public:
  static constexpr int MAXBLOCK = 64;

  // Empty window of capacity w (1..MAXWINDOW) with nweights (0..2) sets
  // of forgetting weights of the factors lambdas[0..nweights-1]; first is
  // the arrival number the next value gets.
  void reset(int w, int nweights, const double* lambdas, std::int64_t first);
  // Reads nothing ahead.
  int chunk() const { return MAXWINDOW; }
  bool planned(double) const { return true; }
  void plan(const double*, int) {}
  void push(double x);
  int size() const { return ring_.len; }
  const Ring& ring() const { return ring_; }
  std::int64_t next() const { return next_; }

  // The k-th smallest value (0-based, 0 <= k < size()).
  double kth(int k) const {
    return order_.size() == 1 ? pool_[static_cast<std::size_t>(order_[0])].it[k].val : kthblocks(k);
  }
  // Position of the block holding the k-th smallest value, and of the
  // block a key goes into (after its equals when orequal, before them
  // otherwise).
  // The quantile rule of the plain methods at level q over the window.
  double quantile(double q) const;
  // The same by a plan made for the window's present size.
  double quantile(const QuantilePlan& pl) const {
    return quantilevalue(pl, [this](int j) { return kth(j); });
  }
  // Sum of the weights of set `set` over the window (lambda^0 + ... +
  // lambda^(len-1), summed in that order).
  double total(int set) const { return totals_[set][static_cast<std::size_t>(ring_.len)]; }
  // The smallest window value whose cumulative weight (set `set`), summing
  // the values in ascending order, exceeds x; the largest value when none
  // does. For factors in [0, 1] the cumulative weights are compared with x
  // exactly (weights lambda^a as the doubles powers(set)[a]); otherwise
  // they are summed in doubles in ascending order.
  double wquantile(int set, double x) const {
    double r;
    wquantiles(set, &x, 1, &r);
    return r;
  }
  // The same for the k thresholds xs[0] <= xs[1] <= ... in one walk.
  void wquantiles(int set, const double* xs, int k, double* out) const;
  const std::vector<double>& powers(int set) const { return pw_[set]; }

  // The values in ascending order (ties by arrival), for checks.
  std::vector<double> sorted() const;
  int blocks() const { return static_cast<int>(order_.size()); }

 private:
  struct Item {
    std::uint64_t key;
    double val;
    std::int64_t id;
  };
  // Changes a block's weights take one by one before they are summed anew.
  static constexpr int RESUM = 32;
  struct Block {
    int n = 0;
    int stale = 0;  // changes since the weights were summed
    Item it[MAXBLOCK];
  };
  double kthblocks(int k) const;
  static int countbelow(const Block& b, std::uint64_t key, bool orequal);
  std::size_t blockofkey(std::uint64_t key, bool orequal) const;
  void restart();  // start_ from count_
  void insert(std::uint64_t key, double x, std::int64_t id);
  // Within one block: the value (oldkey, oldid) leaves, (key, x) arrives as
  // value next_; false (nothing changed) when the value is not found.
  bool replace(Block& b, std::uint64_t oldkey, std::int64_t oldid, std::uint64_t key, double x);
  void erase(std::uint64_t key, std::int64_t id);
  // Sums block j's weights anew (and its newest arrival).
  void refresh(std::size_t j);
  double exactwquantile(int set, double x) const;
  double plainwquantile(int set, double x) const;

  Ring ring_;
  std::int64_t next_ = 0;
  int cap_ = MAXBLOCK;
  int nsets_ = 0;
  bool monotone_[2] = {true, true};
  bool exactsums_[2] = {false, false};  // weights only 0 and 1
  std::vector<double> pw_[2];
  std::vector<double> totals_[2];
  // The blocks live in a pool; order_ lists them in ascending order, with
  // each one's last key and count beside it, so that finding a block reads
  // two short arrays and a split or a join moves only those.
  std::vector<Block> pool_;
  std::vector<int> free_;
  std::vector<int> order_;
  std::vector<std::uint64_t> last_;
  std::vector<int> count_;
  std::vector<int> start_;  // values in the blocks before each block
  // Per block in order: its newest arrival and its weights relative to it.
  std::vector<std::int64_t> newest_;
  std::vector<double> wsum_[2];
  Block& blockat(std::size_t j) { return pool_[static_cast<std::size_t>(order_[j])]; }
  const Block& blockat(std::size_t j) const { return pool_[static_cast<std::size_t>(order_[j])]; }
  void sync(std::size_t j) {
    const Block& b = blockat(j);
    count_[j] = b.n;
    last_[j] = b.n ? b.it[b.n - 1].key : 0;
  }
  // A new block after position j (from the pool), or the block at
  // position j back to the pool.
  std::size_t addblock(std::size_t j);
  void dropblock(std::size_t j);
};

}  // namespace feed
}  // namespace dyad

#endif
