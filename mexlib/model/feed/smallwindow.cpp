#include "smallwindow.h"

#include <cfloat>
#include <cmath>

#include "core/error.h"

#include "bits.h"

namespace dyad {
namespace feed {

namespace {

// Masks of a packed order of fields of B bits in NW words: low[i][k], the
// bits of word i that belong to fields 0..k-1 (k = 0..CAP). (Word by word:
// the masks of one field for neighbouring words are not neighbours in
// memory, so that compilers keep the words in separate registers instead
// of packing them into vector registers through memory, which stalls the
// loads that follow the stores.)
template <int B, int NW>
struct Masks {
  static constexpr int F = 64 / B;  // fields a word
  static constexpr int CAP = F * NW;
  std::uint64_t low[NW][CAP + 1];
  constexpr Masks() : low() {
    for (int k = 0; k <= CAP; ++k)
      for (int i = 0; i < NW; ++i) {
        const int below = k - i * F;  // fields of word i below field k
        low[i][k] = below <= 0 ? 0 : below >= F ? ~0ULL : (1ULL << (B * below)) - 1;
      }
  }
};
template <int B, int NW>
constexpr Masks<B, NW> MASKS{};

// Field k of the packed order X.
template <int B, int NW>
inline unsigned fieldof(const std::uint64_t* X, unsigned k) {
  constexpr unsigned F = 64 / B;
  return static_cast<unsigned>((X[k / F] >> (B * (k % F))) & ((1ULL << B) - 1));
}

// The place of the field that holds f (which one field does).
// Per word, y = word ^ (f in every field) has a zero field where f is;
// (y - ones) & ~y & highs flags every zero field and may flag fields above
// a zero one (by the borrow), never below: its lowest flag is exact.
template <int B, int NW>
inline int placeof(const std::uint64_t* X, unsigned f) {
  constexpr std::uint64_t ONES = ~0ULL / ((1ULL << B) - 1);  // 1 in every field
  constexpr std::uint64_t HIGHS = ONES << (B - 1);
  if constexpr (NW == 1) {
    const std::uint64_t y = X[0] ^ (ONES * f);
    return lowbit((y - ONES) & ~y & HIGHS) / B;
  }
  // The first word that holds it, chosen by masks (no branch, no index
  // by a variable): none is all ones while the words so far hold no flag.
  std::uint64_t first = 0, none = ~0ULL;
  int base = 0;
  for (int i = 0; i < NW; ++i) {
    const std::uint64_t y = X[i] ^ (ONES * f);
    const std::uint64_t flags = (y - ONES) & ~y & HIGHS;
    first |= flags & none;
    none &= 0 - static_cast<std::uint64_t>(flags == 0);
    base += static_cast<int>(none & (64 / B));
  }
  return base + lowbit(first) / B;
}

// Removes field at (the fields above it move down one).
template <int B, int NW>
inline void removefield(std::uint64_t* X, int at) {
  std::uint64_t down[NW];
  for (int i = 0; i < NW; ++i) down[i] = (X[i] >> B) | (i + 1 < NW ? X[i + 1 < NW ? i + 1 : i] << (64 - B) : 0);
  for (int i = 0; i < NW; ++i) {
    const std::uint64_t lo = MASKS<B, NW>.low[i][at];
    X[i] = (X[i] & lo) | (down[i] & ~lo);
  }
}

// Inserts f as field to (the fields from to on move up one; the last
// field, empty, is lost). Field to of word i is the bits of low[i][to + 1]
// not in low[i][to]: f goes there from f in every field, so that no word
// is chosen by a variable index.
template <int B, int NW>
inline void insertfield(std::uint64_t* X, unsigned to, std::uint64_t f) {
  constexpr std::uint64_t ONES = ~0ULL / ((1ULL << B) - 1);
  if constexpr (NW == 1) {
    const std::uint64_t lo = MASKS<B, NW>.low[0][to], hi = MASKS<B, NW>.low[0][to + 1];
    X[0] = (X[0] & lo) | ((X[0] << B) & ~hi) | (f << (B * to));
    return;
  }
  std::uint64_t up[NW];
  for (int i = 0; i < NW; ++i) up[i] = (X[i] << B) | (i > 0 ? X[i > 0 ? i - 1 : 0] >> (64 - B) : 0);
  for (int i = 0; i < NW; ++i) {
    const std::uint64_t lo = MASKS<B, NW>.low[i][to], hi = MASKS<B, NW>.low[i][to + 1];
    X[i] = (X[i] & lo) | (up[i] & ~hi) | (f * ONES & hi & ~lo);
  }
}

}  // namespace

void SmallWindow::reset(int w, int nweights, const double* lambdas, std::int64_t first) {
  if (w < 1 || w > MAXW) fail("SmallWindow: window length out of range");
  ring_.reset(w);
  // The slots not yet filled, and places after the last slot up to a
  // multiple of 4, hold NaN: compared as doubles a NaN is below nothing,
  // so the count of the values not above a new one may run over whole
  // groups of four slots.
  ring_.vals.assign(static_cast<std::size_t>((w + 3) / 4 * 4), NAN);
  next_ = first;
  nibbles_ = w <= 16;
  const int cap = nibbles_ ? 16 : 32;
  nsets_ = nweights;
  for (int k = 0; k < nsets_; ++k) {
    double lam = lambdas[k];
    monotone_[k] = lam >= 0.0 && lam <= 1.0;
    exactsums_[k] = lam == 0.0 || lam == 1.0;
    weighttables(lam, w, pw_[k], totals_[k]);
    // Entry j = newest + w + (cap - 1 - s) is the weight of slot s, of age
    // (newest - s) mod w = (j - cap + 1) mod w.
    std::vector<double>& bf = byfield_[k];
    bf.assign(static_cast<std::size_t>(cap - 1 + 2 * w), 0.0);
    for (int j = cap - 1; j < cap - 1 + 2 * w; ++j)
      bf[static_cast<std::size_t>(j)] = pw_[k][static_cast<std::size_t>((j - cap + 1) % w)];
  }
  for (std::uint64_t& word : order_) word = 0;
  for (Fixed& f : fixed_) f = Fixed();
  cum_.assign(static_cast<std::size_t>(cap + 1), NAN);
  cum_[0] = 0.0;
}

template <int B, int NW>
void SmallWindow::pushpacked(double x) {
  constexpr int CAP = 64 / B * NW;
  const int n = ring_.len;
  const bool full = n == ring_.w;
  const int slot = ring_.nextslot();
  const unsigned code = static_cast<unsigned>(CAP - 1 - slot);
  double* v = ring_.vals.data();
  // The oldest value (when the ring is full) leaves the order from where
  // its slot is, and its slot holds NaN until the new value is written.
  if (full) removefield<B, NW>(order_, placeof<B, NW>(order_, code));
  v[slot] = NAN;
  // The new value's place in the total order (ascending, -0 equal to
  // +0, NaN above everything, ties by arrival): after every value not
  // above it, a NaN after all. Compared as doubles that order holds except
  // for NaN, which compares false: a NaN in a slot (the oldest's, one not
  // yet filled, the places after the last) is counted below no value.
  // (Four slots at a time: fewer steps of the loop.)
  int to = n - full;
  if (x == x) {
    std::int64_t c0 = 0, c1 = 0, c2 = 0, c3 = 0;
    for (int s = 0; s < n; s += 4) {
      c0 += v[s] <= x;
      c1 += v[s + 1] <= x;
      c2 += v[s + 2] <= x;
      c3 += v[s + 3] <= x;
    }
    to = static_cast<int>(c0 + c1 + c2 + c3);
  }
  insertfield<B, NW>(order_, static_cast<unsigned>(to), code);
  // The ring, as Ring::put writes it.
  const std::size_t s = static_cast<std::size_t>(slot);
  ring_.vals[s] = x;
  ring_.ids[s] = next_;
  ring_.pos = slot + 1;
  if (ring_.pos > ring_.len) ring_.len = ring_.pos;
  ++next_;
}

double SmallWindow::exactwquantile(int set, double x) const {
  const int n = ring_.len;
  ExactSum sum(x);
  for (int k = 0; k < n; ++k) {
    const int s = slotat(k);
    sum.add(weightofslot(set, s));
    if (sum.positive()) return ring_.vals[static_cast<std::size_t>(s)];
  }
  return kth(n - 1);
}

double SmallWindow::plainwquantile(int set, double x) const {
  const int n = ring_.len;
  double cum = 0.0;
  for (int k = 0; k < n; ++k) {
    const int s = slotat(k);
    cum += weightofslot(set, s);
    if (cum > x) return ring_.vals[static_cast<std::size_t>(s)];
  }
  return kth(n - 1);
}

namespace {

// The counts of places k (1..n) surely, and possibly, not above level x
// (the cumulative weight of the first k values in order), whatever the
// order of the ages: x's place (0-based) lies between them. tot the sums
// of the weights of ages 0..k-1 (factor in [0, 1]), exact where the
// weights are 0 and 1. False where x is not finite.
bool placecounts(const double* tot, int n, bool exact, double x, int& surely, int& maybe) {
  if (!(std::fabs(x) <= DBL_MAX)) return false;
  // With the factor in [0, 1] the weights do not grow with age: the k
  // largest are those of ages 0..k-1, summing to totals[k], and the k
  // smallest sum to totals[n] - totals[n - k]. Each sum in doubles is
  // within 2n + 1 roundings of its exact value, far inside the margin;
  // where the weights are 0 and 1 the sums are exact and the rule's own
  // comparison decides (c <= x: not above).
  const double T = tot[n];
  surely = 0;
  maybe = 0;
  if (exact) {
    for (int k = 1; k <= n; ++k) {
      surely += tot[k] <= x;
      maybe += T - tot[n - k] <= x;
    }
  } else {
    const double margin = 1e-9 * T;
    for (int k = 1; k <= n; ++k) {
      surely += tot[k] < x - margin;
      maybe += T - tot[n - k] <= x + margin;
    }
  }
  return true;
}

// The place of level x that the weights of n values fix, -1 where they
// leave more than one (or x is not finite).
int fixedplaceof(const double* tot, int n, bool exact, double x) {
  int surely, maybe;
  if (!placecounts(tot, n, exact, x, surely, maybe) || surely != maybe) return -1;
  return surely < n ? surely : n - 1;
}

}  // namespace

void SmallWindow::fix(int set, const double* xs, int k) const {
  Fixed& f = fixed_[set];
  f.n = ring_.len;
  f.k = k;
  f.all = true;
  f.ranged = true;
  const int n = f.n;
  for (int j = 0; j < MAXFIXED; ++j) {
    // (the entries past the k-th hold NaN, which no level equals)
    f.x[j] = j < k ? xs[j] : NAN;
    int surely = 0, maybe = 0;
    const bool finite = j < k && placecounts(totals_[set].data(), n, exactsums_[set], xs[j], surely, maybe);
    // (as fixedplaceof(); no place lies past the last value: the largest
    // where no cumulative weight exceeds the level)
    f.at[j] = finite && surely == maybe ? (surely < n ? surely : n - 1) : -1;
    f.lo[j] = finite ? (surely < n ? surely : n - 1) : 0;
    f.hi[j] = finite ? (maybe < n ? maybe : n - 1) : 0;
    f.all = f.all && (j >= k || f.at[j] >= 0);
    f.ranged = f.ranged && (j >= k || finite);
  }
}


bool SmallWindow::fixes(int w, double lam, const double* qs, int k) {
  if (w < 1 || w > MAXW || !(lam >= 0.0 && lam <= 1.0)) return false;
  std::vector<double> pw, tot;
  weighttables(lam, w, pw, tot);
  for (int j = 0; j < k; ++j)
    if (fixedplaceof(tot.data(), w, lam == 0.0 || lam == 1.0, qs[j] * tot[static_cast<std::size_t>(w)]) < 0)
      return false;
  return true;
}

bool SmallWindow::placeranges(int w, double lam, const double* qs, int k, int* lo, int* hi) {
  if (w < 1 || w > MAXW || !(lam >= 0.0 && lam <= 1.0)) return false;
  std::vector<double> pw, tot;
  weighttables(lam, w, pw, tot);
  for (int j = 0; j < k; ++j) {
    int surely, maybe;
    if (!placecounts(tot.data(), w, lam == 0.0 || lam == 1.0, qs[j] * tot[static_cast<std::size_t>(w)], surely, maybe))
      return false;
    lo[j] = surely < w ? surely : w - 1;
    hi[j] = maybe < w ? maybe : w - 1;
  }
  return true;
}

double SmallWindow::slowwquantile(int set, double x) const {
  return std::fabs(x) <= DBL_MAX ? exactwquantile(set, x) : plainwquantile(set, x);
}

template <int B, int NW>
void SmallWindow::levels(int set, const double* xs, int k, double* out) const {
  const int n = ring_.len;
  if (n == 0) {
    for (int j = 0; j < k; ++j) out[j] = 0.0;
    return;
  }
  if (!monotone_[set]) {
    for (int j = 0; j < k; ++j) out[j] = plainwquantile(set, xs[j]);
    return;
  }
  // Up to three levels at a time (the loops unrolled for each count).
  for (int j = 0; j < k; j += 3) {
    switch (k - j) {
      case 1: decide<B, NW, 1>(set, xs + j, out + j); break;
      case 2: decide<B, NW, 2>(set, xs + j, out + j); break;
      default: decide<B, NW, 3>(set, xs + j, out + j); break;
    }
  }
}

namespace {

// The number of the sums c[1..CAP - 1] not above x, for c[1..] ascending,
// then NaN (which compares false, as if above every x): a search of four
// ways a step, the compares of a step independent and summed, so that it
// waits for two or three loads instead of four or five.
template <int CAP>
inline int notabove(const double* c, double x) {
  static_assert(CAP == 16 || CAP == 32, "the searches cover 16 or 32 sums");
  int at;
  if constexpr (CAP == 16) {
    at = 4 * ((c[4] <= x) + (c[8] <= x) + (c[12] <= x));
  } else {
    at = 8 * ((c[8] <= x) + (c[16] <= x) + (c[24] <= x));
    at += 2 * ((c[at + 2] <= x) + (c[at + 4] <= x) + (c[at + 6] <= x));
    return at + (c[at + 1] <= x);
  }
  return at + (c[at + 1] <= x) + (c[at + 2] <= x) + (c[at + 3] <= x);
}

}  // namespace

template <int B, int NW, int K>
void SmallWindow::decide(int set, const double* xs, double* out) const {
  constexpr int F = 64 / B;
  constexpr int CAP = F * NW;
  constexpr std::uint64_t MASK = (1ULL << B) - 1;
  const int n = ring_.len;
  // The cumulative weights in doubles, walking the fields word by word
  // (four a step). Weights are not negative, so the sums ascend, and each
  // is within n roundings (far below `margin`) of its exact value; where
  // every weight is 0 or 1 they are exact.
  const double* wt = byfield_[set].data() + (ring_.pos - 1 + ring_.w);
  double* c = cum_.data();
  double run = 0.0;
  for (int i = 0, kk = 0; i < NW && kk < n; ++i) {
    std::uint64_t word = order_[i];
    const int end = NW == 1 || n < kk + F ? n : kk + F;
    for (; kk + 4 <= end; kk += 4) {
      run += wt[word & MASK];
      c[kk + 1] = run;
      run += wt[(word >> B) & MASK];
      c[kk + 2] = run;
      run += wt[(word >> 2 * B) & MASK];
      c[kk + 3] = run;
      run += wt[(word >> 3 * B) & MASK];
      c[kk + 4] = run;
      word >>= 4 * B;
    }
    for (; kk < end; ++kk) {
      run += wt[word & MASK];
      c[kk + 1] = run;
      word >>= B;
    }
  }
  // For each level x, at = the number of sums not above it, the place of
  // the first above it. The sums in doubles decide when x lies farther
  // than `margin` from both sums around that place (c[at] below, c[at + 1]
  // above; c[0] = 0, and c[n + 1] is NaN, so that at = n, no value above
  // x, fails the test), or when they are exact; otherwise, and for a level
  // not finite (which fails the test), the exact sums or the plain rule
  // decide.
  const double margin = 1e-9 * total(set);
  for (int j = 0; j < K; ++j) {
    const double x = xs[j];
    const int at = notabove<CAP>(c, x);
    if (x - c[at] > margin && c[at + 1] - x > margin)
      out[j] = ring_.vals[static_cast<std::size_t>(CAP - 1) - fieldof<B, NW>(order_, static_cast<unsigned>(at))];
    else if (exactsums_[set] && x == x)
      out[j] = kth(at < n ? at : n - 1);
    else
      out[j] = slowwquantile(set, x);  // too close to call in doubles
  }
}

template void SmallWindow::pushpacked<4, 1>(double);
template void SmallWindow::pushpacked<8, 4>(double);
template void SmallWindow::levels<4, 1>(int, const double*, int, double*) const;
template void SmallWindow::levels<8, 4>(int, const double*, int, double*) const;
template void SmallWindow::decide<4, 1, 3>(int, const double*, double*) const;
template void SmallWindow::decide<8, 4, 3>(int, const double*, double*) const;

}  // namespace feed
}  // namespace dyad
