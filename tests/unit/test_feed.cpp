// Cleaning windows: both order-statistics structures against a sort of
// the window, the quantile rules, the exact weighted comparison, the
// window moments against a two-pass sum, restarts from a stored window,
// and the cleaning against its plain form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <vector>

#include "core/error.h"
#include "core/interrupt.h"
#include "model/feed/clean.h"
#include "model/feed/orderwindow.h"
#include "model/feed/quantile.h"
#include "model/feed/window.h"

using namespace dyad::feed;

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();

// The last len values of xs up to (and with) index i, oldest first.
std::vector<double> windowof(const std::vector<double>& xs, std::size_t i, int w) {
  std::size_t from = i + 1 >= static_cast<std::size_t>(w) ? i + 1 - w : 0;
  return std::vector<double>(xs.begin() + static_cast<long>(from), xs.begin() + static_cast<long>(i) + 1);
}

// A series with repeated values and a few NaNs and infinities.
std::vector<double> series(std::size_t n, unsigned seed) {
  std::mt19937 g(seed);
  std::normal_distribution<double> nd;
  std::uniform_int_distribution<int> small(-3, 3);
  std::vector<double> xs(n);
  for (std::size_t i = 0; i < n; ++i) {
    int kind = static_cast<int>(g() % 20);
    xs[i] = kind == 0 ? small(g) : kind == 1 ? NaN : kind == 2 ? (g() % 2 ? Inf : -Inf) : nd(g);
  }
  return xs;
}

bool same(double a, double b) { return (a != a && b != b) || a == b; }

bool samebits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The forgetting weights of a window of len values, oldest first (the
// newest weighs 1, each older one lam times the next), and their total
// summed from the newest.
std::vector<double> forgettingweights(int len, double lam, double& tot) {
  std::vector<double> wt(static_cast<std::size_t>(len));
  double p = 1.0;
  tot = 0.0;
  for (int a = 0; a < len; ++a) {  // age a is wt[len-1-a]
    wt[static_cast<std::size_t>(len - 1 - a)] = p;
    tot += p;
    p *= lam;
  }
  return wt;
}

}  // namespace

TEST(FeedOrder, KeysOrderNumbersWithNaNOnTop) {
  std::vector<double> v = {-Inf, -1e300, -1.0, -5e-324, 0.0, 5e-324, 1.0, 1e300, Inf, NaN};
  for (std::size_t i = 0; i + 1 < v.size(); ++i) EXPECT_LT(orderkey(v[i]), orderkey(v[i + 1])) << i;
  EXPECT_EQ(orderkey(-0.0), orderkey(0.0));
  EXPECT_EQ(orderkey(-NaN), orderkey(NaN));
  // (every NaN, whatever its sign and payload, and nothing else)
  for (std::uint64_t bits : {0x7FF0000000000001ULL, 0xFFF0000000000001ULL, 0x7FFFFFFFFFFFFFFFULL, 0xFFF8000000000000ULL}) {
    double x;
    std::memcpy(&x, &bits, sizeof x);
    EXPECT_EQ(orderkey(x), orderkey(NaN)) << std::hex << bits;
  }
  EXPECT_LT(orderkey(Inf), orderkey(NaN));
  EXPECT_LT(orderkey(NaN), KEYSTOP);
  EXPECT_LT(orderkey(-Inf), orderkey(-std::numeric_limits<double>::max()));
}


// Takes xs[i] into a window, planning ahead where the structure reads
// ahead (as the cleaning does: up to chunk() values from there).
template <class Order>
void takein(Order& ow, const std::vector<double>& xs, std::size_t i) {
  if (!ow.planned(xs[i]))
    ow.plan(xs.data() + i, static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(ow.chunk()), xs.size() - i)));
  ow.push(xs[i]);
}

static std::vector<double> sortedwindow(std::vector<double> win) {
  std::stable_sort(win.begin(), win.end(), [](double a, double b) { return orderkey(a) < orderkey(b); });
  return win;
}

// Every order statistic of every window against a stable sort of it (a
// stride of them in the longest windows), and the quantile rule.
template <class Order>
void checkorder(const std::vector<double>& xs, int w, const char* what) {
  Order ow;
  ow.reset(w, 0, nullptr, 0);
  for (std::size_t i = 0; i < xs.size(); ++i) {
    takein(ow, xs, i);
    const std::vector<double> win = windowof(xs, i, w), s = sortedwindow(win);
    ASSERT_EQ(ow.size(), static_cast<int>(win.size())) << what;
    const int step = w > 300 ? 37 : 1;
    for (int k = 0; k < ow.size(); k += step)
      ASSERT_TRUE(samebits(ow.kth(k), s[static_cast<std::size_t>(k)])) << what << " w " << w << " i " << i << " k " << k;
    ASSERT_TRUE(samebits(ow.kth(ow.size() - 1), s.back())) << what << " w " << w << " i " << i;
    for (double q : {0.5, 0.84135, 0.15865}) {
      const double got = quantilerule(ow.size(), q, [&](int k) { return ow.kth(k); });
      ASSERT_TRUE(same(got, winquant(static_cast<int>(win.size()), win.data(), q))) << what << " w " << w << " i " << i;
    }
  }
}

// Random series with ties, signed zeros, NaNs and infinities, and series
// that put every new value at one end of the order or among many equal
// ones, in both structures at the lengths each serves.
TEST(FeedOrder, OrderStatisticsMatchASortOfTheWindow) {
  for (int w : {1, 2, 5, 11, 47, 48, 49, 64, 137, 300, 1000}) {
    std::vector<double> xs = series(3 * static_cast<std::size_t>(w) + 300, static_cast<unsigned>(w));
    for (std::size_t i = 0; i < xs.size(); i += 9) xs[i] = i % 2 ? 0.0 : -0.0;
    const std::size_t n = 2 * static_cast<std::size_t>(w) + 40;
    std::vector<double> up(n), down(n), flat(n, 2.0), saw(n), twoval(n);
    for (std::size_t i = 0; i < n; ++i) {
      up[i] = static_cast<double>(i);
      down[i] = -static_cast<double>(i);
      saw[i] = static_cast<double>(i % 37);
      twoval[i] = (i / 50) % 2 ? NaN : 1.0;
    }
    for (const auto& c : {std::make_pair(&xs, "random"), std::make_pair(&up, "ascending"),
                          std::make_pair(&down, "descending"), std::make_pair(&flat, "constant"),
                          std::make_pair(&saw, "saw"), std::make_pair(&twoval, "two values")}) {
      if (w <= SHORTWINDOW) checkorder<SortedWindow>(*c.first, w, c.second);
      checkorder<RankedWindow>(*c.first, w, c.second);
      if (HasFatalFailure()) return;
    }
  }
}

// The weighted rule: exact cumulative weights for factors in [0, 1] and a
// finite level, sums in doubles in ascending order otherwise; ix orders
// the window (ascending, ties in window order).
// (The exact sums are taken where the sums in doubles, whose error stays
// below 1e-13 of the total here, come within 1e-6 of the total of x.)
// *misplaced tells whether the sums in doubles alone would give another
// value.
static double weightedrule(const std::vector<double>& win, const std::vector<std::size_t>& ix,
                           const std::vector<double>& wt, double lam, double x, bool* misplaced = nullptr) {
  const bool exact = lam >= 0.0 && lam <= 1.0 && std::isfinite(x);
  double total = 0.0, cum = 0.0;
  for (double v : wt) total += v;
  std::size_t found = ix.back();
  bool near = false;
  for (std::size_t k : ix) {
    near = near || std::fabs(cum + wt[k] - x) <= 1e-6 * total || std::fabs(cum - x) <= 1e-6 * total;
    cum += wt[k];
    if (cum > x) {
      found = k;
      break;
    }
  }
  if (misplaced) *misplaced = false;
  if (!exact || !(near || std::fabs(cum - x) <= 1e-6 * total)) return win[found];
  ExactSum sum(x);
  std::size_t at = ix.back();
  for (std::size_t k : ix) {
    sum.add(wt[k]);
    if (sum.positive()) {
      at = k;
      break;
    }
  }
  if (misplaced) *misplaced = !samebits(win[at], win[found]);
  return win[at];
}

static std::vector<std::size_t> ascendingorder(const std::vector<double>& win) {
  std::vector<std::size_t> ix(win.size());
  for (std::size_t j = 0; j < ix.size(); ++j) ix[j] = j;
  std::stable_sort(ix.begin(), ix.end(), [&](std::size_t a, std::size_t b) { return orderkey(win[a]) < orderkey(win[b]); });
  return ix;
}

// Both sets of weights of a window after each value against the rule, at
// the three levels of the cleaning, at levels on the cumulative weights
// summed in doubles and one double either side of them (where rounding
// alone would misplace a level the exact sums decide), at the ends and
// beyond them (below 0, the total, 1e300, infinities, NaN: the largest
// value when no cumulative weight exceeds the level), for factors whose
// weights are all 1, halve, vanish or grow, on random series and on
// ascending and descending ones (cumulative weights within 2^-w of the
// levels). Both structures where the short one serves the length.
// Returns the number of levels where sums in doubles would misplace it.
static int checkweighted(int w, double lam, int kind) {
  std::vector<double> xs = series(2 * static_cast<std::size_t>(w) + 300, static_cast<unsigned>(w * 17 + 3));
  for (std::size_t i = 0; i < xs.size(); i += 5) xs[i] = std::round(xs[i]);
  for (std::size_t i = 2; i < xs.size(); i += 9) xs[i] = i % 2 ? 0.0 : -0.0;
  if (kind)
    for (std::size_t i = 0; i < xs.size(); ++i) xs[i] = kind == 1 ? static_cast<double>(i) : -static_cast<double>(i);
  const double lams[2] = {lam, 0.9};
  SortedWindow sw;
  RankedWindow rw;
  const bool short_ = w <= SHORTWINDOW;
  if (short_) sw.reset(w, 2, lams, 0);
  rw.reset(w, 2, lams, 0);
  std::mt19937 g(static_cast<unsigned>(w));
  std::uniform_real_distribution<double> u(0.0, 1.0);
  int rounded = 0;
  for (std::size_t i = 0; i < xs.size(); ++i) {
    if (short_) takein(sw, xs, i);
    takein(rw, xs, i);
    // (every window up to 64 values, a stride of the longer ones)
    if (w > 64 && i % (w >= 1000 ? 29 : 7) != 0) continue;
    const std::vector<double> win = windowof(xs, i, w);
    const std::vector<std::size_t> ix = ascendingorder(win);
    for (int set = 0; set < 2; ++set) {
      double tot;
      const std::vector<double> wt = forgettingweights(static_cast<int>(win.size()), lams[set], tot);
      EXPECT_EQ(rw.total(set), tot);
      std::vector<double> levels = {0.15865 * tot, 0.5 * tot, 0.84135 * tot, u(g) * tot, tot, -1.0, 0.0, 1e-300,
                                    std::nextafter(tot, Inf), std::nextafter(tot, 0.0), 2 * tot, 1e300, -1e300,
                                    Inf, -Inf, NaN};
      // the cumulative weights in doubles (every one in windows up to 16
      // values, a stride of them in longer ones)
      double cum = 0.0;
      for (std::size_t j = 0; j < ix.size(); ++j) {
        cum += wt[ix[j]];
        if (win.size() > 16 && (j + i) % (win.size() > 64 ? 53 : 9) != 0) continue;
        for (double x : {cum, std::nextafter(cum, -Inf), std::nextafter(cum, Inf)}) levels.push_back(x);
      }
      for (double x : levels) {
        bool misplaced;
        const double want = weightedrule(win, ix, wt, lams[set], x, &misplaced);
        rounded += misplaced;
        const bool ok = samebits(rw.level(set, x), want) && (!short_ || samebits(sw.level(set, x), want));
        if (!ok) {
          ADD_FAILURE() << "w " << w << " lambda " << lams[set] << " kind " << kind << " i " << i << " level " << x;
          return rounded;
        }
      }
    }
  }
  return rounded;
}

TEST(FeedOrder, WeightedLevelsFollowTheExactRule) {
  int rounded = 0;
  for (int w : {1, 2, 5, 11, 16, 32, 48, 49, 64, 101, 300, 1000})
    for (double lam : {1.0, 0.99, 0.97, 0.9, 0.5, 0.1, 0.0, 1e-300, 1.5, -0.5}) {
      // (the longer windows with fewer factors)
      if (w == 1000 && lam != 0.9) continue;
      if (w >= 101 && (lam == 0.1 || lam == 1e-300 || lam == 0.97 || lam == 0.0)) continue;
      if (w >= 16 && w <= 49 && (lam == 0.1 || lam == 0.97) && w != 48) continue;
      rounded += checkweighted(w, lam, 0);
      if (HasFailure()) return;
    }
  for (int w : {32, 40, 300})
    for (int kind : {1, 2}) rounded += checkweighted(w, 0.5, kind);
  // the case table must reach levels that rounding alone would misplace
  EXPECT_GT(rounded, 0);
}

// The cleaning written out plainly (the window sorted anew per value, the
// weighted levels by exact sums over the sorted window) for the methods
// with order statistics (102, 104, 106, 108, 109): the slow reference of
// the fast structures.
// forgettingweights(), kept for the last length and factor asked.
static const std::vector<double>& weightsof(int len, double lam, double& tot) {
  static int keptlen = -1;
  static double keptlam = 0.0, kepttot = 0.0;
  static std::vector<double> kept;
  if (len != keptlen || !samebits(lam, keptlam)) {
    kept = forgettingweights(len, lam, kepttot);
    keptlen = len;
    keptlam = lam;
  }
  tot = kepttot;
  return kept;
}

static void plainclean(const CleanSetup& s, ChannelState& st, const double* src, double* dst, const double* cols,
                std::size_t n) {
  struct Held {
    double value;
    std::int64_t arrival;
  };
  const std::int64_t stored = static_cast<std::int64_t>(st.memory.size());
  std::int64_t seen = st.seen > stored ? st.seen : stored;
  std::vector<Held> win;
  for (std::int64_t j = 0; j < stored; ++j) win.push_back(Held{st.memory[static_cast<std::size_t>(j)], seen - stored + j});
  double H = st.m, S = st.s;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t at = static_cast<std::size_t>(static_cast<std::int64_t>(cols[i]) - 1);
    const double x = src[at];
    if (!std::isfinite(x)) {
      dst[at] = H;
      continue;
    }
    const bool detects = s.method == 102 || s.method == 104 || s.method == 109;
    if (!detects || (static_cast<double>(win.size()) > std::trunc(s.startup) && std::fabs(H - x) > s.level * S)) dst[at] = H;
    win.push_back(Held{x, seen++});
    if (win.size() > static_cast<std::size_t>(s.w)) win.erase(win.begin());
    std::vector<double> vals;
    for (const Held& h : win) vals.push_back(h.value);
    const int len = static_cast<int>(vals.size());
    const std::vector<std::size_t> ix = ascendingorder(vals);
    auto kth = [&](int k) { return vals[ix[static_cast<std::size_t>(k)]]; };
    auto level = [&](double lam, double q) {
      double tot;
      const std::vector<double>& wt = weightsof(len, lam, tot);
      return weightedrule(vals, ix, wt, lam, q * tot);
    };
    if (s.method == 102 || s.method == 106) {
      H = quantilerule(len, 0.5, kth);
      if (s.method == 102 && len >= 2 && len <= 10) {
        double sum = 0.0, squares = 0.0;
        for (double v : vals) sum += v;
        const double mean = sum / len;
        for (double v : vals) squares += (mean - v) * (mean - v);
        S = std::sqrt(squares / (len - 1));
      }
      if (s.method == 102 && len >= 11) S = std::fabs(quantilerule(len, 0.84135, kth) - quantilerule(len, 0.15865, kth)) * 0.5;
    } else {
      H = level(s.lambda, 0.5);
      const double mu = s.method == 109 ? s.mu : s.lambda;
      if (s.method != 108 && len > 1) S = std::fabs(level(mu, 0.84135) - level(mu, 0.15865)) * 0.5;
    }
  }
  st.m = H;
  st.s = S;
  st.seen = seen;
  st.memory.clear();
  for (const Held& h : win) st.memory.push_back(h.value);
}

// The cleaning, run in three calls continued from the stored state,
// against the plain form in one, bit for bit (the values written, m, s,
// the count seen and the window) for a series and a setup.
static void checkagainstplain(const CleanSetup& s, const std::vector<double>& xs, const std::vector<double>& cols,
                       const char* what) {
  const std::size_t n = cols.size();
  std::vector<double> fast = xs, plain = xs;
  ChannelState a, b;
  plainclean(s, a, plain.data(), plain.data(), cols.data(), n);
  const std::size_t cut[] = {0, n / 5, n / 2 + 3, n};
  for (int k = 0; k < 3; ++k)
    cleanchannel(s, b, 0, 1, fast.data(), fast.data(), cols.data() + cut[k], cut[k + 1] - cut[k]);
  std::ostringstream id;
  id << what << ": method " << s.method << " w " << s.w << " lambda " << s.lambda << " mu " << s.mu << " level " << s.level;
  for (std::size_t i = 0; i < n; ++i) ASSERT_TRUE(samebits(fast[i], plain[i])) << id.str() << " i " << i;
  ASSERT_TRUE(samebits(a.m, b.m)) << id.str();
  ASSERT_TRUE(samebits(a.s, b.s)) << id.str();
  ASSERT_EQ(a.seen, b.seen) << id.str();
  ASSERT_EQ(a.memory.size(), b.memory.size()) << id.str();
  for (std::size_t j = 0; j < a.memory.size(); ++j) ASSERT_TRUE(samebits(a.memory[j], b.memory[j])) << id.str();
}

// Random values with ties, signed zeros (equal in the order, told apart
// by their bits: which of them a quantile returns shows the order of
// ties), NaN and infinite gaps and outliers, with forgetting factors that
// weigh all alike, halve, vanish or grow; every window from 1 to 32 and a
// stride up to 300, the longest; series long enough for many plans; the
// instants in order and with instants met twice in place (a value read
// ahead is replaced before it is reached).
TEST(FeedClean, CleaningEqualsThePlainForm) {
  struct Case {
    int w;
    double lam, mu;
    int kind;  // 0 random, 1 ascending, 2 descending
    std::size_t n;
  };
  std::vector<Case> cases;
  for (int w = 1; w <= 300; w += w < 32 ? 1 : 23)
    for (double lam : {0.99, 0.9, 1.0, 0.5})
      cases.push_back({w, lam, lam == 0.9 ? 0.5 : 0.97, 0, static_cast<std::size_t>(w) + 150});
  for (int w : {5, 48, 49, 101, 257})
    for (double lam : {0.0, 1.5, 1e-300, 0.99995, -0.5}) cases.push_back({w, lam, 0.97, 0, 3 * static_cast<std::size_t>(w) + 150});
  for (double lam : {0.99, 1.0, -0.5}) cases.push_back({1000, lam, 0.9, 0, 1600});
  for (int w : {32, 40, 300})
    for (int kind : {1, 2}) cases.push_back({w, 0.5, 0.5, kind, 3 * static_cast<std::size_t>(w) + 150});
  for (int w : {40, 101})
    for (double lam : {1.0, 0.99}) cases.push_back({w, lam, 0.9, 0, 4000});
  for (const Case& c : cases)
    for (int method : {102, 104, 106, 108, 109})
      for (int repeats = 0; repeats < 2; ++repeats) {
        if ((c.w == 1000 || c.n == 4000) && (repeats || method == 106 || method == 108)) continue;
        // (the windows of the stride and the short ones with and without
        // instants met twice, in turn)
        if (c.n < 4000 && c.w != 1000 && repeats != (c.w + method) % 2) continue;
        CleanSetup s;
        s.method = method;
        s.startup = 3;
        s.level = (c.w % 4) * 1.0 + 0.5;
        s.lambda = c.lam;
        s.mu = c.mu;
        s.w = c.w;
        std::vector<double> xs = series(c.n, static_cast<unsigned>(c.w * 131 + method));
        for (std::size_t i = 0; i < c.n; i += 7) xs[i] = std::round(xs[i]);
        for (std::size_t i = 3; i < c.n; i += 11) xs[i] = i % 2 ? 0.0 : -0.0;
        if (c.kind)
          for (std::size_t i = 0; i < c.n; ++i) xs[i] = c.kind == 1 ? static_cast<double>(i) : -static_cast<double>(i);
        // instant numbers (1-based, truncated); with repeats every 5th
        // goes back one column
        std::vector<double> cols(c.n);
        for (std::size_t i = 0; i < c.n; ++i) cols[i] = static_cast<double>(repeats && i % 5 == 4 ? i : i + 1) + 0.25;
        checkagainstplain(s, xs, cols, "random");
        if (HasFatalFailure()) return;
      }
}

// Method 104 on data whose levels drift (a sine under the noise), with
// planted outliers, runs of a constant (ties), a few NaN and infinite
// values, for levels from 0 (every value replaced or nearly) to wide ones
// (few replaced), factors from 0.5 to one so close to 1 that a new plan
// hardly rescales the relative weights, and a startup period as long as
// the window (no value tested: at level 8).
TEST(FeedClean, DriftingLevelsEqualThePlainForm) {
  std::mt19937 g(11);
  std::normal_distribution<double> nd;
  const std::size_t n = 4000;
  std::vector<double> xs(n);
  for (std::size_t i = 0; i < n; ++i) {
    xs[i] = 2.0 * std::sin(static_cast<double>(i) * 0.008) + nd(g);
    if (i % 97 == 5) xs[i] = i % 2 ? 25.0 : -25.0;
    if (i >= 2000 && i < 2300) xs[i] = 1.25;
    if (i % 1009 == 7) xs[i] = i % 3 ? NaN : Inf;
  }
  std::vector<double> cols(n);
  for (std::size_t i = 0; i < n; ++i) cols[i] = static_cast<double>(i + 1);
  for (int w : {8, 11, 24, 40, 101, 1000})
    for (double lam : {0.99, 0.9, 0.5, 0.99995})
      for (double level : {0.0, 0.5, 2.0, 3.0, 8.0, -1.0}) {
        // (the longest window on fewer cases)
        if (w == 1000 && (lam == 0.9 || lam == 0.5 || level == 0.5 || level == 8.0 || level == -1.0))
          continue;
        CleanSetup s;
        s.method = 104;
        s.startup = level == 8.0 ? w : 5;
        s.level = level;
        s.lambda = lam;
        s.w = w;
        checkagainstplain(s, xs, cols, "drifting");
        if (HasFatalFailure()) return;
      }
}

TEST(FeedQuantile, RuleTakesTheMiddleOrInterpolates) {
  std::vector<double> five = {5, 1, 4, 2, 3}, four = {4, 1, 3, 2};
  EXPECT_EQ(winquant(5, five.data(), 0.5), 3.0);  // p = 2.5: the third smallest
  EXPECT_EQ(winquant(4, four.data(), 0.5), 2.5);  // p = 2: mean of the 2nd and 3rd
  EXPECT_EQ(winquant(1, five.data(), 0.5), 5.0);
  // p = 11*0.84135 = 9.25: the 10th smallest; p = 1.745: the 2nd
  std::vector<double> eleven = {11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
  EXPECT_EQ(winquant(11, eleven.data(), 0.84135), 10.0);
  EXPECT_EQ(winquant(11, eleven.data(), 0.15865), 2.0);
  // a level whose p is within 0.0001 above a whole number interpolates:
  // n = 20, q = 0.500004: p = 10.00008, m = 9.500076
  std::vector<double> twenty(20);
  for (int i = 0; i < 20; ++i) twenty[static_cast<std::size_t>(i)] = 20 - i;
  EXPECT_DOUBLE_EQ(winquant(20, twenty.data(), 0.500004), (10.0 - 9.500076) * 10 + (9.500076 - 9.0) * 11);
  // q = 1: m = n - 1 whole; nothing past the last value is read
  EXPECT_EQ(winquant(4, four.data(), 1.0), 4.0);
  EXPECT_EQ(winquant(4, four.data(), 0.0), 1.0);
}

TEST(FeedQuantile, WeightedRuleIsStrictlyAbove) {
  std::vector<double> v = {3, 1, 2, 4}, w = {1, 1, 1, 1};
  EXPECT_EQ(winwquant(4, v.data(), w.data(), 2.0), 3.0);  // cum 2 at value 2 is not above 2
  EXPECT_EQ(winwquant(4, v.data(), w.data(), 1.5), 2.0);
  EXPECT_EQ(winwquant(4, v.data(), w.data(), 4.0), 4.0);  // none above: the largest
}

TEST(FeedQuantile, ExactSumSeesWhatRoundingHides) {
  std::vector<double> a = {1.0, std::ldexp(1.0, -60)};
  EXPECT_TRUE(exactsumexceeds(2, a.data(), 1.0));  // 1 + 2^-60 rounds to 1
  std::vector<double> b = {0.1, 0.2};
  EXPECT_FALSE(exactsumexceeds(2, b.data(), 0.1 + 0.2));  // fl(0.1+0.2) is above the exact sum
  EXPECT_TRUE(exactsumexceeds(2, b.data(), 0.3));
  std::vector<double> c = {1.0, 1.0};
  EXPECT_FALSE(exactsumexceeds(2, c.data(), 2.0));
  EXPECT_FALSE(exactsumexceeds(0, c.data(), 0.0));
  std::vector<double> d = {1e300, 1.0, -1e300};
  EXPECT_TRUE(exactsumexceeds(3, d.data(), 0.5));
}

TEST(FeedMoments, WindowMomentsMatchTwoPassSums) {
  for (int w : {1, 2, 7, 100}) {
    std::mt19937 g(static_cast<unsigned>(w));
    std::normal_distribution<double> nd(1e4, 3.0);
    MomentWindow mw;
    mw.reset(w, 0);
    std::vector<double> xs(5 * static_cast<std::size_t>(w) + 11);
    for (double& x : xs) x = nd(g);
    for (std::size_t i = 0; i < xs.size(); ++i) {
      mw.push(xs[i]);
      std::vector<double> win = windowof(xs, i, w);
      double sum = 0.0;
      for (double v : win) sum += v;
      double mean = sum / win.size(), ss = 0.0;
      for (double v : win) ss += (v - mean) * (v - mean);
      Moments mo = mw.moments();
      ASSERT_EQ(mo.n, static_cast<double>(win.size()));
      ASSERT_NEAR(mo.mean, mean, 1e-12 * 1e4);
      // squared deviations of size 9 per value, from values of 1e4
      ASSERT_NEAR(mo.m2, ss, 1e-9 * (ss + 1.0)) << w << " " << i;
    }
  }
}

TEST(FeedMoments, NaNStaysOnlyWhileInTheWindow) {
  MomentWindow mw;
  mw.reset(3, 0);
  for (double x : {1.0, NaN, 2.0, 3.0}) mw.push(x);
  EXPECT_TRUE(std::isnan(mw.moments().mean));
  mw.push(4.0);  // window 2, 3, 4
  EXPECT_EQ(mw.moments().mean, 3.0);
  EXPECT_EQ(mw.moments().m2, 2.0);
}

// A restarted estimator (from the stored window and the count of values
// seen) continues bit for bit.
TEST(FeedClean, RestartFromStoredStateContinuesBitForBit) {
  std::vector<double> xs = series(700, 3);
  for (double& x : xs)
    if (!std::isfinite(x)) x = 50.0;  // outliers
  for (int method = 101; method <= 109; ++method)
    for (int w : {1, 10, 64, 200}) {
      CleanSetup s;
      s.method = method;
      s.startup = 2;
      s.level = 2.0;
      s.lambda = 0.93;
      s.mu = 0.8;
      s.w = w;
      std::size_t n = xs.size();
      std::vector<double> cols(n);
      for (std::size_t i = 0; i < n; ++i) cols[i] = static_cast<double>(i + 1) + 0.5;  // truncated
      std::vector<double> one = xs, three = xs;
      ChannelState a, b;
      cleanchannel(s, a, 0, 1, one.data(), one.data(), cols.data(), n);
      std::size_t cut[] = {0, 77, 301, n};
      for (int p = 0; p < 3; ++p)
        cleanchannel(s, b, 0, 1, three.data(), three.data(), cols.data() + cut[p], cut[p + 1] - cut[p]);
      for (std::size_t i = 0; i < n; ++i) ASSERT_TRUE(same(one[i], three[i])) << method << " w " << w << " i " << i;
      EXPECT_TRUE(same(a.m, b.m)) << method;
      EXPECT_TRUE(same(a.s, b.s)) << method;
      EXPECT_EQ(a.seen, b.seen);
      EXPECT_EQ(a.memory.size(), b.memory.size());
      for (std::size_t j = 0; j < a.memory.size(); ++j) EXPECT_TRUE(same(a.memory[j], b.memory[j]));
    }
}

namespace {
long asks = 0;
bool countasks() {
  ++asks;
  return false;
}
bool pendingnow() { return true; }
}  // namespace

// A long cleaning asks whether an interrupt is pending every 8192 values,
// also where the rank structure takes runs of values in at once, and a
// pending one ends it with the message "interrupted".
TEST(FeedClean, AsksForInterruptsEvery8192Values) {
  std::mt19937 g(5);
  std::normal_distribution<double> nd;
  const std::size_t n = 100000;
  std::vector<double> xs(n), cols(n);
  for (std::size_t i = 0; i < n; ++i) {
    xs[i] = i % 499 == 3 ? 30.0 : nd(g);
    cols[i] = static_cast<double>(i + 1);
  }
  const struct {
    int method, w;
  } cases[] = {{104, 101}, {104, 1000}, {104, 11}, {102, 101}, {101, 101}};
  for (const auto& c : cases) {
    CleanSetup s;
    s.method = c.method;
    s.startup = 5;
    s.level = 3;
    s.lambda = 0.99;
    s.w = c.w;
    std::vector<double> out = xs;
    ChannelState st;
    asks = 0;
    // the host's probe goes back afterwards: later tests of the same
    // process (a run of the whole program) rely on it
    const dyad::InterruptProbe hostprobe = dyad::setinterruptprobe(countasks);
    cleanchannel(s, st, 0, 1, xs.data(), out.data(), cols.data(), n);
    EXPECT_EQ(asks, static_cast<long>(n / 8192)) << "method " << c.method << " w " << c.w;
    dyad::setinterruptprobe(pendingnow);
    ChannelState st2;
    try {
      cleanchannel(s, st2, 0, 1, xs.data(), out.data(), cols.data(), n);
      ADD_FAILURE() << "not interrupted: method " << c.method << " w " << c.w;
    } catch (const dyad::Error& e) {
      EXPECT_STREQ(e.what(), "interrupted");
    }
    dyad::setinterruptprobe(hostprobe);
  }
}
