// The bookkeeping of a factor-based mixture, on plain numbers: each result
// against a brute-force form of its definition.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "core/error.h"
#include "model/mixture/build.h"

namespace {

// Builds the table by hand so a test can choose any index, including factors named twice or by no
// component.
dyad::ComponentTable table(std::size_t ncom, std::size_t nf, std::vector<std::size_t> index) {
  dyad::ComponentTable t;
  t.ncom = ncom;
  t.nf = nf;
  t.index = std::move(index);
  return t;
}

TEST(MixtureLayout, AscendingDistinctAgainstASet) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<std::vector<double>> cases = {
      {}, {3, 1, 2, 3, 1}, {5}, {nan, 2, nan, -4}, {1e100, -1e100, 7, 1e300, -2}, {2, 2, 2}};
  for (const auto& v : cases) {
    std::set<double> want;
    // Both bounds are strict, and NaN fails either comparison, so {1e100, -1e100, 7, 1e300, -2}
    // leaves only -2 and 7.
    for (double x : v)
      if (x > -1e100 && x < 1e100) want.insert(x);
    std::vector<double> got = dyad::ascendingdistinct(v.data(), v.size());
    EXPECT_EQ(got, std::vector<double>(want.begin(), want.end()));
  }
}

TEST(MixtureLayout, UsersAndUsedFactorsFromTheTable) {
  // 3 components of 2 factors over 5 factors; component 2 names factor 1
  // twice, factor 4 (index 3) is not used.
  dyad::ComponentTable t = table(3, 2, {0, 1, 4, 2, 1, 0});
  std::vector<std::vector<double>> users = dyad::factorusers(t, 5);
  for (std::size_t f = 0; f < 5; ++f) {
    std::vector<double> want;
    // The single `or` adds a component once even when both its places name f. Components count
    // from 1 in ascending order, and an unused factor keeps an empty list.
    for (std::size_t c = 0; c < 3; ++c)
      if (t.at(c, 0) == f || t.at(c, 1) == f) want.push_back(static_cast<double>(c + 1));
    EXPECT_EQ(users[f], want) << "factor " << f + 1;
  }
  EXPECT_EQ(dyad::usedfactors(t), (std::vector<double>{1, 2, 3, 5}));
}

TEST(MixtureLayout, ChannelSetsCollectRegressorsNotModelled) {
  // Each regressor is a (channel, delay) pair. Channel 3 is modelled, so it stays out of
  // notmodelled(), yet its delay 5 still sets maxdelay(); the 9 paired with channel 0 does not
  // count. Channels 2 and 4 occur twice but are listed once.
  dyad::ChannelSets sets({1, 3});
  const double s1[] = {1, 1, 4, 2.7, 0, 9};  // channel 0, the constant, adds nothing
  const double s2[] = {2, 0, 3, 5, 4, 1, 2, 3};
  sets.addregressors(s1, 3);
  sets.addregressors(s2, 4);
  sets.addregressors(nullptr, 0);
  EXPECT_EQ(sets.modelled(), (std::vector<double>{1, 3}));
  EXPECT_EQ(sets.notmodelled(), (std::vector<double>{2, 4}));
  EXPECT_EQ(sets.maxdelay(), 5.0);
  EXPECT_EQ(sets.longeststr(), 4u);
  // The length must exceed the largest delay: 6 passes, 5 does not.
  EXPECT_TRUE(sets.fits(6));
  EXPECT_FALSE(sets.fits(5));
}

TEST(MixtureLayout, CumulatedProbabilitiesEndAtOne) {
  const double d[] = {1, 3, 0.5, 2.5};
  std::vector<double> cum = dyad::cumulatedprobabilities(d, 4);
  double acc = 0.0;
  for (std::size_t c = 0; c < 4; ++c) {
    acc += d[c];
    EXPECT_NEAR(cum[c], acc / 7.0, 4 * std::numeric_limits<double>::epsilon());
  }
  // The counts sum to 7, giving about 1/7, 4/7, 4.5/7 and 1. Only the last must be exact, with no
  // rounding left over.
  EXPECT_EQ(cum.back(), 1.0);
}

TEST(MixtureLayout, OrderRowPermutesOneRowAndRefusesABadPlace) {
  const double coms[] = {1, 4, 2, 5, 3, 6};  // 2 x 3
  double sorted[6] = {0, 0, 0, 0, 0, 0};
  const double pos[] = {3, 1, 2};
  // pos[j] names the source column for place j: row 1 holds 4, 5, 6, so places 3, 1, 2 give 6, 4,
  // 5. Row 0 of sorted must stay zero.
  dyad::orderrow(coms, 2, 3, 1, pos, sorted);
  EXPECT_EQ(std::vector<double>(sorted, sorted + 6), (std::vector<double>{0, 6, 0, 4, 0, 5}));
  // Just below and just above the valid places 1 to 3, and NaN, which a plain range comparison can
  // miss.
  for (double bad : {0.0, 4.0, std::numeric_limits<double>::quiet_NaN()}) {
    const double p[] = {1, bad, 2};
    try {
      dyad::orderrow(coms, 2, 3, 0, p, sorted);
      ADD_FAILURE() << "position " << bad << " accepted";
    } catch (const dyad::Error& e) {
      EXPECT_STREQ(e.what(), "factor ordering failed");
    }
  }
}

TEST(MixtureLayout, SplitCovarianceKeepsOffDiagonal) {
  for (auto [m, n] : {std::pair<std::size_t, std::size_t>{3, 3}, {2, 3}, {3, 2}}) {
    std::vector<double> c(m * n), orig;
    // Values are positive, so the diagonal has real roots, and distinct, so a misplaced entry
    // shows. For 3 x 3 the diagonal is 1, 17, 65.
    for (std::size_t i = 0; i < c.size(); ++i) c[i] = 1.0 + static_cast<double>(i * i);
    orig = c;
    std::vector<double> q(std::min(m, n));
    dyad::splitcovariance(c.data(), m, n, q.data());
    for (std::size_t j = 0; j < n; ++j)
      for (std::size_t i = 0; i < m; ++i) {
        if (i == j) {
          EXPECT_EQ(c[i + j * m], 1.0);
          // q holds square roots, so squaring them back needs a relative tolerance; untouched
          // entries are compared exactly.
          EXPECT_NEAR(q[i] * q[i], orig[i + j * m], 4 * std::numeric_limits<double>::epsilon() * orig[i + j * m]);
        } else {
          EXPECT_EQ(c[i + j * m], orig[i + j * m]);
        }
      }
  }
}

}  // namespace
