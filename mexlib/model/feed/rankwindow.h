// Order statistics of a moving window by ranks known ahead.
//
// The values a window will take in next are read before they arrive (a
// plan of up to chunk() values). The plan sorts them once, together with
// the values in the window, into one ascending list (ties by arrival):
// every value that the window holds until the plan is used up has its
// place (rank) in that list, and the window is a set of ranks (a bitmap).
// Each quantile the caller asks for keeps a pointer into the list: the
// k-th held rank, or for a weighted quantile the held rank where the
// cumulative weight crosses its level, with the weight of the held ranks
// below it. A value arriving or leaving moves a pointer by at most one
// held rank, or changes its weight below; a new level moves it to its
// place from where it was. The moves are found in the bitmap a word at a
// time, or, while two or more count pointers are in use, in a list that
// links each held rank to its held neighbours (kept by each value in and
// out, so that a pointer's move is one read). A plan costs O(w + n) for n
// values (a radix sort and a merge), once per n values. A weighted level
// can also be bounded without being found (wbound()): by its pointer, or
// by guard pointers beside it that move only when the level passes them.
//
// Weights. The weight of the value of age a is lambda^a, the double pw[a]
// of repeated products. The pointers sum for each value a weight relative
// to the plan's first arrival `base`: pw[base - id] for a value that
// arrived before it, 1/pw[id - base] for one that arrived after; the true
// weights are these times pw[now - base], and the levels are scaled by
// 1/pw[now - base] instead. Each relative weight is within 3000
// roundings of the exact product (each pw[a] within a roundings of
// lambda^a). The relative weight of the window only grows during a plan
// (an arrival outweighs every value it evicts), so every rounding made
// during a plan, in a sum of held weights, is within 1.2e-16 of the
// window's present total.
// Each word of 64 ranks keeps the sum of its held relative weights: summed
// anew by a plan (under 64 roundings in a word, under 64 of its total in
// all words together) and then kept by push (two roundings per value), so
// that after k values of a plan a word's sum, and all words' together, lie
// within 64 + 2k roundings of their exact sums (wordroundings()). A
// pointer counts the roundings in its sum (`moves`). It is placed anew by
// every plan, summing the words below it (their errors and one rounding
// each); then each held rank it passes is one more rounding, and each
// word it passes whole by its sum (a move longer than the rest of a word:
// windows long against 1 / (1 - lambda)) is that word's error and one
// more. Each value in or out is one more rounding (under 2 chunk() before
// the next plan). A call places a pointer anew when its count has reached
// MAXMOVES, and then passes each held rank, and each of the at most 80
// words (a word's error under 8300 roundings), once at most (a call moves
// one way). Its sum so stays within 1.8e6 roundings (about 2e-10) of the
// window's total weight of the exact sum of the pw[a]. A comparison closer
// than 1e-9 of the total is decided by the exact running sum over the
// window in order, so the results are those of the exact cumulative
// weights, however the doubles were summed.
// Factors the relative weights cannot serve (outside [0, 1], or so small
// that 1/pw overflows within a few values) are left to the block
// structure (suits()).
#ifndef DYAD_MODEL_FEED_RANKWINDOW_H
#define DYAD_MODEL_FEED_RANKWINDOW_H

#include <cstdint>
#include <cstring>
#include <vector>

#include "bits.h"
#include "quantile.h"
#include "window.h"

namespace dyad {
namespace feed {

// A key and the index of its value (the records a plan sorts).
struct RankKey {
  std::uint64_t key;
  int index;
};

// The records {keys[i], i} (i = 0..n-1, n >= 1) in ascending order of
// their keys, ties in index order, in a or in b (scratch of n records
// each; the result is in the one returned).
const RankKey* rankorder(const std::uint64_t* keys, int n, RankKey* a, RankKey* b);

class RankWindow {
 public:
  // Whether the relative weights serve a window of capacity w with these
  // weight sets.
  static bool suits(int w, int nweights, const double* lambdas);

  // Empty window of capacity w (1..MAXWINDOW) with nweights (0..2) sets
  // of forgetting weights; first is the arrival number the next value gets.
  void reset(int w, int nweights, const double* lambdas, std::int64_t first);
  // The most values one plan may hold.
  int chunk() const { return chunk_; }
  // Whether the next value to arrive is planned and is x (the same bits).
  bool planned(double x) const {
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return pk_ < pn_ && planbits_[static_cast<std::size_t>(pk_)] == b;
  }
  // Plans the next n values (1 <= n <= chunk()), xs[0] arriving first.
  void plan(const double* xs, int n);
  // Takes in the next planned value (it evicts the oldest when the ring
  // is full).
  void push(double x);
  // push() for a caller whose window has one set of weights: the usual
  // state then, a full window, one set of weights below 1 and no count
  // pointers, taken in here without a call (the four guards of
  // guardbounds(), method 104's between reads of its levels, followed
  // without a loop); any other by push().
  void pushweighted(double x) {
    if (!((ring_.len == ring_.w) & !linked_ & (cprows_ == 0) & (nsets_ == 1) & !unit_[0])) {
      push(x);
      return;
    }
    const Step t = takeplanned(x);
    auto follow = [&](WeightPointer& p) {
      p.below += keepif(t.vn, t.r < p.rank);
      p.below -= keepif(t.vo, t.old < p.rank);
      if (t.old == p.rank) p.rank = nextheld(t.old);
    };
    WeightPointer* w = wp_[0];
    if (wkept_[0] == GUARDS4) {
      for (int g : {guardof(1, false), guardof(1, true), guardof(2, false), guardof(0, true)}) follow(w[g]);
    } else {
      for (std::uint32_t m = wkept_[0]; m; m &= m - 1) follow(w[lowbit(m)]);
    }
  }

  // A run of values for a caller that tests each value, before it is
  // taken in, by the four guards of guardbounds() (set 0, the levels
  // xs[0..2] of a full window): the usual state of pushweighted() with
  // those guards, and no other pointer, kept. From value(i) on, each value
  // that is planned and whose test is settled (settles(x, v) by the four
  // bounds v[0..3] of guardbounds(), the guards holding; every value
  // when !test) is taken in as pushweighted() takes it in, the guards'
  // ranks, weights below and values kept in locals meanwhile; a guard
  // that no longer holds is walked as wbound() walks it (`spread`). Stops
  // at n, at a value not planned or not settled (not taken in), where a
  // walk finds no bound or after a guard has moved past the last rank, or
  // before the first value in any state but that one; returns the index
  // of the first value not taken in. The guards hold, move and settle
  // exactly as keptwithin()'s guardbounds() and wbound() and
  // pushweighted() would find them value by value.
  template <class Value, class Settles>
  std::size_t guardrun(std::size_t i, std::size_t n, const double* xs, double spread, bool test,
                       const Value& value, const Settles& settles) {
    if (!((ring_.len == ring_.w) & !linked_ & (cprows_ == 0) & (nsets_ == 1) & !unit_[0] &
          (wkept_[0] == GUARDS4) & (pk_ > 0)))
      return i;
    // (copies, so that what they read stays in registers)
    const Value valueof = value;
    const Settles settled = settles;
    WeightPointer* w = wp_[0];
    const int ga = guardof(1, false), gb = guardof(1, true), gc = guardof(2, false), gd = guardof(0, true);
    int ra = 0, rb = 0, rc = 0, rd = 0;
    double ba = 0.0, bb = 0.0, bc = 0.0, bd = 0.0, v[4], lwb = 0.0, lwd = 0.0;
    const int un = un_;
    const double* lw = lw_[0].data();
    const double* uv = uval_.data();
    const double* ip = ip_[0].data();
    // (the guards into locals, and back)
    auto load = [&]() {
      ra = w[ga].rank, rb = w[gb].rank, rc = w[gc].rank, rd = w[gd].rank;
      if (!((ra < un) & (rb < un) & (rc < un) & (rd < un))) return false;
      ba = w[ga].below, bb = w[gb].below, bc = w[gc].below, bd = w[gd].below;
      v[0] = uv[ra], v[1] = uv[rb], v[2] = uv[rc], v[3] = uv[rd];
      lwb = lw[rb], lwd = lw[rd];
      return true;
    };
    auto store = [&]() {
      w[ga].rank = ra, w[gb].rank = rb, w[gc].rank = rc, w[gd].rank = rd;
      w[ga].below = ba, w[gb].below = bb, w[gc].below = bc, w[gd].below = bd;
    };
    if (!load()) return i;
    const double c0 = xs[0], c1 = xs[1], c2 = xs[2], mt = 1e-9 * total(0);
    const std::size_t planned = static_cast<std::size_t>(pn_ - pk_);
    const std::size_t last = n - i < planned ? n : i + planned;
    for (; i < last; ++i) {
      const double x = valueof(i);
      std::uint64_t bits;
      std::memcpy(&bits, &x, sizeof bits);
      if (planbits_[static_cast<std::size_t>(pk_)] != bits) break;
      if (test) {
        // (boundscale() and guardbounds(), the same doubles)
        const double sc = ip[static_cast<std::size_t>(next_ - 1 - base_)];
        const double T0 = c0 * sc, T1 = c1 * sc, T2 = c2 * sc, m = mt * sc;
        const bool ha = T1 - ba > m, hb = bb + lwb - T1 > m, hc = T2 - bc > m, hd = bd + lwd - T0 > m;
        if (!(ha & hb & hc & hd)) {
          // The guards the levels have passed, walked (where a walk finds no
          // bound, the guards are left as the walks have left them).
          store();
          const BoundScale bs{sc, m};
          double u;
          if (!((ha || guardbound(0, bs, ga, c1, false, spread, u)) && (hb || guardbound(0, bs, gb, c1, true, spread, u)) &&
                (hc || guardbound(0, bs, gc, c2, false, spread, u)) && (hd || guardbound(0, bs, gd, c0, true, spread, u)) &&
                load()))
            return i;
        }
        if (!settled(x, v)) break;
      }
      // (pushweighted(), the guards in locals)
      const Step t = takeplanned(x);
      const int r = t.r, old = t.old;
      const double vn = t.vn, vo = t.vo;
      ba += keepif(vn, r < ra), bb += keepif(vn, r < rb), bc += keepif(vn, r < rc), bd += keepif(vn, r < rd);
      ba -= keepif(vo, old < ra), bb -= keepif(vo, old < rb), bc -= keepif(vo, old < rc), bd -= keepif(vo, old < rd);
      // A guard at the old value moves on to the next held rank.
      if ((old == ra) | (old == rb) | (old == rc) | (old == rd)) {
        if (old == ra) ra = nextheld(old);
        if (old == rb) rb = nextheld(old);
        if (old == rc) rc = nextheld(old);
        if (old == rd) rd = nextheld(old);
        if (!((ra < un) & (rb < un) & (rc < un) & (rd < un))) {
          ++i;  // (taken in)
          break;
        }
        v[0] = uv[ra], v[1] = uv[rb], v[2] = uv[rc], v[3] = uv[rd];
        lwb = lw[rb], lwd = lw[rd];
      }
    }
    store();
    return i;
  }

  int size() const { return ring_.len; }
  const Ring& ring() const { return ring_; }
  std::int64_t next() const { return next_; }

  // The k-th smallest value (0 <= k < size()), by pointer `slot` (0..2).
  double kth(int k, int slot = 0) { return uval_[static_cast<std::size_t>(kthrank(k, slot))]; }
  double quantile(const QuantilePlan& pl, int slot = 0) {
    // A plan whose lower rank is where its pointer already is (the usual
    // case once the window is full): read here, without a call.
    const CountPointer& p = cp_[0][slot];
    if (p.k == pl.lo) return atpointer(pl, p.rank);
    return movedquantile(pl, slot);
  }
  double quantile(double q) { return quantile(quantileplan(ring_.len, q)); }
  // The values of the three plans pl[0..2].
  void quantiles3(const QuantilePlan* pl, double* out) {
    // (the three pointers at their plans' lower ranks: one test)
    const CountPointer* p = cp_[0];
    if ((p[0].k == pl[0].lo) & (p[1].k == pl[1].lo) & (p[2].k == pl[2].lo)) {
      for (int j = 0; j < 3; ++j) out[j] = atpointer(pl[j], p[j].rank);
      return;
    }
    for (int j = 0; j < 3; ++j) out[j] = quantile(pl[j], j);
  }
  double total(int set) const { return totals_[set][static_cast<std::size_t>(ring_.len)]; }
  // The smallest window value whose cumulative weight (set `set`, values
  // in ascending order, ties by arrival) exceeds xs[j], into out[j] (k <=
  // 3, by pointers j); the largest when none does.
  void wquantiles(int set, const double* xs, int k, double* out);
  // Bounds on the weighted levels, for a caller that needs the levels
  // only as far as a test on them goes. A pointer at held rank R bounds
  // the level from below by R's value when the weight below R does not
  // exceed the level (the level's rank is R or above), from above when
  // the cumulative weight at R does (R or below). wbound() asks the
  // level's own pointer (pointer `level` of wquantiles(), 0..2) where it
  // is kept, then the level's guard on that side, a pointer of its own
  // walked, when the level has passed it, to x less or plus `spread`
  // times the total weight (so mostly not moved at all). False where a
  // bound is not known (x not finite, a guard past the ends): the caller
  // then asks for the levels themselves. The tests have the margin of the
  // levels' own reads over the doubles' error, so a bound always holds.
  // The scale of the relative weights and that margin, per call of the
  // caller: boundscale().
  struct BoundScale {
    double sc, margin;
  };
  // (none where every weight is 1 or the window is empty: false)
  bool boundscale(int set, BoundScale& bs) const {
    if (unit_[set] || ring_.len == 0) return false;
    bs.sc = ip_[set][static_cast<std::size_t>(next_ - 1 - base_)];
    bs.margin = 1e-9 * total(set) * bs.sc;
    return true;
  }
  // A bound v on wquantile(set, x) from above (UPPER) or below.
  template <bool UPPER>
  bool wbound(int set, const BoundScale& bs, int level, double x, double spread, double& v) {
    const double T = x * bs.sc;
    const int g = guardof(level, UPPER);
    // (each test fails for NaN, so does the bound)
    if (kept(set, level) && bounds<UPPER>(set, wp_[set][level], T, bs.margin, v)) return true;
    if (kept(set, g) && bounds<UPPER>(set, wp_[set][g], T, bs.margin, v)) return true;
    return guardbound(set, bs, g, x, UPPER, spread, v);
  }
  // The four bounds of a test on a location and a spread, in one go by
  // their guards alone (as wbound() would find them there): the location
  // (level 1) from below and above, the upper level (2) from below, the
  // lower one (0) from above, for the levels xs[0..2]. False unless each
  // of those guards is kept and bounds its level; the caller then asks
  // wbound() for each (which moves a guard the level has passed).
  // guardrun() makes the same test in the same doubles on its guards in
  // locals (a shared helper there cost 4 % more instructions a value).
  bool guardbounds(int set, const BoundScale& bs, const double* xs, double* v) const {
    if ((wkept_[set] & GUARDS4) != GUARDS4) return false;
    const WeightPointer& a = wp_[set][guardof(1, false)];
    const WeightPointer& b = wp_[set][guardof(1, true)];
    const WeightPointer& c = wp_[set][guardof(2, false)];
    const WeightPointer& d = wp_[set][guardof(0, true)];
    const double* lw = lw_[set].data();
    const int un = un_;
    // (each comparison fails for NaN; a guard past the last rank bounds
    // nothing; a kept guard is placed: a plan leaves none kept)
    if (!((a.rank < un) & (b.rank < un) & (c.rank < un) & (d.rank < un))) return false;
    const double T0 = xs[0] * bs.sc, T1 = xs[1] * bs.sc, T2 = xs[2] * bs.sc, m = bs.margin;
    const bool holds = (T1 - a.below > m) & (b.below + lw[b.rank] - T1 > m) & (T2 - c.below > m) &
                       (d.below + lw[d.rank] - T0 > m);
    if (!holds) return false;
    v[0] = uval_[static_cast<std::size_t>(a.rank)];
    v[1] = uval_[static_cast<std::size_t>(b.rank)];
    v[2] = uval_[static_cast<std::size_t>(c.rank)];
    v[3] = uval_[static_cast<std::size_t>(d.rank)];
    return true;
  }
  // After the levels were read: each guard in use moved to its level's
  // pointer (the tightest bound there is), and the levels' pointers no
  // longer kept (wquantiles() takes them up again from their guards).
  void boundsfromlevels(int set);
  // The guards no longer kept (their levels' pointers first taken up
  // from them).
  void dropbounds(int set);
  double wquantile(int set, double x) {
    double r;
    wquantiles(set, &x, 1, &r);
    return r;
  }

 private:
  // The steps of pushweighted() but the pointers' (the window full, one
  // set of weights, no list of held ranks): the next planned value, of
  // rank r and relative weight vn, held in place of the oldest (old, vo)
  // in the bitmap, the words' sums and the ring.
  struct Step {
    int r, old;
    double vn, vo;
  };
  Step takeplanned(double x) {
    const int s = ring_.nextslot();
    const int r = planrank_[static_cast<std::size_t>(pk_++)];
    const int old = rankof_[static_cast<std::size_t>(s)];
    std::uint64_t* held = held_.data();
    held[static_cast<unsigned>(r) / 64] |= 1ULL << (r & 63);
    held[static_cast<unsigned>(old) / 64] &= ~(1ULL << (old & 63));
    const double* lw = lw_[0].data();
    double* ws = ws_[0].data();
    const double vn = lw[r], vo = lw[old];
    ws[static_cast<unsigned>(r) / 64] += vn;
    ws[static_cast<unsigned>(old) / 64] -= vo;
    const std::size_t slot = static_cast<std::size_t>(s);
    ring_.vals[slot] = x;
    ring_.ids[slot] = next_;
    ring_.pos = s + 1;
    rankof_[slot] = r;
    ++next_;
    return Step{r, old, vn, vo};
  }
  // Counts: the k-th held rank.
  struct CountPointer {
    int k = -1;  // -1: not placed
    int rank = 0;
  };
  // Weights: a held rank (or un_ past the last) and the relative weight
  // of the held ranks below it.
  // (MAXMOVES or more: to be placed anew)
  static constexpr int MAXMOVES = 1 << 20;
  static constexpr int NWEIGHTPOINTERS = 9;
  struct WeightPointer {
    int rank = 0;
    double below = 0.0;
    int moves = MAXMOVES;  // roundings in `below` but push's since placed
  };
  // The roundings by which a word's sum, or all words' together, may
  // differ from the exact sum of its held weights.
  int wordroundings() const { return 64 + 2 * pk_; }
  // The window's m values (skey_, sval_, sid_, in order) and the plan's n
  // (xs, in the order `sorted`) merged into the ranks 0..un_-1.
  template <int NSETS>
  void merge(const double* xs, int n, int m, const RankKey* sorted);
  double movedquantile(const QuantilePlan& pl, int slot);
  // The plan's value when its lower rank is the held rank R: the
  // arithmetic of quantilevalue(), the upper rank (lo + 1 or lo itself)
  // the held one after R.
  double atpointer(const QuantilePlan& pl, int R) const {
    const double v = uval_[static_cast<std::size_t>(R)];
    if (!pl.interpolate) return v;
    double r = pl.a * v;
    if (pl.b != 0.0) {
      const int up = pl.hi == pl.lo ? R : linked_ ? above_[static_cast<std::size_t>(R) + 1] : nextheld(R);
      r += pl.b * uval_[static_cast<std::size_t>(up)];
    }
    return r;
  }
  int kthrank(int k, int slot);
  int kthrank(int k, CountPointer& p);
  int nextheld(int r) const;  // the first held rank after r, un_ if none
  int prevheld(int r) const;  // the last held rank before r, -1 if none
  double exactwquantile(int set, double x) const;
  // The word sums of the held weights, after a plan; the pointers unplaced.
  void sumwords();
  // p at the held rank of the first word whose sum takes the cumulative
  // weight above T (or the last word), the weight below summed anew.
  void place(int set, WeightPointer& p, double T) const;
  // wquantiles() by the weight pointers first.. first + k - 1 (k <= 3),
  // each first tried one held rank either way when STEP (step_[set]);
  // unless READ the pointers are only moved (out is not written).
  template <bool STEP, bool READ>
  void weightlevels(int set, int first, const double* xs, int k, double* out);
  // A level the pointer's doubles did not decide (or NaN, or infinite).
  double wquantileslow(int set, double x, double T, double margin, int r, double below) const;
  // The pointers kept by push: bit j for wp_[set][j].
  bool kept(int set, int j) const { return (wkept_[set] >> j) & 1u; }
  // The guard of level `level` on one side.
  static constexpr int guardof(int level, bool upper) { return 3 + 2 * level + (upper ? 1 : 0); }
  // The guards of guardbounds(), as bits of wkept_.
  static constexpr std::uint32_t GUARDS4 = (1u << (3 + 2 * 1)) | (1u << (3 + 2 * 1 + 1)) | (1u << (3 + 2 * 2)) |
                                           (1u << (3 + 2 * 0 + 1));
  // Each level pointer 0..k-1 not kept taken up from a guard of its level
  // that is (else to be placed anew), and kept.
  void keeplevels(int set, int k);
  // Whether pointer p bounds the level T (relative weights) from above
  // (UPPER) or below, its value then in v.
  template <bool UPPER>
  bool bounds(int set, const WeightPointer& p, double T, double margin, double& v) const {
    const std::size_t r = static_cast<std::size_t>(p.rank);
    const bool side = UPPER ? p.below + lw_[set][r] - T > margin : T - p.below > margin;
    const bool holds = (p.moves < MAXMOVES) & (r < static_cast<std::size_t>(un_)) & side;
    if (holds) v = uval_[r];
    return holds;
  }
  // A bound of wbound() by guard g (a pointer number), walked first.
  bool guardbound(int set, const BoundScale& bs, int g, double x, bool upper, double spread, double& v);

  Ring ring_;
  std::vector<int> rankof_;  // per ring slot: the rank of its value
  std::int64_t next_ = 0;
  int chunk_ = 1;
  int nsets_ = 0;
  bool unit_[2] = {false, false};  // factor 1: every weight 1
  std::vector<double> pw_[2], ip_[2], totals_[2];

  // The ranked list of the present plan: values, arrival numbers,
  // the held ranks (a bitmap) and each rank's relative weight per set.
  int un_ = 0;
  std::vector<double> uval_;
  std::vector<std::int64_t> uid_;
  std::vector<std::uint64_t> held_;
  // The held ranks as a list in order, while two or more count pointers
  // are in use (linked_; made by a plan, kept by push):
  // below_[r + 1] and above_[r + 1] are the held neighbours of held rank
  // r (-1 and un_ past the ends; entries 0 and un_ + 1 for those).
  std::vector<int> below_, above_;
  bool linked_ = false;
  void link();  // the list anew from the bitmap
  std::vector<double> lw_[2];  // (and +inf at un_: a stop for the walks)
  std::vector<double> ws_[2];  // per word of held_: its held ranks' lw_
  std::int64_t base_ = 0;
  CountPointer cp_[2][3];  // plain quantiles: cp_[0]; factor 1: cp_[set]
  int cprows_ = 0;         // the rows of cp_ in use (push moves only these)
  // Per set: the levels' pointers 0..2, then the guards of wbound(),
  // below and above level j at 3 + 2 j and 4 + 2 j (guardof()).
  WeightPointer wp_[2][NWEIGHTPOINTERS];
  std::uint32_t wkept_[2] = {0, 0};  // the weight pointers kept by push (bits)
  // Whether a set's pointers first try one held rank either way without
  // a branch: where a level mostly stays or moves one held rank a call,
  // (1 - lambda) w at most STEPSPAN (a level moves about a third of that
  // many held ranks a call, each way; beyond it the walk alone is faster).
  static constexpr double STEPSPAN = 1.5;
  bool step_[2] = {false, false};
  // The planned values: their ranks and bits, pk_ of pn_ taken in.
  std::vector<int> planrank_;
  std::vector<std::uint64_t> planbits_;
  int pn_ = 0;
  int pk_ = 0;
  // Scratch of plan().
  std::vector<std::uint64_t> skey_;
  std::vector<double> sval_;
  std::vector<std::int64_t> sid_;
  std::vector<int> snew_;  // the new rank of each of the window's values
  std::vector<RankKey> sa_, sb_;
  std::vector<std::uint64_t> nkey_;
};

}  // namespace feed
}  // namespace dyad

#endif
