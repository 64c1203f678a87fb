#include "rankwindow.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "bits.h"

namespace dyad {
namespace feed {

namespace {

// A plan holds at most this many values, at least MINCHUNK (else the
// structure is not used).
constexpr int MAXCHUNK = 4096;
constexpr int MINCHUNK = 32;
// (the pointers' bound on their roundings counts at most 80 words)
static_assert((MAXWINDOW + MAXCHUNK + 63) / 64 <= 80, "more words than the pointers' rounding bound counts");
// The smallest weight a plan's arrivals are scaled by (its reciprocal and
// w times it stay far below the largest double).
const double SMALLEST = std::ldexp(1.0, -1000);

std::uint64_t bitsof(double x) {
  std::uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

// The longest plan for a window of capacity w: about 16 w values (the
// window's values are then a seventeenth of the ranks or more, about four
// in a word, and a pointer finds its neighbours within a word or two; the
// merge of the window's values with a plan's costs little per value), at
// least 512 (a plan's fixed costs spread over many values).
int chunkfor(int w) {
  int c = 16 * w;
  return c < 512 ? 512 : c > MAXCHUNK ? MAXCHUNK : c;
}

// The records a[0..n-1] := {keys[i], i} ordered by the key bits lo..hi
// (an ascending stable sort on those bits, hi - lo < DIGIT * PASSES): a
// radix sort by digits of DIGIT bits from bit lo up, the counts of every
// digit taken in one pass, digits that all keys share passed over.
// Returns the buffer (a or b) that holds the result.
template <int PASSES, int DIGIT>
RankKey* radixpasses(const std::uint64_t* keys, int n, int lo, int hi, RankKey* a, RankKey* b) {
  constexpr int RADIX = 1 << DIGIT;
  constexpr std::uint64_t MASK = RADIX - 1;
  const int passes = (hi - lo) / DIGIT + 1;
  int count[PASSES][RADIX] = {};
  for (int i = 0; i < n; ++i) {
    const std::uint64_t s = keys[i] >> lo;
    for (int d = 0; d < PASSES; ++d) ++count[d][(s >> (DIGIT * d)) & MASK];
  }
  RankKey* from = a;
  RankKey* to = b;
  bool sorting = false;  // (the first pass reads the keys themselves)
  for (int d = 0; d < passes; ++d) {
    int* c = count[d];
    const int shift = lo + DIGIT * d;
    if (c[(keys[0] >> shift) & MASK] == n) continue;  // one value of this digit
    int run = 0;
    for (int v = 0; v < RADIX; ++v) {
      int here = c[v];
      c[v] = run;
      run += here;
    }
    if (sorting)
      for (int i = 0; i < n; ++i) to[c[(from[i].key >> shift) & MASK]++] = from[i];
    else
      for (int i = 0; i < n; ++i) to[c[(keys[i] >> shift) & MASK]++] = RankKey{keys[i], i};
    sorting = true;
    std::swap(from, to);
  }
  if (!sorting)
    for (int i = 0; i < n; ++i) a[i] = RankKey{keys[i], i};
  return from;
}

// The fewest keys sorted by digits of 12 bits.
constexpr int LONGSORT = 2048;

// Records ordered by their keys' high bits, ties in index order, put in
// the order of their whole keys (ties still in index order) by insertion:
// a record only moves among those that share its high bits. Gives up
// (false, the records then in no useful order) once it has moved more
// than `budget` records.
bool settle(RankKey* r, int n, long budget) {
  for (int i = 1; i < n; ++i) {
    if (r[i].key >= r[i - 1].key) continue;
    const RankKey x = r[i];
    int j = i;
    for (; j > 0 && r[j - 1].key > x.key; --j) r[j] = r[j - 1];
    r[j] = x;
    budget -= i - j;
    if (budget < 0) return false;
  }
  return true;
}

}  // namespace

const RankKey* rankorder(const std::uint64_t* keys, int n, RankKey* a, RankKey* b) {
  // The bits in which the keys differ: lo..hi. The radix passes take the
  // highest 24 of them (three bytes, or for LONGSORT keys or more two
  // digits of 12 bits: there one pass fewer saves more than clearing and
  // summing the larger counts costs); keys that agree on those (a few in
  // a plan of real data, unless they are equal) are then put in order by
  // insertion; when that would take long, the passes take every bit.
  std::uint64_t diff = 0;
  for (int i = 0; i < n; ++i) diff |= keys[i] ^ keys[0];
  if (diff == 0) {
    for (int i = 0; i < n; ++i) a[i] = RankKey{keys[i], i};
    return a;
  }
  const int lo = lowbit(diff), hi = highbit(diff);
  const int first = hi - 23 > lo ? hi - 23 : lo;
  RankKey* r = n >= LONGSORT ? radixpasses<2, 12>(keys, n, first, hi, a, b) : radixpasses<3, 8>(keys, n, first, hi, a, b);
  if (first > lo && !settle(r, n, 4L * n)) r = radixpasses<8, 8>(keys, n, lo, hi, a, b);
  return r;
}

namespace {

// The first held rank after r (0 <= r < un), un if none; the bits of the
// words at or past (un + 63) / 64 are not read.
inline int heldafter(const std::uint64_t* held, int r, int un) {
  std::size_t wd = static_cast<std::size_t>(r) / 64;
  std::uint64_t b = held[wd] & (~1ULL << (r & 63));
  if (b) return static_cast<int>(wd * 64) + lowbit(b);
  const std::size_t words = static_cast<std::size_t>(un + 63) / 64;
  while (++wd < words)
    if (held[wd]) return static_cast<int>(wd * 64) + lowbit(held[wd]);
  return un;
}

// The powers lambda^a (a = 0..n) as repeated products.
void powers(double lam, std::size_t n, std::vector<double>& p) {
  p.assign(n + 1, 1.0);
  for (std::size_t a = 1; a <= n; ++a) p[a] = p[a - 1] * lam;
}

// The longest plan that the weights of factor lam allow: the arrivals of
// a plan are scaled by 1/lam^a, which must stay finite.
int chunkofweights(double lam, int most) {
  if (lam == 1.0) return most;
  if (!(lam >= 0.0 && lam < 1.0)) return 0;
  double p = 1.0;
  int n = 0;
  while (n < most && p >= SMALLEST) {
    ++n;
    p *= lam;
  }
  return n;
}

}  // namespace

bool RankWindow::suits(int w, int nweights, const double* lambdas) {
  if (w < 1 || w > MAXWINDOW) return false;
  for (int k = 0; k < nweights; ++k)
    if (chunkofweights(lambdas[k], chunkfor(w)) < MINCHUNK) return false;
  return true;
}

void RankWindow::reset(int w, int nweights, const double* lambdas, std::int64_t first) {
  ring_.reset(w);
  rankof_.assign(static_cast<std::size_t>(w), 0);
  next_ = first;
  nsets_ = nweights;
  chunk_ = chunkfor(w);
  for (int k = 0; k < nsets_; ++k) {
    double lam = lambdas[k];
    unit_[k] = lam == 1.0;
    step_[k] = (1.0 - lam) * w <= STEPSPAN;
    int c = chunkofweights(lam, chunk_);
    chunk_ = c < chunk_ ? c : chunk_;
  }
  if (chunk_ < 1) chunk_ = 1;  // not suited: the caller does not use it
  const std::size_t cap = static_cast<std::size_t>(w) + static_cast<std::size_t>(chunk_);
  for (int k = 0; k < nsets_; ++k) {
    std::size_t n = static_cast<std::size_t>(w > chunk_ ? w : chunk_);
    powers(lambdas[k], n, pw_[k]);
    ip_[k].assign(static_cast<std::size_t>(chunk_), 1.0);
    for (std::size_t a = 0; a < static_cast<std::size_t>(chunk_); ++a) ip_[k][a] = 1.0 / pw_[k][a];
    std::vector<double>& t = totals_[k];
    t.assign(static_cast<std::size_t>(w) + 1, 0.0);
    for (std::size_t a = 1; a <= static_cast<std::size_t>(w); ++a) t[a] = t[a - 1] + pw_[k][a - 1];
    lw_[k].assign(cap + 1, 0.0);
    ws_[k].assign(cap / 64 + 1, 0.0);
  }
  un_ = 0;
  uval_.assign(cap, 0.0);
  uid_.assign(cap, 0);
  held_.assign(cap / 64 + 1, 0);
  below_.assign(cap + 2, -1);
  above_.assign(cap + 2, -1);
  linked_ = false;
  for (auto& row : cp_)
    for (CountPointer& p : row) p = CountPointer();
  cprows_ = 0;
  for (auto& row : wp_)
    for (WeightPointer& p : row) p = WeightPointer();
  wkept_[0] = wkept_[1] = 0;
  planrank_.assign(static_cast<std::size_t>(chunk_), 0);
  planbits_.assign(static_cast<std::size_t>(chunk_), 0);
  pn_ = pk_ = 0;
  skey_.assign(static_cast<std::size_t>(w) + 1, 0);
  sval_.assign(static_cast<std::size_t>(w) + 1, 0.0);
  sid_.assign(static_cast<std::size_t>(w) + 1, 0);
  snew_.assign(static_cast<std::size_t>(w) + 1, 0);
  sa_.assign(static_cast<std::size_t>(chunk_), RankKey{0, 0});
  sb_.assign(static_cast<std::size_t>(chunk_), RankKey{0, 0});
  nkey_.assign(static_cast<std::size_t>(chunk_), 0);
}

template <int NSETS>
void RankWindow::merge(const double* xs, int n, int m, const RankKey* sorted) {
  double* lw0 = NSETS > 0 ? lw_[0].data() : nullptr;
  double* lw1 = NSETS > 1 ? lw_[1].data() : nullptr;
  const double* p0 = NSETS > 0 ? pw_[0].data() : nullptr;
  const double* p1 = NSETS > 1 ? pw_[1].data() : nullptr;
  const double* i0 = NSETS > 0 ? ip_[0].data() : nullptr;
  const double* i1 = NSETS > 1 ? ip_[1].data() : nullptr;
  auto window = [&](int i, int r) {
    const std::size_t ii = static_cast<std::size_t>(i), rr = static_cast<std::size_t>(r);
    const std::int64_t id = sid_[ii];
    uval_[rr] = sval_[ii];
    uid_[rr] = id;
    held_[rr / 64] |= 1ULL << (rr % 64);
    snew_[ii] = r;
    rankof_[static_cast<std::size_t>(ring_.slotofage(static_cast<int>(next_ - 1 - id)))] = r;
    if constexpr (NSETS > 0) lw0[r] = p0[base_ - id];
    if constexpr (NSETS > 1) lw1[r] = p1[base_ - id];
  };
  // Each new value after the window's values whose keys do not exceed its
  // own (the stop past them exceeds every key).
  skey_[static_cast<std::size_t>(m)] = KEYSTOP;
  int i = 0, r = 0;
  for (int j = 0; j < n; ++j, ++r) {
    const RankKey k = sorted[j];
    for (; skey_[static_cast<std::size_t>(i)] <= k.key; ++i, ++r) window(i, r);
    const std::size_t rr = static_cast<std::size_t>(r);
    uval_[rr] = xs[k.index];
    uid_[rr] = base_ + k.index;
    planrank_[static_cast<std::size_t>(k.index)] = r;
    if constexpr (NSETS > 0) lw0[r] = i0[k.index];
    if constexpr (NSETS > 1) lw1[r] = i1[k.index];
  }
  for (; i < m; ++i, ++r) window(i, r);
}

void RankWindow::plan(const double* xs, int n) {
  // The values in the window, in their order (the held ranks, ascending),
  // with their keys.
  int m = 0;
  const std::size_t words = static_cast<std::size_t>(un_ + 63) / 64;
  for (std::size_t wd = 0; wd < words; ++wd)
    for (std::uint64_t b = held_[wd]; b; b &= b - 1) {
      std::size_t r = wd * 64 + static_cast<std::size_t>(lowbit(b)), i = static_cast<std::size_t>(m++);
      skey_[i] = orderkey(uval_[r]);
      sval_[i] = uval_[r];
      sid_[i] = uid_[r];
    }
  // The new values in ascending order, ties by arrival.
  for (int i = 0; i < n; ++i) nkey_[static_cast<std::size_t>(i)] = orderkey(xs[i]);
  const RankKey* sorted = rankorder(nkey_.data(), n, sa_.data(), sb_.data());
  // Both merged (the window's values arrived first: before the new ones
  // among equals), with each rank's relative weight.
  base_ = next_;
  un_ = m + n;
  std::fill(held_.begin(), held_.begin() + static_cast<long>((un_ + 63) / 64), 0ULL);
  if (nsets_ == 0)
    merge<0>(xs, n, m, sorted);
  else if (nsets_ == 1)
    merge<1>(xs, n, m, sorted);
  else
    merge<2>(xs, n, m, sorted);
  // The pointers: the k-th held value is the k-th of the window's values
  // in order; the weights below a pointer are summed anew when next used.
  for (auto& row : cp_)
    for (CountPointer& p : row)
      if (p.k >= 0) p.rank = snew_[static_cast<std::size_t>(p.k)];
  // The list of held ranks serves the count pointers when two or more
  // are in use (for one it costs more than it saves).
  int placed = 0;
  for (int row = 0; row < cprows_; ++row)
    for (const CountPointer& p : cp_[row]) placed += p.k >= 0;
  if (placed >= 2)
    link();
  else
    linked_ = false;
  sumwords();
  for (int q = 0; q < n; ++q) planbits_[static_cast<std::size_t>(q)] = bitsof(xs[q]);
  pn_ = n;
  pk_ = 0;
}

void RankWindow::link() {
  int prev = -1;
  const std::size_t words = static_cast<std::size_t>(un_ + 63) / 64;
  for (std::size_t wd = 0; wd < words; ++wd)
    for (std::uint64_t b = held_[wd]; b; b &= b - 1) {
      const int r = static_cast<int>(wd * 64) + lowbit(b);
      below_[static_cast<std::size_t>(r + 1)] = prev;
      above_[static_cast<std::size_t>(prev + 1)] = r;
      prev = r;
    }
  above_[static_cast<std::size_t>(prev + 1)] = un_;
  below_[static_cast<std::size_t>(un_ + 1)] = prev;
  linked_ = true;
}

int RankWindow::nextheld(int r) const {
  int q = r + 1;
  if (q >= un_) return un_;
  std::size_t wd = static_cast<std::size_t>(q) / 64;
  std::uint64_t b = held_[wd] & (~0ULL << (q & 63));
  const std::size_t words = static_cast<std::size_t>(un_ + 63) / 64;
  while (!b) {
    if (++wd >= words) return un_;
    b = held_[wd];
  }
  return static_cast<int>(wd * 64) + lowbit(b);
}

int RankWindow::prevheld(int r) const {
  int q = r - 1;
  if (q < 0) return -1;
  std::size_t wd = static_cast<std::size_t>(q) / 64;
  std::uint64_t b = held_[wd] & (~0ULL >> (63 - (q & 63)));
  while (!b) {
    if (wd == 0) return -1;
    b = held_[--wd];
  }
  return static_cast<int>(wd * 64) + highbit(b);
}

void RankWindow::push(double x) {
  const int s = ring_.nextslot();
  const int r = planrank_[static_cast<std::size_t>(pk_++)];
  const bool full = ring_.len == ring_.w;
  const int old = full ? rankof_[static_cast<std::size_t>(s)] : -1;
  if (linked_) {
    // The neighbours' links: the new rank between the held rank below it
    // (the old rank still held; mostly in r's word) and that one's upper
    // neighbour, then the old one taken out (its own links still name its
    // neighbours, the new rank among them).
    const std::uint64_t under = held_[static_cast<std::size_t>(r) / 64] & ((1ULL << (r & 63)) - 1);
    const int lo = under ? (r & ~63) + highbit(under) : prevheld(r);
    const int hi = above_[static_cast<std::size_t>(lo + 1)];
    above_[static_cast<std::size_t>(lo + 1)] = r;
    below_[static_cast<std::size_t>(hi + 1)] = r;
    below_[static_cast<std::size_t>(r + 1)] = lo;
    above_[static_cast<std::size_t>(r + 1)] = hi;
    if (full) {
      const int ol = below_[static_cast<std::size_t>(old + 1)], oh = above_[static_cast<std::size_t>(old + 1)];
      above_[static_cast<std::size_t>(ol + 1)] = oh;
      below_[static_cast<std::size_t>(oh + 1)] = ol;
    }
  }
  held_[static_cast<std::size_t>(r) / 64] |= 1ULL << (r & 63);
  if (full) held_[static_cast<std::size_t>(old) / 64] &= ~(1ULL << (old & 63));
  if (linked_) {
    // The k-th held rank R moves one held rank, to its linked neighbour,
    // when R lies between the new rank and the old one: down (the new
    // value below R, the old one at or above it) for R in r + 1 .. old, up
    // for R in old .. r - 1. With no old value, old lies above every rank.
    // Whether a pointer moves is a coin toss: chosen by a conditional
    // move, not a branch; the direction is the same for every pointer.
    // (down is a coin toss too: the ends are a minimum and a maximum, r and
    // gone never equal, and the list is chosen by an index, which
    // compilers keep free of branches)
    const int gone = full ? old : INT32_MAX;
    const bool down = r < gone;
    const int first = std::min(r + 1, gone), last = std::max(gone, r - 1);
    const int* const lists[2] = {above_.data() + 1, below_.data() + 1};
    const int* to = lists[down];
    for (int row = 0; row < cprows_; ++row)
      for (CountPointer& p : cp_[row]) {
        if (p.k < 0) continue;
        const int R = p.rank;
        const bool moves = static_cast<unsigned>(R - first) <= static_cast<unsigned>(last - first);
        const int nb = to[R];
        p.rank = moves ? nb : R;
      }
  } else {
    // The k-th held rank R: one held rank lower when the new value lies
    // below R and the old one does not (or is R itself), one higher when the
    // new value lies above R and the old one does not (or is R). Whether a
    // pointer moves, and which way, is a coin toss, so both neighbours are
    // read from R's word and the move is chosen without a branch; only a
    // neighbour outside that word takes the search (rarely: a word holds
    // several of the window's ranks). With no old value, old lies above
    // every rank.
    const int gone = full ? old : INT32_MAX;
    for (int row = 0; row < cprows_; ++row)
      for (CountPointer& p : cp_[row]) {
        if (p.k < 0) continue;
        const int R = p.rank;
        // a = r - R is never 0 (the new rank was not held); the pointer moves
        // when a and g = gone - R have opposite signs or g is 0, down when a
        // is negative. As masks of all ones or none.
        const int a = r - R, g = gone - R;
        const int move = ((a ^ g) >> 31) | -static_cast<int>(g == 0);
        const int down = move & (a >> 31);
        const std::uint64_t word = held_[static_cast<std::size_t>(R) / 64];
        const std::uint64_t low = (1ULL << (R & 63)) - 1;
        const std::uint64_t below = word & low, above = word & (~low << 1);
        // The neighbour on the side of the move outside R's word: the search.
        const std::uint64_t side = (below & static_cast<std::uint64_t>(static_cast<std::int64_t>(down))) |
                                   (above & ~static_cast<std::uint64_t>(static_cast<std::int64_t>(down)));
        if ((side == 0) & (move != 0)) {
          p.rank = down ? prevheld(R) : nextheld(R);
          continue;
        }
        const int base = R & ~63;
        const int pv = base + highbit(below | 1);
        const int nx = base + lowbit(above | (1ULL << 63));
        const int to = nx ^ ((nx ^ pv) & down);
        p.rank = R ^ ((R ^ to) & move);
      }
  }
  // The weight below a pointer: the new value's added, the old one's taken
  // off when below it (kept or masked to 0, not a branch: a coin toss; with
  // no old value, old = -1 lies below every pointer but weighs 0); a
  // pointer at the old value moves on. The words' sums likewise.
  for (int k = 0; k < nsets_; ++k) {
    if (unit_[k]) continue;
    const double* lw = lw_[k].data();
    double* ws = ws_[k].data();
    const double vn = lw[r];
    const double vo = full ? lw[old] : 0.0;
    ws[static_cast<unsigned>(r) / 64] += vn;
    if (full) ws[static_cast<unsigned>(old) / 64] -= vo;
    for (std::uint32_t m = wkept_[k]; m; m &= m - 1) {
      WeightPointer& p = wp_[k][lowbit(m)];
      p.below += keepif(vn, r < p.rank);
      p.below -= keepif(vo, old < p.rank);
      if (old == p.rank) p.rank = heldafter(held_.data(), old, un_);
    }
  }
  // The ring, as Ring::put writes it (s is its next slot).
  const std::size_t slot = static_cast<std::size_t>(s);
  ring_.vals[slot] = x;
  ring_.ids[slot] = next_;
  ring_.pos = s + 1;
  if (ring_.pos > ring_.len) ring_.len = ring_.pos;
  rankof_[slot] = r;
  ++next_;
}

int RankWindow::kthrank(int k, int slot) {
  if (cprows_ < 1) cprows_ = 1;
  return kthrank(k, cp_[0][slot]);
}

int RankWindow::kthrank(int k, CountPointer& p) {
  if (p.k >= 0 && p.k - k <= 8 && k - p.k <= 8) {
    // From where it is, a held place at a time.
    for (; p.k < k; ++p.k) p.rank = nextheld(p.rank);
    for (; p.k > k; --p.k) p.rank = prevheld(p.rank);
    return p.rank;
  }
  // Anew: the words' counts up to the word holding it.
  int rem = k;
  const std::size_t words = static_cast<std::size_t>(un_ + 63) / 64;
  for (std::size_t wd = 0; wd < words; ++wd) {
    std::uint64_t b = held_[wd];
    int c = bitcount(b);
    if (rem < c) {
      for (; rem > 0; --rem) b &= b - 1;
      p.k = k;
      p.rank = static_cast<int>(wd * 64) + lowbit(b);
      return p.rank;
    }
    rem -= c;
  }
  p.k = -1;
  return 0;  // not reached: k < size()
}

double RankWindow::movedquantile(const QuantilePlan& pl, int slot) {
  // The pointer moved to the lower rank, then read there; an upper rank
  // more than one above the lower (not made by quantileplan) by a pointer
  // of its own.
  const int rlo = kthrank(pl.lo, slot);
  if (!pl.interpolate || pl.b == 0.0 || pl.hi <= pl.lo + 1) return atpointer(pl, rlo);
  CountPointer once;
  const double vhi = uval_[static_cast<std::size_t>(kthrank(pl.hi, once))];
  double r = pl.a * uval_[static_cast<std::size_t>(rlo)];  // (as quantilevalue())
  r += pl.b * vhi;
  return r;
}

double RankWindow::exactwquantile(int set, double x) const {
  const double* p = pw_[set].data();
  const std::int64_t now = next_ - 1;
  ExactSum sum(x);
  const std::size_t words = static_cast<std::size_t>(un_ + 63) / 64;
  for (std::size_t wd = 0; wd < words; ++wd)
    for (std::uint64_t b = held_[wd]; b; b &= b - 1) {
      std::size_t r = wd * 64 + static_cast<std::size_t>(lowbit(b));
      sum.add(p[now - uid_[r]]);
      if (sum.positive()) return uval_[r];
    }
  return uval_[static_cast<std::size_t>(prevheld(un_))];
}

void RankWindow::sumwords() {
  const std::size_t words = static_cast<std::size_t>(un_ + 63) / 64;
  for (int k = 0; k < nsets_; ++k) {
    if (unit_[k]) continue;
    double* lw = lw_[k].data();
    double* ws = ws_[k].data();
    for (std::size_t wd = 0; wd < words; ++wd) {
      double sum = 0.0;
      for (std::uint64_t b = held_[wd]; b; b &= b - 1) sum += lw[wd * 64 + static_cast<std::size_t>(lowbit(b))];
      ws[wd] = sum;
    }
    lw[un_] = HUGE_VAL;
    for (WeightPointer& p : wp_[k]) p.moves = MAXMOVES;
    // (a guard to be placed anew is not kept: the next bound places it)
    wkept_[k] &= 7u;
  }
}

void RankWindow::place(int set, WeightPointer& p, double T) const {
  const double* ws = ws_[set].data();
  const std::size_t words = static_cast<std::size_t>(un_ + 63) / 64;
  std::size_t wd = 0;
  double below = 0.0;
  while (wd + 1 < words && below + ws[wd] <= T) below += ws[wd++];
  p.below = below;
  p.rank = held_[wd] ? static_cast<int>(wd * 64) + lowbit(held_[wd]) : heldafter(held_.data(), static_cast<int>(wd * 64), un_);
  p.moves = wordroundings() + static_cast<int>(words);
}

double RankWindow::wquantileslow(int set, double x, double T, double margin, int r, double below) const {
  if (x != x || x == HUGE_VAL) return uval_[static_cast<std::size_t>(prevheld(un_))];  // no weight exceeds it
  if (x == -HUGE_VAL) return uval_[static_cast<std::size_t>(nextheld(-1))];         // the first one does
  if (r == un_ && T - below > margin) return uval_[static_cast<std::size_t>(prevheld(un_))];
  return exactwquantile(set, x);  // too close to call in doubles
}

void RankWindow::wquantiles(int set, const double* xs, int k, double* out) {
  const int len = ring_.len;
  if (len == 0) {
    for (int j = 0; j < k; ++j) out[j] = 0.0;
    return;
  }
  if (unit_[set]) {
    // Every weight 1: the cumulative weight of the j-th smallest is j + 1,
    // above x first at j = floor(x).
    for (int j = 0; j < k; ++j) {
      double x = xs[j];
      int at = x != x || x >= len ? len - 1 : x < 0.0 ? 0 : static_cast<int>(std::floor(x));
      if (cprows_ < set + 1) cprows_ = set + 1;
      out[j] = uval_[static_cast<std::size_t>(kthrank(at, cp_[set][j]))];
    }
    return;
  }
  if ((wkept_[set] & ((1u << k) - 1)) != (1u << k) - 1) keeplevels(set, k);
  if (step_[set])
    weightlevels<true, true>(set, 0, xs, k, out);
  else
    weightlevels<false, true>(set, 0, xs, k, out);
}

template <bool STEP, bool READ>
void RankWindow::weightlevels(int set, int first, const double* xs, int k, double* out) {
  const std::int64_t now = next_ - 1;
  const double sc = ip_[set][static_cast<std::size_t>(now - base_)];
  const double margin = 1e-9 * total(set) * sc;
  const double* lw = lw_[set].data();
  const std::uint64_t* held = held_.data();
  const double* ws = ws_[set].data();
  const std::size_t un = static_cast<std::size_t>(un_);
  for (int j = 0; j < k; ++j) {
    // The level in relative weights; one past the doubles is held to the
    // largest double (no cumulative weight comes near either), so that the
    // stop past the last rank (lw[un_] = +inf) exceeds every level; NaN
    // stays (no comparison holds: the slow path).
    const double T = std::min(xs[j] * sc, DBL_MAX);
    WeightPointer& p = wp_[set][first + j];
    if (p.moves >= MAXMOVES) place(set, p, T);
    std::size_t r = static_cast<std::size_t>(p.rank);
    double below = p.below;
    double F = below + lw[r];
    int moves = p.moves;
    if constexpr (STEP) {
      // One held rank either way, without a branch: where a level mostly
      // stays or moves one held rank, whether it moves, and which way, is
      // a coin toss. Both neighbours are read from the pointer's word and
      // the move is chosen by an index; a neighbour outside the word, or
      // a longer move, fails the test below and takes the walk from
      // there. (At r = un_ the word r / 64 may lie past the plan's: the
      // neighbour above is held to un_ and never taken, F being +inf
      // there; only bits below r are read for the one below.)
      const std::size_t base = r & ~std::size_t{63};
      const std::uint64_t word = held[r / 64];
      const std::uint64_t under = word & ((1ULL << (r % 64)) - 1), over = word & (~1ULL << (r % 64));
      const std::size_t up = std::min(base + static_cast<std::size_t>(lowbit(over | (1ULL << 63))), un);
      const std::size_t down = base + static_cast<std::size_t>(highbit(under | 1));
      const int way = ((F <= T) & (over != 0)) + 2 * ((below > T) & (under != 0));  // (not both: below <= F)
      const std::size_t rs[3] = {r, up, down};
      const double bs[3] = {below, F, below - lw[down]};
      const double Fs[3] = {F, F + lw[up], below};
      r = rs[way];
      below = bs[way];
      F = Fs[way];
      moves += way != 0;
      // (one branch for the three tests: they rarely fail)
      if ((T - below > margin) & (F - T > margin) & (r < un)) {
        p.rank = static_cast<int>(r);
        p.below = below;
        p.moves = moves;
        if constexpr (READ) out[j] = uval_[r];
        continue;
      }
    }
    // The walk: to the held rank r whose cumulative weight F first
    // exceeds T, forward while F <= T, back while the weight below is
    // above T (at most one of the two holds), through the held bits of a
    // word kept in b.
    if (F <= T) {
      std::size_t wd = r / 64;
      std::uint64_t b = held[wd] & (~1ULL << (r % 64));
      do {
        below = F;
        ++moves;
        if (!b) {
          // Past the held ranks of word wd: whole words the level passes,
          // by their sums, then the next word holding a rank, or past the
          // last.
          const std::size_t words = (un + 63) / 64;
          ++wd;
          while (wd < words && below + ws[wd] <= T) {
            below += ws[wd++];
            moves += wordroundings() + 1;  // the word's error and the add
          }
          while (wd < words && !held[wd]) ++wd;
          if (wd >= words) {
            r = un;
            F = HUGE_VAL;  // lw[un_]
            break;
          }
          b = held[wd];
        }
        r = wd * 64 + static_cast<std::size_t>(lowbit(b));
        b &= b - 1;
        F = below + lw[r];
      } while (F <= T);
    } else if (below > T) {
      // (at r = un_ the word r / 64 may lie past the plan's: no bit of it
      // is read when un_ is a multiple of 64, and only bits below r else)
      std::size_t wd = r / 64;
      std::uint64_t b = held[wd] & ((1ULL << (r % 64)) - 1);
      do {
        if (!b) {
          // Below the held ranks of word wd: whole words the level passes
          // back, then the last word before holding a rank; none: the
          // first held rank, with nothing below it.
          while (wd > 0 && below - ws[wd - 1] > T) {
            below -= ws[--wd];
            moves += wordroundings() + 1;
          }
          while (wd > 0 && !held[wd - 1]) --wd;
          if (wd == 0) {
            r = static_cast<std::size_t>(nextheld(-1));
            F = below + lw[r];
            break;
          }
          b = held[--wd];
        }
        const std::size_t h = static_cast<std::size_t>(highbit(b));
        b &= ~(1ULL << h);
        r = wd * 64 + h;
        F = below;  // the weight below the rank above, the cumulative at r
        below -= lw[r];
        ++moves;
      } while (below > T);
    }
    p.rank = static_cast<int>(r);
    p.below = below;
    p.moves = moves;
    if constexpr (!READ) continue;
    // (one branch for the three tests: they rarely fail)
    if ((T - below > margin) & (F - T > margin) & (r < un)) {
      out[j] = uval_[r];
      continue;
    }
    out[j] = wquantileslow(set, xs[j], T, margin, static_cast<int>(r), below);
  }
}

void RankWindow::keeplevels(int set, int k) {
  WeightPointer* w = wp_[set];
  for (int j = 0; j < k; ++j) {
    if (kept(set, j)) continue;
    const int lo = guardof(j, false), hi = guardof(j, true);
    w[j] = kept(set, lo) ? w[lo] : kept(set, hi) ? w[hi] : WeightPointer();
    wkept_[set] |= 1u << j;
  }
}

void RankWindow::boundsfromlevels(int set) {
  WeightPointer* w = wp_[set];
  for (int j = 0; j < 3; ++j) {
    if (!kept(set, j)) continue;
    for (int g : {guardof(j, false), guardof(j, true)})
      if (kept(set, g)) w[g] = w[j];
    w[j] = WeightPointer();
    wkept_[set] &= ~(1u << j);
  }
}

void RankWindow::dropbounds(int set) {
  keeplevels(set, 3);
  for (int g = 3; g < NWEIGHTPOINTERS; ++g) wp_[set][g] = WeightPointer();
  wkept_[set] &= 7u;
}

bool RankWindow::guardbound(int set, const BoundScale& bs, int g, double x, bool upper, double spread, double& v) {
  const double T = x * bs.sc;
  if (!(std::fabs(T) <= DBL_MAX)) return false;  // (NaN too)
  wkept_[set] |= 1u << g;
  // Past a level less the spread, the weight below the guard lies under
  // the level (and above it past a level plus the spread): the test
  // below holds but for the doubles' error, or past the ends.
  const double tot = total(set);
  const double xg = upper ? x + spread * tot : x - spread * tot;
  weightlevels<false, false>(set, g, &xg, 1, nullptr);
  const WeightPointer& p = wp_[set][g];
  return upper ? bounds<true>(set, p, T, bs.margin, v) : bounds<false>(set, p, T, bs.margin, v);
}

}  // namespace feed
}  // namespace dyad
