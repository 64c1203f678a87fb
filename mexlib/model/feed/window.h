// Moving windows of the cleaning estimators: a ring of the last w values
// with their arrival numbers, the order key of a value, and the running
// mean and deviation of the ring (the order statistics are in
// orderwindow.h).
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

namespace dyad {
namespace feed {

// The longest window the cleaning methods accept.
constexpr int MAXWINDOW = 1000;

// Key of a double in a total order: numerical order, -0 equal to +0 and
// every NaN above +Inf (where sorting puts it), every key below KEYSTOP.
// (Inline: the order structures take one or two per value.)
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
  double reciprocal(int c) const { return reciprocals_[static_cast<std::size_t>(c)]; }
  const Ring& ring() const { return ring_; }
  std::int64_t next() const { return next_; }

 private:
  void closeblock();
  Ring ring_;
  std::int64_t next_ = 0;       // arrival number of the next value
  std::int64_t headstart_ = 0;  // first arrival number of the head block
  int toblock_ = 0;             // values until the next block starts
  std::vector<double> reciprocals_;  // reciprocals_[c] = 1/c for c = 0..2w
  Moments head_;
  std::vector<Moments> suffix_;  // per slot: moments from that value to the tail's end
};

}  // namespace feed
}  // namespace dyad

#endif
