// Order statistics of a short moving window (at most MAXW values).
//
// The values stay in their ring slots; their ascending order (ties by
// arrival) is a list of slot numbers packed into machine words: 4 bits a
// slot in one word for windows up to 16 values, 8 bits a slot in four
// words up to 32. A value arriving counts the window's values not above it
// (one pass over the slots, four at a time) for its place; the oldest
// value's place is where its slot number is in the words (found a word at
// a time); the order changes by a few shifts and masks of the words. No
// branch depends on the values, so none is mispredicted, where moving the
// values of a sorted array takes a loop of a length that varies from value
// to value. The k-th smallest is read from the k-th field. A weighted
// quantile sums the weights in ascending order once for all its levels
// and finds each level by a search of four ways a step over those sums.
// O(w) per value with a small constant: the fastest form for windows of a
// few tens of values.
//
// Places fixed by the weights. Whatever the order of the values, the
// cumulative weight of the first k of them lies between the sum of the k
// smallest weights and the sum of the k largest. Where, for a level x,
// these bounds leave one place (every k up to some p has even its largest
// sum not above x, every k above p even its smallest sum above it), that place
// is the level's for every window of that length: the weighted quantile
// is the p-th smallest value, read without summing. That is so for most
// levels when the factor is close to 1 for the window's length (all three
// of the usual levels for 0.99 and 11 values). Where they leave a few
// places, the level lies between the values at the first and the last of
// them: bounds read without summing (wbounds(); the cleaning's test is
// mostly settled by them). A call's levels recur while the window's
// length stays (they are fractions of its total), so each level's places
// are found once per level and length.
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
  // The longest window this form keeps.
  static constexpr int MAXW = 32;

  // Whether the weights (factor lam) of a full window of w values fix the
  // place of each level qs[j] * total (j < k; see above).
  static bool fixes(int w, double lam, const double* qs, int k);
  // The first and the last place (0-based) the weights of a full window
  // of w values leave each level qs[j] * total (j < k), whatever the order
  // of the ages: lo[j]..hi[j] (false outside this form's windows or for a
  // factor outside [0, 1]).
  static bool placeranges(int w, double lam, const double* qs, int k, int* lo, int* hi);

  // Empty window of capacity w (1..MAXW) with nweights (0..2) sets of
  // forgetting weights; first is the arrival number the next value gets.
  void reset(int w, int nweights, const double* lambdas, std::int64_t first);
  // Reads nothing ahead.
  int chunk() const { return MAXWINDOW; }
  bool planned(double) const { return true; }
  void plan(const double*, int) {}
  void push(double x) { nibbles_ ? pushpacked<4, 1>(x) : pushpacked<8, 4>(x); }

  int size() const { return ring_.len; }
  const Ring& ring() const { return ring_; }
  std::int64_t next() const { return next_; }
  // The k-th smallest value (0-based, 0 <= k < size()).
  double kth(int k) const { return ring_.vals[static_cast<std::size_t>(slotat(k))]; }
  double quantile(const QuantilePlan& pl) const {
    return quantilevalue(pl, [this](int j) { return kth(j); });
  }
  double quantile(double q) const { return quantile(quantileplan(ring_.len, q)); }
  double total(int set) const { return totals_[set][static_cast<std::size_t>(ring_.len)]; }
  // The smallest window value whose cumulative weight (set `set`, values
  // in ascending order, ties by arrival) exceeds xs[j], into out[j]; the
  // largest when none does. For factors in [0, 1] and finite levels the
  // exact cumulative weights decide, otherwise sums in doubles.
  void wquantiles(int set, const double* xs, int k, double* out) const {
    const int n = ring_.len;
    if (n > 0 && k <= MAXFIXED && monotone_[set]) {
      const Fixed& f = fixed_[set];
      bool same = f.n == n && f.k == k;
      for (int j = 0; j < k; ++j) same = same & (f.x[j] == xs[j]);
      if (!same) fix(set, xs, k);
      if (f.all) {
        for (int j = 0; j < k; ++j) out[j] = kth(f.at[j]);
        return;
      }
    }
    if (k == 3 && ring_.len > 0 && monotone_[set])  // (the common call, direct)
      nibbles_ ? decide<4, 1, 3>(set, xs, out) : decide<8, 4, 3>(set, xs, out);
    else
      nibbles_ ? levels<4, 1>(set, xs, k, out) : levels<8, 4>(set, xs, k, out);
  }
  double wquantile(int set, double x) const {
    double r;
    wquantiles(set, &x, 1, &r);
    return r;
  }
  // Bounds on the k levels xs (k <= 3) without summing weights: level j
  // lies between lo[j] and hi[j], the values at the first and the last
  // place the weights of the present length leave it, whatever the order
  // of the values' ages (see "Places fixed by the weights"). False where
  // they are not known (a level not finite, a factor outside [0, 1], an
  // empty window).
  bool wbounds(int set, const double* xs, int k, double* lo, double* hi) const {
    const int n = ring_.len;
    if (n == 0 || k > MAXFIXED || !monotone_[set]) return false;
    const Fixed& f = fixed_[set];
    bool same = f.n == n && f.k == k;
    for (int j = 0; j < k; ++j) same = same & (f.x[j] == xs[j]);
    if (!same) fix(set, xs, k);
    if (!f.ranged) return false;
    for (int j = 0; j < k; ++j) {
      lo[j] = kth(f.lo[j]);
      hi[j] = kth(f.hi[j]);
    }
    return true;
  }

 private:
  // The order packed in fields of B bits in NW words (64 / B fields a
  // word, NW * 64 / B = CAP fields in all); field k holds CAP - 1 - s for
  // the slot s of the k-th smallest value (reversed, so that the weight of
  // field f is one table entry at a base that moves with the newest
  // value), fields after the last value 0.
  template <int B, int NW>
  void pushpacked(double x);
  template <int B, int NW>
  void levels(int set, const double* xs, int k, double* out) const;
  // The K levels xs (n >= 1, factor in [0, 1]).
  template <int B, int NW, int K>
  void decide(int set, const double* xs, double* out) const;
  // Slot of the k-th smallest value.
  int slotat(int k) const {
    if (nibbles_) return 15 - static_cast<int>((order_[0] >> (4 * k)) & 15);
    return 31 - static_cast<int>((order_[k >> 3] >> (8 * (k & 7))) & 255);
  }
  // The weight (set `set`) of the value in slot s.
  double weightofslot(int set, int s) const {
    int age = ring_.pos - 1 - s;
    return pw_[set][static_cast<std::size_t>(age < 0 ? age + ring_.w : age)];
  }
  // Level x decided by the exact cumulative weights (finite x) or by
  // sums in doubles.
  double slowwquantile(int set, double x) const;
  // The places of the k levels xs (set `set`) that the weights alone fix
  // for the present length, where they do, into fixed_[set].
  void fix(int set, const double* xs, int k) const;
  double exactwquantile(int set, double x) const;
  double plainwquantile(int set, double x) const;

  Ring ring_;
  std::int64_t next_ = 0;
  bool nibbles_ = true;  // fields of 4 bits in one word (w <= 16)
  int nsets_ = 0;
  bool monotone_[2] = {true, true};   // factor in [0, 1]: weights not negative
  bool exactsums_[2] = {false, false};  // factor 0 or 1: sums of 0 and 1, exact
  std::vector<double> pw_[2], totals_[2];
  // byfield_[set][newest + w + f]: the weight of the value whose field
  // holds f, newest the slot of the newest value (CAP - 1 + 2w entries).
  std::vector<double> byfield_[2];
  std::uint64_t order_[4] = {0, 0, 0, 0};
  // For set k, the last call's k levels x and the length n they were
  // placed for; for each level the place its answer is read from (-1
  // where the weights leave more than one; the largest's where no
  // cumulative weight exceeds it), and whether every level has one; and
  // the first and last place each level may take, where every level has
  // such a range (`ranged`).
  static constexpr int MAXFIXED = 3;
  struct Fixed {
    int n = -1;
    int k = 0;
    bool all = false;
    double x[MAXFIXED] = {};
    int at[MAXFIXED] = {};
    bool ranged = false;
    int lo[MAXFIXED] = {};
    int hi[MAXFIXED] = {};
  };
  mutable Fixed fixed_[2];
  // Scratch: cum_[0] = 0, cum_[k + 1] the cumulative weight through the
  // k-th smallest value, NaN after the last value (CAP + 1 places).
  mutable std::vector<double> cum_;
};

}  // namespace feed
}  // namespace dyad

#endif
