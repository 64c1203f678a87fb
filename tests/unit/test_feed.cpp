// Cleaning windows: the order-statistics structure against a sort of the
// window, the quantile rules, the exact weighted comparison, the window
// moments against a two-pass sum, and restarts from a stored window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "core/error.h"
#include "core/interrupt.h"
#include "model/feed/clean.h"
#include "model/feed/quantile.h"
#include "model/feed/rankwindow.h"
#include "model/feed/smallwindow.h"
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

// The weighted rule with exact cumulative weights, by sorting: the first
// value (ascending, ties in window order) whose exact prefix sum exceeds x.
double exactrule(const std::vector<double>& v, const std::vector<double>& wt, double x) {
  std::vector<std::size_t> ix(v.size());
  for (std::size_t i = 0; i < ix.size(); ++i) ix[i] = i;
  std::stable_sort(ix.begin(), ix.end(), [&](std::size_t a, std::size_t b) { return orderkey(v[a]) < orderkey(v[b]); });
  std::vector<double> prefix;
  for (std::size_t i : ix) {
    prefix.push_back(wt[i]);
    if (exactsumexceeds(static_cast<int>(prefix.size()), prefix.data(), x)) return v[i];
  }
  return v[ix.back()];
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

TEST(FeedOrder, WindowOrderStatisticsMatchASortOfTheWindow) {
  for (int w : {1, 2, 5, 63, 64, 65, 137, 1000}) {
    std::vector<double> xs = series(3 * static_cast<std::size_t>(w) + 50, static_cast<unsigned>(w));
    OrderWindow ow;
    ow.reset(w, 0, nullptr, 0);
    for (std::size_t i = 0; i < xs.size(); ++i) {
      ow.push(xs[i]);
      std::vector<double> win = windowof(xs, i, w);
      std::vector<double> s = win;
      std::stable_sort(s.begin(), s.end(), [](double a, double b) { return orderkey(a) < orderkey(b); });
      ASSERT_EQ(ow.size(), static_cast<int>(win.size()));
      // every order statistic on the small windows, a few on the large
      int step = w > 100 ? 97 : 1;
      for (int k = 0; k < ow.size(); k += step) ASSERT_TRUE(same(ow.kth(k), s[static_cast<std::size_t>(k)])) << w << " " << i << " " << k;
      for (double q : {0.5, 0.84135, 0.15865})
        ASSERT_TRUE(same(ow.quantile(q), winquant(static_cast<int>(win.size()), win.data(), q))) << w << " " << i;
    }
  }
}

// Runs the window over xs and checks every order statistic of each window
// against a sort of it.
void checkorder(const std::vector<double>& xs, int w, const char* what) {
  OrderWindow ow;
  ow.reset(w, 0, nullptr, 0);
  for (std::size_t i = 0; i < xs.size(); ++i) {
    ow.push(xs[i]);
    std::vector<double> s = windowof(xs, i, w);
    std::stable_sort(s.begin(), s.end(), [](double a, double b) { return orderkey(a) < orderkey(b); });
    std::vector<double> got = ow.sorted();
    ASSERT_EQ(got.size(), s.size()) << what << " w " << w << " i " << i;
    for (std::size_t k = 0; k < s.size(); ++k) {
      ASSERT_TRUE(same(got[k], s[k])) << what << " w " << w << " i " << i << " k " << k;
      ASSERT_TRUE(same(ow.kth(static_cast<int>(k)), s[k])) << what << " w " << w << " i " << i;
    }
  }
}

// Series that put every new value at one end of the order, or among many
// equal ones: the blocks split, join and empty in their extreme patterns.
// The plan's sort against a stable sort of the keys: keys that differ in
// every bit, in a few low bits only (a large offset), equal keys, keys
// that share their highest 32 differing bits in a few pairs (put in order
// by insertion) or in one long shuffled run (too long for that: every
// bit sorted).
TEST(FeedOrder, RankOrderIsAStableSortOfTheKeys) {
  std::mt19937 g(5);
  std::normal_distribution<double> nd;
  auto keysof = [](const std::vector<double>& v) {
    std::vector<std::uint64_t> k(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) k[i] = orderkey(v[i]);
    return k;
  };
  std::vector<std::vector<double>> sets;
  for (int n : {1, 2, 808, 2048}) {
    std::vector<double> v(static_cast<std::size_t>(n));
    for (double& x : v) x = nd(g);
    sets.push_back(v);
  }
  // (a plan of 900 values is sorted by bytes, one of 4100 by 12-bit digits)
  for (std::size_t size : {900, 4100}) {
    std::vector<double> v(size);
    for (double& x : v) x = 1e6 + 1e-6 * nd(g);
    sets.push_back(v);
    for (double& x : v) x = std::round(4 * nd(g));  // ties
    sets.push_back(v);
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = i % 3 ? 0.0 : -0.0;
    sets.push_back(v);
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = i % 5 ? 2.5 : NaN;
    sets.push_back(v);
    for (double& x : v) x = nd(g);
    for (std::size_t i = 0; i + 1 < v.size(); i += 50) v[i + 1] = std::nextafter(v[i], i % 100 ? -Inf : Inf);
    sets.push_back(v);
    for (std::size_t i = 0; i < v.size(); ++i)
      v[i] = i % 2 ? nd(g) : 1.0 + std::ldexp(static_cast<double>(g() % 100000), -52);
    sets.push_back(v);
  }
  for (std::size_t c = 0; c < sets.size(); ++c) {
    std::vector<std::uint64_t> k = keysof(sets[c]);
    const int n = static_cast<int>(k.size());
    std::vector<int> want(k.size()), got(k.size(), -1);
    for (int i = 0; i < n; ++i) want[static_cast<std::size_t>(i)] = i;
    std::stable_sort(want.begin(), want.end(), [&](int a, int b) { return k[static_cast<std::size_t>(a)] < k[static_cast<std::size_t>(b)]; });
    std::vector<RankKey> a(k.size()), b(k.size());
    const RankKey* sorted = rankorder(k.data(), n, a.data(), b.data());
    for (int i = 0; i < n; ++i) {
      got[static_cast<std::size_t>(i)] = sorted[i].index;
      ASSERT_EQ(sorted[i].key, k[static_cast<std::size_t>(sorted[i].index)]) << "set " << c;
    }
    EXPECT_EQ(got, want) << "set " << c;
  }
}

TEST(FeedOrder, BlocksHoldTheOrderForOrderedAndConstantSeries) {
  for (int w : {16, 17, 100, 1000}) {
    std::size_t n = 3 * static_cast<std::size_t>(w);
    std::vector<double> up(n), down(n), flat(n, 2.0), saw(n), twoval(n);
    for (std::size_t i = 0; i < n; ++i) {
      up[i] = static_cast<double>(i);
      down[i] = -static_cast<double>(i);
      saw[i] = static_cast<double>(i % 37);
      twoval[i] = (i / 50) % 2 ? NaN : 1.0;
    }
    checkorder(up, w, "ascending");
    checkorder(down, w, "descending");
    checkorder(flat, w, "constant");
    checkorder(saw, w, "saw");
    checkorder(twoval, w, "two values");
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

TEST(FeedQuantile, WeightedWindowMatchesTheSortBasedRule) {
  int exactcases = 0;
  for (int w : {3, 64, 65, 500}) {
    for (double lam : {1.0, 0.97, 0.5, 0.0, 1.5, -0.5}) {
      std::mt19937 g(static_cast<unsigned>(w * 7 + 1));
      std::normal_distribution<double> nd;
      std::vector<double> xs(2 * static_cast<std::size_t>(w) + 30);
      for (double& x : xs) x = (g() % 5 == 0) ? std::round(nd(g)) : nd(g);
      OrderWindow ow;
      double lams[2] = {lam, 0.9};
      ow.reset(w, 2, lams, 0);
      for (std::size_t i = 0; i < xs.size(); ++i) {
        ow.push(xs[i]);
        std::vector<double> win = windowof(xs, i, w);
        int len = static_cast<int>(win.size());
        for (int set = 0; set < 2; ++set) {
          double l = set ? 0.9 : lam;
          double tot;
          std::vector<double> wt = forgettingweights(len, l, tot);
          ASSERT_EQ(ow.total(set), tot);
          ASSERT_EQ(ow.powers(set)[static_cast<std::size_t>(len - 1)], wt[0]);
          for (double q : {0.5, 0.84135, 0.15865}) {
            double x = q * tot;
            double got = ow.wquantile(set, x);
            double plain = winwquant(len, win.data(), wt.data(), x);
            if (got == plain) continue;
            // The sums in doubles differ from the exact ones only within
            // rounding of x; there the exact cumulative weights decide.
            ASSERT_TRUE(l >= 0.0 && l <= 1.0) << "w " << w << " lambda " << l << " i " << i;
            ++exactcases;
            ASSERT_EQ(got, exactrule(win, wt, x)) << "w " << w << " lambda " << l << " i " << i;
          }
        }
      }
    }
  }
  RecordProperty("decided_by_exact_sums", exactcases);
}

// The rank window's weighted pointers against the exact rule, at levels
// that jump about the window (the pointers cross words both ways, and are
// placed anew by each plan) and at the ends: below 0, at 0, the total and
// above it, levels whose scaled form overflows, infinities and NaN (the
// largest value when no cumulative weight exceeds the level).
TEST(FeedOrder, RankWindowWeightedLevelsMatchTheExactRule) {
  for (int w : {5, 64, 101, 300, 1000})
    for (double lam : {0.99, 0.9, 0.5}) {
      // The longest window only with a factor short against it: there the
      // pointers pass whole words by their sums, and reach their count of
      // roundings within a plan.
      if (w == 1000 && lam != 0.9) continue;
      ASSERT_TRUE(RankWindow::suits(w, 1, &lam)) << w << " " << lam;
      std::vector<double> xs = series(static_cast<std::size_t>(2 * w + 700), static_cast<unsigned>(w * 17 + 3));
      for (std::size_t i = 0; i < xs.size(); i += 9) xs[i] = i % 2 ? 0.0 : -0.0;
      RankWindow rw;
      rw.reset(w, 1, &lam, 0);
      std::mt19937 g(static_cast<unsigned>(w));
      std::uniform_real_distribution<double> u(0.0, 1.0);
      for (std::size_t i = 0; i < xs.size(); ++i) {
        if (!rw.planned(xs[i])) rw.plan(xs.data() + i, static_cast<int>(std::min<std::size_t>(rw.chunk(), xs.size() - i)));
        rw.push(xs[i]);
        std::vector<double> win = windowof(xs, i, w);
        const std::size_t len = win.size();
        double tot;
        std::vector<double> wt = forgettingweights(static_cast<int>(len), lam, tot);
        ASSERT_EQ(rw.total(0), tot);
        std::vector<std::size_t> ix(len);
        for (std::size_t k = 0; k < len; ++k) ix[k] = k;
        std::stable_sort(ix.begin(), ix.end(), [&](std::size_t a, std::size_t b) { return orderkey(win[a]) < orderkey(win[b]); });
        auto rule = [&](double x) {
          if (x != x || x == Inf) return win[ix.back()];
          if (x == -Inf) return win[ix.front()];
          ExactSum sum(x);
          for (std::size_t k : ix) {
            sum.add(wt[k]);
            if (sum.positive()) return win[k];
          }
          return win[ix.back()];
        };
        const double table[] = {u(g) * tot, 0.15865 * tot, 0.5 * tot, 0.84135 * tot, u(g) * tot,
                                tot, -1.0, 0.0, 1e-300, std::nextafter(tot, Inf), std::nextafter(tot, 0.0), 2 * tot, 1e300,
                                -1e300, Inf, -Inf, NaN, u(g) * u(g) * tot, tot - 1e-300};
        // three levels a call from a place in the table that moves on
        const std::size_t n = sizeof table / sizeof table[0];
        const double levels[3] = {table[i % n], table[(i * 7 + 1) % n], table[(i * 5 + 2) % n]};
        double got[3];
        rw.wquantiles(0, levels, 3, got);
        for (int k = 0; k < 3; ++k)
          ASSERT_TRUE(samebits(got[k], rule(levels[k]))) << "w " << w << " lambda " << lam << " i " << i << " level " << levels[k];
        // the pointer of the median-like level mostly near its place
        double mid = 0.5 * tot, one;
        rw.wquantiles(0, &mid, 1, &one);
        ASSERT_TRUE(samebits(one, rule(mid))) << "w " << w << " lambda " << lam << " i " << i;
      }
    }
}

// Pushes xs one by one into a short window of w values with one set of
// forgetting weights (factor lam); after each value, once the window's
// total is checked, calls check(window, i, values, weights, total) with
// the window's values oldest first and their weights. Stops at the first
// fatal failure.
template <class Check>
void eachshortwindow(const std::vector<double>& xs, int w, double lam, Check check) {
  SmallWindow sw;
  sw.reset(w, 1, &lam, 0);
  for (std::size_t i = 0; i < xs.size(); ++i) {
    sw.push(xs[i]);
    std::vector<double> win = windowof(xs, i, w);
    double tot;
    std::vector<double> wt = forgettingweights(static_cast<int>(win.size()), lam, tot);
    ASSERT_EQ(sw.total(0), tot);
    check(sw, i, win, wt, tot);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// The short window's weighted levels against the sort-based rules, at
// levels placed on the cumulative weights summed in doubles and one step
// either side of them: where the doubles round across a level the exact
// sums must decide. Several levels a call (the one-, two- and three-level
// paths and longer lists), levels not finite, factors outside [0, 1].
TEST(FeedQuantile, ShortWindowLevelsAtTheRoundedSumsFollowTheExactSums) {
  int rounded = 0;  // levels where the doubles and the exact sums disagree
  for (int w : {2, 5, 11, 16, 17, 31, 32}) {
    for (double lam : {0.1, 0.3, 0.97, 1.0, 0.0, 1.5, -0.5}) {
      std::vector<double> xs = series(3 * static_cast<std::size_t>(w) + 40, static_cast<unsigned>(w * 17 + 3));
      for (std::size_t i = 0; i < xs.size(); i += 5) xs[i] = std::round(xs[i]);
      for (std::size_t i = 2; i < xs.size(); i += 9) xs[i] = i % 2 ? 0.0 : -0.0;
      eachshortwindow(xs, w, lam, [&](SmallWindow& sw, std::size_t i, const std::vector<double>& win,
                                      const std::vector<double>& wt, double tot) {
        const int len = static_cast<int>(win.size());
        std::vector<std::size_t> ix(win.size());
        for (std::size_t j = 0; j < ix.size(); ++j) ix[j] = j;
        std::stable_sort(ix.begin(), ix.end(),
                         [&](std::size_t a, std::size_t b) { return orderkey(win[a]) < orderkey(win[b]); });
        std::vector<double> levels = {0.15865 * tot, 0.5 * tot, 0.84135 * tot, NaN, Inf, -Inf, -1.0};
        double cum = 0.0;
        for (std::size_t j : ix) {
          cum += wt[j];
          levels.push_back(cum);
          levels.push_back(std::nextafter(cum, -Inf));
          levels.push_back(std::nextafter(cum, Inf));
        }
        const bool monotone = lam >= 0.0 && lam <= 1.0;
        std::vector<double> want(levels.size());
        for (std::size_t j = 0; j < levels.size(); ++j) {
          const double x = levels[j];
          want[j] = monotone && std::isfinite(x) ? exactrule(win, wt, x) : winwquant(len, win.data(), wt.data(), x);
          if (monotone && std::isfinite(x) && !samebits(want[j], winwquant(len, win.data(), wt.data(), x))) ++rounded;
        }
        // the levels in calls of 3 (the first three: the usual call), 1, 2
        // and all at once
        std::vector<double> got(levels.size());
        sw.wquantiles(0, levels.data(), 3, got.data());
        for (std::size_t j = 3; j < levels.size();) {
          const int k = j % 2 ? 1 : 2;
          const int take = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(k), levels.size() - j));
          sw.wquantiles(0, levels.data() + j, take, got.data() + j);
          j += static_cast<std::size_t>(take);
        }
        for (std::size_t j = 0; j < levels.size(); ++j)
          ASSERT_TRUE(samebits(got[j], want[j])) << "w " << w << " lambda " << lam << " i " << i << " level " << j;
        std::vector<double> all(levels.size());
        sw.wquantiles(0, levels.data(), static_cast<int>(levels.size()), all.data());
        for (std::size_t j = 0; j < levels.size(); ++j)
          ASSERT_TRUE(samebits(all[j], want[j])) << "w " << w << " lambda " << lam << " i " << i << " level " << j;
      });
      if (HasFatalFailure()) return;
    }
  }
  // the case table must reach levels that rounding alone would misplace
  EXPECT_GT(rounded, 0);
}

// Levels whose place the weights alone may fix: at the sums of the k
// largest and of the k smallest weights and one double either side of
// each, on series that put the newest values lowest (falling), highest
// (rising) or in ties, so that the cumulative weights reach those bounds.
// Each level is asked for in two calls running, the second from the
// place found by the first; the answers follow the exact rule.
TEST(FeedQuantile, ShortWindowLevelsAtTheWeightBoundsFollowTheExactSums) {
  for (int w : {2, 5, 11, 16})
    for (double lam : {0.999, 0.99, 0.97, 0.7, 1.0, 0.0}) {
      std::vector<double> xs;
      for (int i = 0; i < 3 * w; ++i) xs.push_back(-i);  // falling
      for (int i = 0; i < 3 * w; ++i) xs.push_back(i);   // rising
      for (int i = 0; i < 3 * w; ++i) xs.push_back(i % 3 == 0 ? 0.0 : i % 3 == 1 ? -0.0 : 1.0);
      eachshortwindow(xs, w, lam, [&](SmallWindow& sw, std::size_t i, const std::vector<double>& win,
                                      const std::vector<double>& wt, double) {
        const int len = static_cast<int>(win.size());
        // newest first: largest[k] the k largest weights' sum, smallest[k]
        // the k smallest weights' sum
        std::vector<double> largest(1, 0.0), smallest(1, 0.0);
        for (int k = 1; k <= len; ++k) {
          largest.push_back(largest.back() + wt[static_cast<std::size_t>(len - k)]);
          smallest.push_back(smallest.back() + wt[static_cast<std::size_t>(k - 1)]);
        }
        std::vector<double> levels;
        for (int k = 0; k <= len; ++k)
          for (double b : {largest[static_cast<std::size_t>(k)], smallest[static_cast<std::size_t>(k)]})
            for (double x : {b, std::nextafter(b, -Inf), std::nextafter(b, Inf)}) levels.push_back(x);
        for (std::size_t j = 0; j < levels.size(); j += 3) {
          const int k = static_cast<int>(std::min<std::size_t>(3, levels.size() - j));
          double got[3];
          for (int round = 0; round < 2; ++round) {
            sw.wquantiles(0, levels.data() + j, k, got);
            for (int q = 0; q < k; ++q)
              ASSERT_TRUE(samebits(got[q], exactrule(win, wt, levels[j + static_cast<std::size_t>(q)])))
                  << "w " << w << " lambda " << lam << " i " << i << " level " << levels[j + static_cast<std::size_t>(q)];
          }
        }
      });
      if (HasFatalFailure()) return;
    }
}

// The short window's bounds on its weighted levels, read alone window
// after window (as the cleaning does between reads): each level's exact
// value lies between them, at the usual levels and at the sums of the k
// largest and k smallest weights one double either side; where the
// newest values are lowest (falling) the lower bound is the level itself,
// where they are highest (rising) the upper one; where the weights fix
// the places the bounds meet; levels not finite have none.
TEST(FeedQuantile, ShortWindowBoundsHoldTheWeightedLevels) {
  for (int w : {2, 5, 11, 16, 17, 32})
    for (double lam : {0.999, 0.99, 0.95, 0.7, 0.3, 1.0}) {
      std::vector<double> xs;
      for (int i = 0; i < 3 * w; ++i) xs.push_back(-i);  // falling
      for (int i = 0; i < 3 * w; ++i) xs.push_back(i);   // rising
      std::vector<double> noise = series(3 * static_cast<std::size_t>(w), static_cast<unsigned>(w + 5));
      for (double v : noise) xs.push_back(std::isfinite(v) ? v : 0.5);
      const double three[3] = {0.15865, 0.5, 0.84135};
      const bool fixed = SmallWindow::fixes(w, lam, three, 3);
      eachshortwindow(xs, w, lam, [&](SmallWindow& sw, std::size_t i, const std::vector<double>& win,
                                      const std::vector<double>& wt, double tot) {
        const int len = static_cast<int>(win.size());
        std::vector<double> largest(1, 0.0), smallest(1, 0.0);
        for (int k = 1; k <= len; ++k) {
          largest.push_back(largest.back() + wt[static_cast<std::size_t>(len - k)]);
          smallest.push_back(smallest.back() + wt[static_cast<std::size_t>(k - 1)]);
        }
        std::vector<double> levels = {three[0] * tot, three[1] * tot, three[2] * tot};
        for (int k = 0; k <= len; ++k)
          for (double b : {largest[static_cast<std::size_t>(k)], smallest[static_cast<std::size_t>(k)]})
            for (double x : {b, std::nextafter(b, -Inf), std::nextafter(b, Inf)}) levels.push_back(x);
        const bool falling = i + 1 >= static_cast<std::size_t>(len) && i < 3 * static_cast<std::size_t>(w);
        const bool rising = i + 1 >= 3 * static_cast<std::size_t>(w) + static_cast<std::size_t>(len) &&
                            i < 6 * static_cast<std::size_t>(w);
        for (std::size_t j = 0; j < levels.size(); j += 3) {
          const int k = static_cast<int>(std::min<std::size_t>(3, levels.size() - j));
          double lo[3], hi[3];
          ASSERT_TRUE(sw.wbounds(0, levels.data() + j, k, lo, hi)) << "w " << w << " lambda " << lam << " i " << i;
          for (int q = 0; q < k; ++q) {
            const double x = levels[j + static_cast<std::size_t>(q)];
            const double want = exactrule(win, wt, x);
            ASSERT_LE(orderkey(lo[q]), orderkey(want)) << "w " << w << " lambda " << lam << " i " << i << " level " << x;
            ASSERT_LE(orderkey(want), orderkey(hi[q])) << "w " << w << " lambda " << lam << " i " << i << " level " << x;
            if (j > 0) continue;
            if (falling) {
              ASSERT_TRUE(samebits(lo[q], want)) << "w " << w << " lambda " << lam << " i " << i;
            }
            if (rising) {
              ASSERT_TRUE(samebits(hi[q], want)) << "w " << w << " lambda " << lam << " i " << i;
            }
            if (fixed && len == w) {
              ASSERT_TRUE(samebits(lo[q], hi[q])) << "w " << w << " lambda " << lam;
            }
          }
        }
        const double bad[2][3] = {{NaN, 0.5 * tot, Inf}, {0.2 * tot, -Inf, 0.6 * tot}};
        double lo[3], hi[3];
        ASSERT_FALSE(sw.wbounds(0, bad[0], 3, lo, hi));
        ASSERT_FALSE(sw.wbounds(0, bad[1], 3, lo, hi));
      });
      if (HasFatalFailure()) return;
    }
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

// The fast order structures (one sorted array for short windows, rank
// trees for longer ones, blocks for factors the trees do not serve)
// against the plain form (the window sorted anew per value), bit for bit:
// random values with ties, NaNs and infinities, with forgetting, the fast
// form run in three calls continued from the stored state, the plain form
// in one; the instants in order and with instants met twice in place (a
// value read ahead is replaced before it is reached).
TEST(FeedClean, FastOrderStructuresEqualThePlainForm) {
  struct Case {
    int w;
    double lam, mu;
    int kind;  // 0 random, 1 ascending, 2 descending, 3 random and long
  };
  std::vector<Case> cases;
  for (int w : {1, 2, 5, 11, 31, 32, 33, 64, 101, 257})
    for (double lam : {0.99, 0.9, 1.0, 0.0, 0.5, 1.5, 1e-300}) cases.push_back({w, lam, lam == 0.9 ? 0.5 : 0.97, 0});
  for (double lam : {0.99, 1.0, -0.5}) cases.push_back({1000, lam, 0.9, 0});
  // Ascending and descending series with weights halving: every new value
  // at one end of the order, and cumulative weights within 2^-w of the
  // levels (too close for sums in doubles: the exact sums decide).
  for (int w : {32, 40, 300})
    for (int kind : {1, 2}) cases.push_back({w, 0.5, 0.5, kind});
  // Weighted windows longer than 16 whose weights fix every level (0.99
  // for 17 values, 0.999 for 25) keep the short form.
  for (int w : {17, 25})
    for (double lam : {0.99, 0.999}) cases.push_back({w, lam, lam, 0});
  // Long series: the rank structure plans many times within one call.
  for (int w : {40, 101})
    for (double lam : {1.0, 0.99}) cases.push_back({w, lam, 0.9, 3});
  bool seen[4] = {false, false, false, false};
  for (const Case& c : cases)
    for (int method : {102, 104, 106, 108, 109})
      for (int repeats = 0; repeats < 2; ++repeats) {
        // (the longest window, slow in the plain form, on fewer paths)
        if (c.w == 1000 && (repeats || method == 106 || method == 108)) continue;
        CleanSetup s;
        s.method = method;
        s.startup = 3;
        s.level = 1.5;
        s.lambda = c.lam;
        s.mu = c.mu;
        s.w = c.w;
        seen[static_cast<int>(orderform(s))] = true;
        std::size_t n = static_cast<std::size_t>(c.w) * 3 + 150;
        if (c.w == 1000) n = 2400;
        if (c.kind == 3) n = 9000;
        std::vector<double> xs = series(n, static_cast<unsigned>(c.w * 131 + method));
        // more ties, and zeros of both signs (equal in the order, told
        // apart by their bits: which of them a quantile returns shows the
        // order of ties)
        for (std::size_t i = 0; i < n; i += 7) xs[i] = std::round(xs[i]);
        for (std::size_t i = 3; i < n; i += 11) xs[i] = i % 2 ? 0.0 : -0.0;
        if (c.kind == 1 || c.kind == 2)
          for (std::size_t i = 0; i < n; ++i) xs[i] = c.kind == 1 ? static_cast<double>(i) : -static_cast<double>(i);
        // instant numbers (1-based, truncated); with repeats every 5th
        // goes back one column
        std::vector<double> cols(n);
        for (std::size_t i = 0; i < n; ++i)
          cols[i] = static_cast<double>(repeats && i % 5 == 4 ? i : i + 1) + 0.25;
        std::vector<double> fast = xs, plain = xs;
        ChannelState a, b;
        CleanSetup p = s;
        p.plain = true;
        cleanchannel(p, a, 0, 1, plain.data(), plain.data(), cols.data(), n);
        std::size_t cut[] = {0, n / 5, n / 2 + 3, n};
        for (int k = 0; k < 3; ++k)
          cleanchannel(s, b, 0, 1, fast.data(), fast.data(), cols.data() + cut[k], cut[k + 1] - cut[k]);
        for (std::size_t i = 0; i < n; ++i)
          ASSERT_TRUE(samebits(fast[i], plain[i])) << method << " w " << c.w << " lambda " << c.lam << " i " << i;
        ASSERT_TRUE(samebits(a.m, b.m)) << method << " w " << c.w << " lambda " << c.lam;
        ASSERT_TRUE(samebits(a.s, b.s)) << method << " w " << c.w << " lambda " << c.lam;
        ASSERT_EQ(a.memory.size(), b.memory.size());
        for (std::size_t j = 0; j < a.memory.size(); ++j) ASSERT_TRUE(samebits(a.memory[j], b.memory[j]));
      }
  EXPECT_TRUE(seen[static_cast<int>(OrderForm::small)]);
  // the choice: the short form for 17 values of factor 0.99 (the three
  // levels fixed); for 24 (half the total where 12 values of mean weight
  // end: the median's place not fixed) the rank structure at level 0 and
  // the short form at level 3 (the median's two places against a spread
  // of 15 places); the rank structure for 0.8 (the outer levels' places
  // overlap)
  CleanSetup fixed;
  fixed.method = 104;
  fixed.w = 17;
  fixed.lambda = 0.99;
  EXPECT_EQ(orderform(fixed), OrderForm::small);
  CleanSetup even = fixed, lower = fixed;
  even.w = 24;
  lower.lambda = 0.8;
  lower.level = 3.0;
  EXPECT_EQ(orderform(even), OrderForm::ranks);
  even.level = 3.0;
  EXPECT_EQ(orderform(even), OrderForm::small);
  EXPECT_EQ(orderform(lower), OrderForm::ranks);
  EXPECT_TRUE(seen[static_cast<int>(OrderForm::ranks)]);
  EXPECT_TRUE(seen[static_cast<int>(OrderForm::blocks)]);
}

// Method 104 in the rank structure, and in the short form where the
// weights do not fix the levels' places, settles most tests by bounds on
// its levels and reads the levels only where the bounds do not settle the
// test. The values replaced, and the state, are those of the plain form,
// bit for bit: on data whose levels drift (a sine under the noise), with
// planted outliers, runs of a constant (ties), a few NaN and infinite
// values, for levels from 0 (every test read) to wide ones (few read),
// factors whose pointers take one step or walk, or whose newest weight
// outweighs a bound's spread, whose places are fixed (0.99 and 0.999 in
// the short windows) or not, one so close to 1 that a new plan hardly
// rescales the relative weights (so that nothing but a pointer's own
// state shows that a plan has left it to be placed anew), a startup
// period as long as the window (no value tested: at level 8), and
// continuation.
TEST(FeedClean, BoundedTestsEqualTheLevelsRead) {
  std::mt19937 g(11);
  std::normal_distribution<double> nd;
  const std::size_t n = 8000;
  std::vector<double> xs(n);
  for (std::size_t i = 0; i < n; ++i) {
    xs[i] = 2.0 * std::sin(static_cast<double>(i) * 0.004) + nd(g);
    if (i % 97 == 5) xs[i] = i % 2 ? 25.0 : -25.0;
    if (i >= 4000 && i < 4300) xs[i] = 1.25;
    if (i % 1009 == 7) xs[i] = i % 3 ? NaN : Inf;
  }
  std::vector<double> cols(n);
  for (std::size_t i = 0; i < n; ++i) cols[i] = static_cast<double>(i + 1);
  const double three[3] = {0.15865, 0.5, 0.84135};
  int boundedshort = 0;  // cases in the short form for the bounds alone
  for (int w : {8, 11, 16, 24, 40, 101, 1000})
    for (double lam : {0.99, 0.9, 0.999, 0.5, 0.99995})
      for (double level : {0.0, 0.5, 2.0, 3.0, 8.0, -1.0}) {
        // (the longest window, slow in the plain form, on fewer cases)
        if (w == 1000 && (lam == 0.9 || lam == 0.5 || level == 0.5 || level == 8.0 || level == -1.0)) continue;
        CleanSetup s;
        s.method = 104;
        s.startup = level == 8.0 ? w : 5;
        s.level = level;
        s.lambda = lam;
        s.w = w;
        const OrderForm form = orderform(s);
        ASSERT_TRUE(form == OrderForm::small || form == OrderForm::ranks);
        ASSERT_TRUE(w <= SMALLWINDOW || form == OrderForm::ranks);
        boundedshort += w > SMALLWEIGHTED && form == OrderForm::small && !SmallWindow::fixes(w, lam, three, 3);
        std::vector<double> fast = xs, plain = xs;
        ChannelState a, b;
        CleanSetup p = s;
        p.plain = true;
        cleanchannel(p, a, 0, 1, xs.data(), plain.data(), cols.data(), n);
        const std::size_t cut[] = {0, 2500, 5001, n};
        for (int k = 0; k < 3; ++k)
          cleanchannel(s, b, 0, 1, xs.data(), fast.data(), cols.data() + cut[k], cut[k + 1] - cut[k]);
        std::size_t replaced = 0;
        for (std::size_t i = 0; i < n; ++i) {
          ASSERT_TRUE(samebits(fast[i], plain[i])) << "w " << w << " lambda " << lam << " level " << level << " i " << i;
          replaced += !samebits(fast[i], xs[i]);
        }
        // (the cases reach both outcomes of the test)
        if (level >= 0.0 && level <= 3.0) {
          EXPECT_GT(replaced, 0u) << "w " << w << " lambda " << lam << " level " << level;
        }
        ASSERT_TRUE(samebits(a.m, b.m)) << "w " << w << " lambda " << lam << " level " << level;
        ASSERT_TRUE(samebits(a.s, b.s)) << "w " << w << " lambda " << lam << " level " << level;
        ASSERT_EQ(a.memory.size(), b.memory.size());
        for (std::size_t j = 0; j < a.memory.size(); ++j) ASSERT_TRUE(samebits(a.memory[j], b.memory[j]));
      }
  // (the short form chosen for its bounds reached)
  EXPECT_GT(boundedshort, 0);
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
    dyad::setinterruptprobe(countasks);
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
    dyad::setinterruptprobe(nullptr);
  }
}
