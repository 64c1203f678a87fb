// The reduction in phases (pivots, then chains side by side with the rows
// of L, by the kernels the mixture step runs) and the trial diagonal make
// exactly what ldupdtvec makes; the factor prediction from one ratio of
// products agrees with the two log-normalisers, and from the pivots alone
// with the trial diagonal and with extended precision; resolved data
// vectors are those of the general assembly.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "alldyad.h"
#include "ld/ldsmall.h"
#include "libsupport.h"
#include "support.h"

using namespace dt;

namespace {

// A factor case: LD, data vector, weight; `shape` plants what the
// reduction treats specially.
struct Case {
  std::vector<double> ld, d;
  double w;
};

Case makecase(int n, double w, int shape, std::mt19937& g) {
  std::normal_distribution<double> nd;
  Case c{randomld(n, g), std::vector<double>(static_cast<std::size_t>(n)), w};
  for (double& v : c.d) v = nd(g);
  auto at = [n](int i, int j) { return static_cast<std::size_t>(i + j * n); };
  if (shape == 1 && n > 1) c.d[static_cast<std::size_t>(n - 1)] = 1e-17;  // a row skipped
  if (shape == 2 && n > 2) {
    // A pivot that the rows below reduce to exactly 0: entry n-2 equals
    // what row n-1 takes from it.
    c.ld[at(n - 1, n - 2)] = 0.5;
    c.d[static_cast<std::size_t>(n - 2)] = 0.5 * c.d[static_cast<std::size_t>(n - 1)];
  }
  if (shape == 3) c.ld[at(n - 1, n - 1)] = -2.0;  // an indefinite row: warns
  if (shape == 4) c.ld[at(0, 0)] = 1e-300;        // a tiny D
  if (shape == 5 && n > 4) {
    // Rows skipped inside the vector: a zero entry whose column of L is
    // zero below the diagonal keeps its pivot exactly 0, so that the rows
    // not skipped form several runs.
    for (int i : {n / 2, n / 2 + 1, n / 4}) {
      c.d[static_cast<std::size_t>(i)] = 0.0;
      for (int j = i + 1; j < n; ++j) c.ld[at(j, i)] = 0.0;
    }
  }
  if (shape == 6 && n > 1) {
    // The last row takes nearly all of the weight: the weight the rows
    // above see falls below the reduction's threshold, which then clamps
    // it to 0, from the second row on.
    c.ld[at(n - 1, n - 1)] = 1e-6;
    c.d[static_cast<std::size_t>(n - 1)] = 1e6;
  }
  return c;
}

std::vector<Case> cases(std::mt19937& g) {
  std::vector<Case> all;
  for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 14, 51})
    for (double w : {1.0, 0.37, 0.0, 1e-17, std::numeric_limits<double>::quiet_NaN(), -0.2})
      for (int shape = 0; shape <= 6; ++shape) all.push_back(makecase(n, w, shape, g));
  return all;
}

bool samebits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

bool samebits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

TEST(LdPhases, UpdatesAsTheStepRunsThemMakeExactlyWhatLdupdtvecMakes) {
  // Every case through the kernels the mixture step picks: the pivots by
  // ldpivots, then factors of at most SMALL entries in groups of one size
  // (every group size from 1 to SMALLGROUP over the cases of each size, so
  // that each shape and weight falls in groups of several sizes), larger
  // ones by ldchainapply. Each factor ends with ldupdtvec's LD and result,
  // each group counts as many rows that lost definiteness as ldupdtvec
  // warns about for its factors, and the warnings of the whole set are
  // ldupdtvec's.
  std::mt19937 g(41);
  std::vector<Case> all = cases(g);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Reference: ldupdtvec, case by case, with its warnings.
  std::vector<std::vector<double>> want(all.size());
  std::vector<double> wanterr(all.size());
  std::vector<std::size_t> warnedafter(all.size());
  dyadhost::clearlog();
  for (std::size_t k = 0; k < all.size(); ++k) {
    want[k] = all[k].ld;
    std::vector<double> d = all[k].d;
    wanterr[k] = dyad::ldupdtvec(want[k].data(), d.data(), all[k].w, static_cast<int>(d.size()));
    warnedafter[k] = dyadhost::warnings().size();
  }
  const std::vector<std::string> warned = dyadhost::warnings();
  ASSERT_FALSE(warned.empty());  // the indefinite cases do warn
  dyadhost::clearlog();
  std::vector<std::vector<double>> ld(all.size()), piv(all.size()), gain(all.size()), red(all.size());
  std::vector<double> err(all.size(), nan);
  int low = 0;
  int groupsize = 1;
  for (std::size_t first = 0; first < all.size();) {
    const int n = static_cast<int>(all[first].d.size());
    std::size_t end = first + 1;
    if (n <= dyad::SMALL) {
      while (end < all.size() && end - first < static_cast<std::size_t>(groupsize) &&
             all[end].d.size() == all[first].d.size())
        ++end;
      groupsize = groupsize % dyad::SMALLGROUP + 1;
    }
    std::vector<dyad::SmallUpdate> f(end - first);
    for (std::size_t k = first; k < end; ++k) {
      ld[k] = all[k].ld;
      piv[k].assign(all[k].d.size(), nan);
      gain[k].assign(all[k].d.size(), nan);
      red[k].assign(all[k].ld.size(), nan);
      std::vector<double> d = all[k].d;
      dyad::ldpivots(ld[k].data(), d.data(), piv[k].data(), red[k].data(), n);
      EXPECT_TRUE(samebits(d, all[k].d)) << "case " << k;
      f[k - first].LD = ld[k].data();
      f[k - first].c = piv[k].data();
      f[k - first].red = red[k].data();
      f[k - first].w = all[k].w;
    }
    if (n <= dyad::SMALL) {
      const int m = static_cast<int>(end - first);
      const dyad::SmallUpdates run = dyad::smallupdates(n, m);
      ASSERT_NE(run, nullptr) << "n " << n << ", m " << m;
      const int grouplow = run(f.data());
      const std::size_t before = first == 0 ? 0 : warnedafter[first - 1];
      EXPECT_EQ(static_cast<std::size_t>(grouplow), warnedafter[end - 1] - before)
          << "cases " << first << " to " << end - 1;
      low += grouplow;
      for (std::size_t k = first; k < end; ++k) err[k] = f[k - first].err;
    } else {
      // The warnings of a large factor come from its own call, in the
      // order of the cases.
      dyad::warnindefinite(low);
      low = 0;
      dyad::ReductionChain chain{piv[first].data(), ld[first].data(), static_cast<std::size_t>(n) + 1,
                                 n, all[first].w, gain[first].data(), 0.0};
      dyad::ldchainapply(chain, ld[first].data(), red[first].data());
      err[first] = chain.err;
    }
    for (std::size_t k = first; k < end; ++k) {
      EXPECT_TRUE(samebits(ld[k], want[k])) << "case " << k << " (n " << n << ")";
      EXPECT_TRUE(samebits(err[k], wanterr[k])) << "case " << k << " (n " << n << ")";
    }
    first = end;
  }
  dyad::warnindefinite(low);
  EXPECT_EQ(dyadhost::warnings(), warned);
}

TEST(LdPhases, ChainWithItsRowsMakesExactlyWhatLdupdtvecMakes) {
  // Phases 2 and 3 of one factor row by row (ldchainapply), case by case,
  // with the same warnings.
  std::mt19937 g(49);
  std::vector<Case> all = cases(g);
  for (std::size_t k = 0; k < all.size(); ++k) {
    const int n = static_cast<int>(all[k].d.size());
    std::vector<double> want = all[k].ld, d = all[k].d;
    dyadhost::clearlog();
    const double wanterr = dyad::ldupdtvec(want.data(), d.data(), all[k].w, n);
    const std::vector<std::string> warned = dyadhost::warnings();
    dyadhost::clearlog();
    std::vector<double> ld = all[k].ld, piv(all[k].d.size()), gain(all[k].d.size()),
                        red(all[k].ld.size(), std::numeric_limits<double>::quiet_NaN());
    dyad::ldpivots(ld.data(), all[k].d.data(), piv.data(), red.data(), n);
    dyad::ReductionChain chain{piv.data(), ld.data(), static_cast<std::size_t>(n) + 1, n, all[k].w, gain.data(), 0.0};
    dyad::ldchainapply(chain, ld.data(), red.data());
    EXPECT_TRUE(samebits(ld, want)) << "case " << k;
    EXPECT_TRUE(samebits(chain.err, wanterr)) << "case " << k;
    EXPECT_EQ(dyadhost::warnings(), warned) << "case " << k;
  }
}

TEST(LdPhases, SmallKernelsMakeExactlyWhatLdupdtvecMakes) {
  // The kernels fixed in size, for every size up to SMALL and every number
  // of factors side by side up to SMALLGROUP: each factor of a group
  // (cases of one size with different weights and shapes) ends with
  // ldupdtvec's LD and result, and the group with as many warnings.
  std::mt19937 g(53);
  const double weights[] = {1.0, 0.37, 0.0, 1e-17, std::numeric_limits<double>::quiet_NaN(), -0.2, 3.5};
  ASSERT_EQ(dyad::smallpivots(dyad::SMALL + 1), nullptr);
  ASSERT_EQ(dyad::smallupdates(dyad::SMALL + 1, 1), nullptr);
  ASSERT_EQ(dyad::smallupdates(2, dyad::SMALLGROUP + 1), nullptr);
  for (int n = 1; n <= dyad::SMALL; ++n)
    for (int m = 1; m <= dyad::SMALLGROUP; ++m) {
      std::vector<Case> all;
      for (int j = 0; j < m; ++j) all.push_back(makecase(n, weights[(j + n) % 7], (j + m) % 5, g));
      dyadhost::clearlog();
      std::vector<std::vector<double>> want(all.size());
      std::vector<double> wanterr(all.size());
      for (std::size_t k = 0; k < all.size(); ++k) {
        want[k] = all[k].ld;
        std::vector<double> d = all[k].d;
        wanterr[k] = dyad::ldupdtvec(want[k].data(), d.data(), all[k].w, n);
      }
      const std::size_t warned = dyadhost::warnings().size();
      std::vector<std::vector<double>> ld(all.size()), piv(all.size()), red(all.size());
      std::vector<dyad::SmallUpdate> f(all.size());
      for (std::size_t k = 0; k < all.size(); ++k) {
        ld[k] = all[k].ld;
        piv[k].assign(static_cast<std::size_t>(n), std::numeric_limits<double>::quiet_NaN());
        red[k].assign(all[k].ld.size(), std::numeric_limits<double>::quiet_NaN());
        std::vector<double> d = all[k].d;
        dyad::smallpivots(n)(ld[k].data(), d.data(), piv[k].data(), red[k].data());
        EXPECT_TRUE(samebits(d, all[k].d));
        f[k].LD = ld[k].data();
        f[k].c = piv[k].data();
        f[k].red = red[k].data();
        f[k].w = all[k].w;
      }
      const int low = dyad::smallupdates(n, m)(f.data());
      EXPECT_EQ(static_cast<std::size_t>(low), warned) << "n " << n << ", m " << m;
      for (std::size_t k = 0; k < all.size(); ++k) {
        EXPECT_TRUE(samebits(ld[k], want[k])) << "n " << n << ", m " << m << ", factor " << k;
        EXPECT_TRUE(samebits(f[k].err, wanterr[k])) << "n " << n << ", m " << m << ", factor " << k;
      }
    }
}

TEST(LdPhases, TrialDiagonalIsTheDiagonalOfTheUpdateByOne) {
  // The trial diagonal is ldupdtvec's diagonal after the update by weight
  // 1, with the same warnings, and LD is left alone.
  std::mt19937 g(42);
  std::vector<Case> all = cases(g);
  dyadhost::clearlog();
  for (std::size_t k = 0; k < all.size(); ++k) {
    int n = static_cast<int>(all[k].d.size());
    std::vector<double> copy = all[k].ld, d = all[k].d;
    const std::size_t w0 = dyadhost::warnings().size();
    dyad::ldupdtvec(copy.data(), d.data(), 1.0, n);
    const std::size_t w1 = dyadhost::warnings().size();
    std::vector<double> diag(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) diag[static_cast<std::size_t>(i)] = copy[static_cast<std::size_t>(i * (n + 1))];
    std::vector<double> one(static_cast<std::size_t>(n)), before = all[k].ld;
    d = all[k].d;
    dyad::ldtrialdiag(all[k].ld.data(), d.data(), one.data(), n);
    EXPECT_TRUE(samebits(one, diag)) << "case " << k;
    EXPECT_TRUE(samebits(all[k].ld, before)) << "case " << k;
    EXPECT_EQ(dyadhost::warnings().size() - w1, w1 - w0) << "case " << k;
  }
}

TEST(LogNormalisers, PredictionFromOneRatioAgreesWithTheTwoNormalisers) {
  std::mt19937 g(43);
  std::uniform_real_distribution<double> lg(-8.0, 8.0);
  for (int r : {1, 2, 6, 9, 10, 30}) {
    for (double nu : {0.5, 10.0, 3e3, 1e6}) {
      for (int shape = 0; shape < 3; ++shape) {
        std::vector<double> ld(static_cast<std::size_t>(r * r), 0.0), dn(static_cast<std::size_t>(r));
        for (int i = 0; i < r; ++i) {
          double d = std::pow(10.0, lg(g));
          ld[static_cast<std::size_t>(i * (r + 1))] = d;
          dn[static_cast<std::size_t>(i)] = d * (1.0 + std::pow(10.0, lg(g)));
        }
        if (shape == 1 && r > 1) ld[static_cast<std::size_t>(r + 1)] = 0.0;      // D = 0: 1e-16 counts
        if (shape == 2 && r > 1) dn[static_cast<std::size_t>(r - 1)] = 1e200;  // outside the safe range
        double want = dyad::lognormdiag(dn.data(), 1, (nu + 1.0) + 2.0, r) - dyad::ldlognorm(ld.data(), nu, r);
        double scale = std::abs(dyad::lognormdiag(dn.data(), 1, (nu + 1.0) + 2.0, r)) + 1.0;
        EXPECT_NEAR(dyad::lognormgain(dn.data(), ld.data(), nu, r), want, 1e-14 * scale)
            << "r=" << r << " nu=" << nu << " shape=" << shape;
      }
    }
  }
  // A negative entry gives NaN, as its own logarithm does.
  std::vector<double> ld = {1.0, 0.0, 0.0, -1.0}, dn = {2.0, 1.0};
  EXPECT_TRUE(std::isnan(dyad::lognormgain(dn.data(), ld.data(), 3.0, 2)));
}

TEST(LogNormalisers, PredictionKeepsItsDigitsWhenDfmIsLarge) {
  // Reference in extended precision (lgammal, logl): the difference of two
  // normalisers of some 1e7 (nu = 1e6) to 1e9 (nu = 1e8) in size, whose
  // plain evaluation in double loses about 1e-9 to 1e-7 to cancellation.
  std::mt19937 g(45);
  std::uniform_real_distribution<double> u(0.5, 2.0);
  for (double nu : {30.0, 3e3, 1e6, 1e8}) {
    for (int r : {1, 3, 6}) {
      std::vector<double> ld(static_cast<std::size_t>(r * r), 0.0), dn(static_cast<std::size_t>(r));
      for (int i = 0; i < r; ++i) {
        double d = u(g) * 1e-3;
        ld[static_cast<std::size_t>(i * (r + 1))] = d;
        dn[static_cast<std::size_t>(i)] = d * (1.0 + 1e-3 * u(g));
      }
      long double ha = ((nu + 1.0) + 2.0) / 2.0L, hb = (nu + 2.0) / 2.0L;
      long double ref = lgammal(ha) - ha * logl(dn[0]) - (lgammal(hb) - hb * logl(ld[0]));
      for (int i = 1; i < r; ++i)
        ref -= 0.5L * (logl(dn[static_cast<std::size_t>(i)] + 1e-16) -
                       logl(ld[static_cast<std::size_t>(i * (r + 1))] + 1e-16));
      // What the reference itself may be off by: its own rounding.
      double tol = 1e-13 + 1e-18 * static_cast<double>(lgammal(ha) + ha * std::fabs(logl(dn[0])));
      double got = dyad::lognormgain(dn.data(), ld.data(), nu, r);
      EXPECT_NEAR(got, static_cast<double>(ref), tol) << "nu=" << nu << " r=" << r;
    }
  }
}

namespace {

// An r x r LD with random L and diagonal entries 10^[lo, hi], and a data
// vector of the given scale, reduced to its pivots.
struct PivotCase {
  std::vector<double> ld, d, c;
};

PivotCase pivotcase(int r, double lo, double hi, double scale, std::mt19937& g) {
  std::uniform_real_distribution<double> lg(lo, hi);
  std::normal_distribution<double> nd;
  PivotCase p{randomld(r, g), std::vector<double>(static_cast<std::size_t>(r)),
              std::vector<double>(static_cast<std::size_t>(r))};
  for (int i = 0; i < r; ++i) p.ld[static_cast<std::size_t>(i * (r + 1))] = std::pow(10.0, lg(g));
  for (double& v : p.d) v = scale * nd(g);
  std::vector<double> red(p.ld.size());
  dyad::ldpivots(p.ld.data(), p.d.data(), p.c.data(), red.data(), r);
  return p;
}

// The prediction from the trial diagonal, as the general path forms it.
double fromtrialdiagonal(const PivotCase& p, double nu, int r) {
  std::vector<double> d = p.d, dn(static_cast<std::size_t>(r));
  dyad::ldtrialdiag(p.ld.data(), d.data(), dn.data(), r);
  return dyad::lognormgain(dn.data(), p.ld.data(), nu, r);
}

}  // namespace

TEST(LogNormalisers, PredictionFromThePivotsAgreesWithTheTrialDiagonal) {
  // Entries of 1 and more, entries below 1 (where the 1e-16 of the
  // normaliser counts: about 1e-10 here, far above the tolerance), and
  // both; dfm on both sides of the rearranged form.
  std::mt19937 g(46);
  struct Range { double lo, hi, scale; };
  for (Range q : {Range{0.0, 4.0, 3.0}, Range{-6.5, -0.1, 1e-3}, Range{-6.5, 4.0, 0.1}})
    for (int r : {1, 2, 3, 6, 9, 14})
      for (double nu : {0.5, 10.0, 30.0, 3e3, 1e6})
        for (int rep = 0; rep < 4; ++rep) {
          PivotCase p = pivotcase(r, q.lo, q.hi, q.scale, g);
          double got = -1.0;
          ASSERT_TRUE(dyad::lognormgainpivots(p.c.data(), p.ld.data(), nu, r, &got))
              << "r=" << r << " nu=" << nu << " lo=" << q.lo;
          // The trial diagonal's first entry carries the rounding of the
          // chain weight, about one unit per row, into (nu + 3)/2 times its
          // logarithm; the pivot form (which the next test holds to
          // extended precision) does not.
          double want = fromtrialdiagonal(p, nu, r);
          EXPECT_NEAR(got, want, 2e-14 * (std::abs(want) + 1.0) + 1.2e-16 * (nu + 3.0) * r)
              << "r=" << r << " nu=" << nu << " lo=" << q.lo;
        }
}

TEST(LogNormalisers, PredictionFromThePivotsAgainstExtendedPrecision) {
  // Reference: the trial chain in long double from the same pivots, and
  // the normalisers by lgammal and logl, 1e-16 included.
  std::mt19937 g(47);
  for (double nu : {3.0, 30.0, 3e3, 1e6, 1e8})
    for (int r : {1, 3, 6, 14})
      for (double lo : {-6.0, 0.0}) {
        PivotCase p = pivotcase(r, lo, lo + 3.0, lo < 0.0 ? 1e-3 : 1.0, g);
        const std::size_t s = static_cast<std::size_t>(r) + 1;
        long double w = 1.0L, sum = 0.0L, dn0 = p.ld[0];
        for (int i = r - 1; i >= 0; --i) {
          long double c = p.c[static_cast<std::size_t>(i)], d = p.ld[static_cast<std::size_t>(i) * s];
          long double dn = d + c * c * w;
          w = w * d / dn;
          if (i > 0) sum += logl(dn + 1e-16L) - logl(d + 1e-16L);
          else dn0 = dn;
        }
        long double ha = ((nu + 1.0) + 2.0) / 2.0L, hb = (nu + 2.0) / 2.0L;
        long double ref = lgammal(ha) - ha * logl(dn0) - (lgammal(hb) - hb * logl(p.ld[0])) - 0.5L * sum;
        // The reference's own rounding, and two units of the result's.
        double tol = 1e-13 + 1e-18 * static_cast<double>(lgammal(ha) + ha * std::fabs(logl(dn0))) +
                     4.5e-16 * std::fabs(static_cast<double>(ref));
        double got = 0.0;
        ASSERT_TRUE(dyad::lognormgainpivots(p.c.data(), p.ld.data(), nu, r, &got));
        EXPECT_NEAR(got, static_cast<double>(ref), tol) << "nu=" << nu << " r=" << r << " lo=" << lo;
      }
}

TEST(LogNormalisers, PredictionFromThePivotsDeclinesWhatTheTrialUpdateTreatsApart) {
  // Each of these leaves *out as it was and returns false, so that the
  // caller forms the trial diagonal, with its warnings.
  std::mt19937 g(48);
  auto declines = [](PivotCase p, int r, double nu) {
    double out = 12345.0;
    bool taken = dyad::lognormgainpivots(p.c.data(), p.ld.data(), nu, r, &out);
    return !taken && out == 12345.0;
  };
  const int r = 4;
  const std::size_t s = r + 1;
  PivotCase base = pivotcase(r, 0.0, 1.0, 1.0, g);
  struct Plant { std::size_t at; double value; const char* what; };
  for (Plant q : {Plant{2 * s, -1.0, "a negative regressor entry"},
                  Plant{2 * s, 1e-9, "a regressor entry below 2^-23"},
                  Plant{2 * s, std::numeric_limits<double>::quiet_NaN(), "a NaN regressor entry"},
                  Plant{2 * s, std::numeric_limits<double>::infinity(), "an infinite regressor entry"},
                  Plant{0, 0.0, "a zero first entry"},
                  Plant{0, -3.0, "a negative first entry"}}) {
    PivotCase p = base;
    p.ld[q.at] = q.value;
    EXPECT_TRUE(declines(p, r, 10.0)) << q.what;
  }
  // A chain weight near the floor at which the reduction clamps it.
  PivotCase big = base;
  big.ld[3 * s] = 1e-6;
  big.c[3] = 1e5;
  EXPECT_TRUE(declines(big, r, 10.0));
  // A row the reduction skips is skipped here too, whatever its entry.
  PivotCase skip = base;
  skip.ld[2 * s] = -1.0;
  skip.c[2] = 1e-17;
  double out = 0.0;
  ASSERT_TRUE(dyad::lognormgainpivots(skip.c.data(), skip.ld.data(), 10.0, r, &out));
  std::vector<double> dn(r), c = skip.c;
  // The trial diagonal of these pivots: rows the chain reduces only.
  double w = 1.0;
  for (int i = r - 1; i >= 0; --i) {
    double d = skip.ld[static_cast<std::size_t>(i) * s], ci = c[static_cast<std::size_t>(i)];
    if (!(std::fabs(ci) > 2.22045e-16)) {
      dn[static_cast<std::size_t>(i)] = d;
      continue;
    }
    dn[static_cast<std::size_t>(i)] = d + ci * (ci * w);
    w *= d / dn[static_cast<std::size_t>(i)];
  }
  // -1 + 1e-16 in the normaliser before and after: the same NaN-free
  // ratio is not defined, so only the rows taken are compared.
  skip.ld[2 * s] = 1.0;
  dn[2] = 1.0;
  double want = dyad::lognormgain(dn.data(), skip.ld.data(), 10.0, r);
  EXPECT_NEAR(out, want, 1e-13);
}

TEST(LogNormalisers, DiagonalSumIsTheSumOfLogarithms) {
  std::mt19937 g(44);
  std::uniform_real_distribution<double> lg(-40.0, 40.0);
  for (int n : {1, 7, 8, 9, 17, 100}) {
    std::vector<double> d(static_cast<std::size_t>(n));
    double want = 0.0;
    for (double& v : d) {
      v = std::pow(10.0, lg(g));
      want += std::log(v + 1e-16);
    }
    EXPECT_NEAR(dyad::logdiagsum(d.data(), 1, n), want, 1e-13 * (std::abs(want) + 1.0)) << n;
  }
  // Entries outside the product range, zero, negative.
  double a[4] = {1e-300, 1e300, 2.0, 0.0};
  EXPECT_NEAR(dyad::logdiagsum(a, 1, 4),
              std::log(1e-16) + std::log(1e300) + std::log(2.0) + std::log(1e-16), 1e-12);
  double z[2] = {3.0, -1e-16};
  EXPECT_EQ(dyad::logdiagsum(z, 1, 2), -std::numeric_limits<double>::infinity());
  double neg[2] = {3.0, -1.0};
  EXPECT_TRUE(std::isnan(dyad::logdiagsum(neg, 1, 2)));
}

namespace {

// DATA 3 x 40 with distinct values, TIME 1; the data globals bound.
struct Data3 {
  Array D, T;
  Data3() : D(mxCreateDoubleMatrix(3, 40, mxREAL)), T(mxCreateDoubleScalar(1)) {
    for (int k = 0; k < 120; ++k) mxGetPr(D.get())[k] = 0.25 * k - 7.0;
    dyadhost::setglobal("DATA", D.get());
    dyadhost::setglobal("TIME", T.get());
    dyad::dataglobals();
  }
  ~Data3() {
    dyad::datafinish();
    dyadhost::clearglobals();
  }
};

}  // namespace

TEST(VectorPlans, ResolvedVectorsAreThoseOfTheGeneralAssembly) {
  Data3 data;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Str {
    double ychn;
    std::vector<double> s;  // 2 x n column-major
  };
  const std::vector<Str> strs = {
      {1, {}},
      {2, {1, 1, 3, 2, 0, 1}},
      {3.7, {2, 0, 0, 0.5, 1, 4, -0.5, 2.5}},  // truncations, a constant 0.5 and one at -0.5
      {1, {3, 5, 3, 0, 1, -1}},                // a negative delay
      {2, {4, 1}},                             // a channel beyond DATA
      {1, {nan, 1}},                           // a NaN channel
      {1, {1, nan}},                           // a NaN delay
      {nan, {1, 1}},                           // a NaN output channel
      {1, {1, 1e300}},                         // a delay no index holds
  };
  for (std::size_t k = 0; k < strs.size(); ++k) {
    const Str& s = strs[k];
    int r = static_cast<int>(s.s.size() / 2) + 1;
    std::vector<long long> plan(static_cast<std::size_t>(3 * r - 2));
    dyad::VectorPlan p;
    dyad::planvector(p, s.ychn, s.s.empty() ? nullptr : s.s.data(), r, plan.data());
    for (int t : {-1, 1, 2, 5, 39, 40, 41}) {
      dyad::itime = t;
      std::vector<double> got(static_cast<std::size_t>(r));
      std::string e1, e2;
      try {
        dyad::fillvector(p, got.data());
      } catch (const dyad::Error& e) {
        e1 = e.what();
      }
      std::vector<double> want;
      try {
        int len = dyad::psifillfactor(s.ychn, s.s.empty() ? nullptr : s.s.data(), r - 1);
        want.assign(dyad::PSI, dyad::PSI + len);
      } catch (const dyad::Error& e) {
        e2 = e.what();
      }
      EXPECT_EQ(e1, e2) << "structure " << k << " itime " << t;
      if (e1.empty() && e2.empty()) {
        EXPECT_TRUE(samebits(got, want)) << "structure " << k << " itime " << t;
      }
    }
  }
  // A NaN or an infinity in DATA, in the output or in a regressor, is
  // refused as by the general assembly (each refusal ends the binding, so
  // each case binds the data anew).
  std::vector<double> s = {2, 0};
  std::vector<long long> pl(4);
  dyad::VectorPlan p;
  dyad::planvector(p, 1, s.data(), 2, pl.data());
  const double inf = std::numeric_limits<double>::infinity();
  for (int at : {1 + 9 * 3, 0 + 9 * 3})  // channel 2 (the regressor) or 1 (the output), column 10
    for (double bad : {nan, inf, -inf}) {
      dyad::dataglobals();
      dyad::datawritable()[at] = bad;
      dyad::itime = 10;
      double out[2];
      EXPECT_EQ(errorof([&] { dyad::fillvector(p, out); }),
                "data vector contains NaN or Inf: DATA must be cleaned first")
          << "entry " << at << ", value " << bad;
    }
}
