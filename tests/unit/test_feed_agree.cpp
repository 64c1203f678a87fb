// The rewritten cleaning loop against the tuned one, bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "model/feed/clean.h"

using namespace dyad::feed;

namespace {

// Comparing bytes lets a NaN match an identical NaN, which == would reject, and tells 0.0 from
// -0.0, which == would not.
bool samebits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(FeedAgree, NewLoopEqualsTheOld) {
  const double NaN = std::numeric_limits<double>::quiet_NaN();
  std::mt19937 g(5);
  std::normal_distribution<double> nd;
  long cases = 0;
  for (int w = 1; w <= 300; ++w)
    for (int method = 101; method <= 109; ++method)
      for (double lam : {0.99, 0.9, 1.0, 0.5, 0.0, 1.5, 1e-300, 0.99995, -0.5}) {
        if ((method == 101 || method == 102 || method == 105 || method == 106) && lam != 1.0) continue;
        if (w % 17 != 0 && (lam == 0.0 || lam == 1.5 || lam == 1e-300 || lam == -0.5)) continue;
        const std::size_t n = static_cast<std::size_t>(2 * w + 120 + (w % 10 == 0 ? 3000 : 0));
        std::vector<double> xs(n);
        // Later assignments win: i = 14 is rounded first and then becomes -0.0. The rounding makes
        // ties likely, and the sign of the planted zeros follows the parity of i.
        for (std::size_t i = 0; i < n; ++i) {
          xs[i] = nd(g);
          if (i % 7 == 0) xs[i] = std::round(xs[i]);
          if (i % 11 == 3) xs[i] = i % 2 ? 0.0 : -0.0;
          if (i % 53 == 9) xs[i] = 30.0;
          if (i % 61 == 17) xs[i] = NaN;
        }
        // ascending or descending with halving weights: levels within
        // 2^-w of the sums
        if (lam == 0.5 && w % 5 == 0)
          for (std::size_t i = 0; i < n; ++i) xs[i] = w % 10 ? static_cast<double>(i) : -static_cast<double>(i);
        const bool repeats = (w + method) % 3 == 0;
        std::vector<double> cols(n);
        // With repeats on, each fifth entry names the column before it again, giving 1, 2, 3, 4,
        // 4, 6. Columns count from 1 and do not exceed n.
        for (std::size_t i = 0; i < n; ++i) cols[i] = static_cast<double>(repeats && i % 5 == 4 ? i : i + 1);
        CleanSetup s;
        s.method = method;
        s.startup = 3;
        s.level = (w % 4) * 1.0 + 0.5;
        s.lambda = lam;
        s.mu = lam == 0.9 ? 0.5 : 0.97;
        s.w = w;
        std::vector<double> a = xs, b = xs;
        ChannelState sa, sb;
        cleanchannel(s, sa, 0, 1, a.data(), a.data(), cols.data(), n);
        // The new loop gets the same columns in three pieces, cut at 24 and 64 for n = 122. sb
        // carries the state from piece to piece, and b is passed whole because cols holds absolute
        // positions.
        const std::size_t cut[] = {0, n / 5, n / 2 + 3, n};
        for (int k = 0; k < 3; ++k)
          cleanchannelnew(s, sb, 0, 1, b.data(), b.data(), cols.data() + cut[k], cut[k + 1] - cut[k]);
        for (std::size_t i = 0; i < n; ++i)
          ASSERT_TRUE(samebits(a[i], b[i])) << method << " w " << w << " lambda " << lam << " i " << i;
        // Equal output is not enough, since a difference left in the state could surface only in a
        // later call.
        ASSERT_TRUE(samebits(sa.m, sb.m)) << method << " w " << w << " lambda " << lam;
        ASSERT_TRUE(samebits(sa.s, sb.s)) << method << " w " << w << " lambda " << lam;
        ASSERT_EQ(sa.seen, sb.seen);
        ASSERT_EQ(sa.memory.size(), sb.memory.size());
        for (std::size_t j = 0; j < sa.memory.size(); ++j) ASSERT_TRUE(samebits(sa.memory[j], sb.memory[j]));
        ++cases;
      }
  // Fails if the skip conditions above ever leave nothing to compare.
  EXPECT_GT(cases, 0);
}

}  // namespace
