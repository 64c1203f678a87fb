// The extended-precision logarithm and exponential, against references
// computed here in binary128 arithmetic by plain series (no tables), and
// against glibc's logl and expl for special values, the overflow and
// underflow thresholds and the agreement after rounding to double.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "mixture/extmath.h"

namespace {

using quad = __float128;
using ld = long double;

const ld INF = std::numeric_limits<ld>::infinity();
const ld NaN = std::numeric_limits<ld>::quiet_NaN();

quad qabs(quad v) { return v < 0 ? -v : v; }

// atanh(s)/s = sum s^2n/(2n+1), for |s| <= 1/3.
quad atanhs(quad s) {
  quad s2 = s * s, acc = 0;
  for (int n = 60; n >= 0; --n) acc = acc * s2 + quad(1) / quad(2 * n + 1);
  return acc;
}

const quad LN2 = 2 * atanhs(quad(1) / 3) / 3;

// ln x = e ln2 + 2 atanh((m-1)/(m+1)), x = m 2^e, m in [sqrt(1/2), sqrt(2)).
quad lnref(ld x) {
  int e;
  ld m = std::frexp(x, &e);  // [1/2, 1)
  if (m < 0.70710678118654752440L) m *= 2, --e;
  quad s = (quad(m) - 1) / (quad(m) + 1);
  return quad(e) * LN2 + 2 * s * atanhs(s);
}

// exp y = 2^n exp(r), y = n ln2 + r, |r| <= ln2/2, by the Taylor series;
// returned as the binary128 value of exp(r) and the exponent n.
quad expref(ld y, int* n) {
  *n = static_cast<int>(std::nearbyint(static_cast<double>(y) / 0.6931471805599453));
  quad r = quad(y) - quad(*n) * LN2, acc = 1;
  for (int k = 40; k >= 1; --k) acc = 1 + acc * r / k;
  return acc;
}

// |v - ref| in ulps of long double at ref (the subnormal spacing below the
// normal range).
double ulps(ld v, quad ref) {
  ld r = static_cast<ld>(ref);
  if (r == 0) return v == 0 ? 0.0 : INFINITY;
  ld unit = std::ldexp(1.0L, std::max(std::ilogb(r) - 63, -16445));
  return static_cast<double>(qabs(quad(v) - ref) / quad(unit));
}

// ulps of expx(y) against the reference, kept in binary128 with its
// exponent apart so that results near the ends of the range are measured
// exactly too.
double expulps(ld y) {
  int n;
  quad m = expref(y, &n);
  ld got = dyad::expx(y);
  // got 2^-n against m, in ulps at m 2^n.
  ld mm = static_cast<ld>(m);
  int ex = std::ilogb(mm) + n;
  int unitexp = std::max(ex - 63, -16445);
  ld scaled = std::ldexp(got, -n);  // exact: a power-of-two scaling into [0.25, 4)
  return static_cast<double>(qabs(quad(scaled) - m) / quad(std::ldexp(1.0L, unitexp - n)));
}

bool same(ld a, ld b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return a == b && std::signbit(a) == std::signbit(b);
}

}  // namespace

TEST(Extmath, SpecialValues) {
  const ld DMIN = std::numeric_limits<double>::denorm_min();
  struct Case {
    ld x, ln, ex;
  } cases[] = {
      {1.0L, 0.0L, 2.71828182845904523536L},
      {0.0L, -INF, 1.0L},
      {-0.0L, -INF, 1.0L},
      {-1.0L, NaN, 0.36787944117144233L},
      {-LDBL_TRUE_MIN, NaN, 1.0L},
      {INF, INF, INF},
      {-INF, NaN, 0.0L},
      {NaN, NaN, NaN},
      {-NaN, NaN, NaN},
      {LDBL_MAX, logl(LDBL_MAX), INF},
      {-LDBL_MAX, NaN, 0.0L},
      {1e5L, logl(1e5L), INF},
      {-1e5L, logl(-1e5L), 0.0L},
      {LDBL_TRUE_MIN, logl(LDBL_TRUE_MIN), 1.0L},
      {LDBL_MIN, logl(LDBL_MIN), 1.0L},
      {DMIN, logl(DMIN), 1.0L},
      {static_cast<ld>(DBL_MIN), logl(DBL_MIN), 1.0L},
  };
  for (const Case& c : cases) {
    ld l = dyad::lnx(c.x), e = dyad::expx(c.x);
    EXPECT_TRUE(same(l, c.ln) || std::fabs(l - c.ln) <= 2 * LDBL_EPSILON * std::fabs(c.ln))
        << "lnx(" << c.x << ") = " << l;
    if (c.x == 1.0L)
      EXPECT_LE(std::fabs(e - c.ex), LDBL_EPSILON * c.ex);
    else if (c.x == -1.0L)
      EXPECT_NEAR(static_cast<double>(e), static_cast<double>(c.ex), 1e-16);
    else
      EXPECT_TRUE(same(e, c.ex)) << "expx(" << c.x << ") = " << e;
  }
  EXPECT_FALSE(std::signbit(dyad::lnx(1.0L)));
  EXPECT_EQ(dyad::expx(-0.0L), 1.0L);
  EXPECT_EQ(dyad::expx(LDBL_TRUE_MIN), 1.0L);
  EXPECT_EQ(dyad::expx(-LDBL_TRUE_MIN), 1.0L);
}

// Overflow to +inf and underflow to 0 switch where expl's do, to an ulp of
// the argument; below the normal range the results are subnormal.
TEST(Extmath, ExpThresholds) {
  struct Edge {
    ld start;
    bool (*past)(ld);
  } edges[] = {
      {logl(LDBL_MAX), [](ld v) { return std::isinf(v); }},
      {logl(LDBL_TRUE_MIN) - 0.69314718055994530942L, [](ld v) { return v == 0.0L; }},
  };
  for (const Edge& edge : edges) {
    // Walk ulp by ulp around the estimate; both switch exactly once.
    ld x = edge.start;
    for (int k = 0; k < 40; ++k) x = std::nextafter(x, -INF);
    int mine = -1, theirs = -1;
    for (int k = 0; k < 80; ++k, x = std::nextafter(x, INF)) {
      bool a = edge.past(dyad::expx(x)), b = edge.past(expl(x));
      bool up = edge.start > 0;  // overflow lies above, underflow below
      if (mine < 0 && a == up) mine = k;
      if (theirs < 0 && b == up) theirs = k;
    }
    ASSERT_GE(theirs, 0);
    ASSERT_GE(mine, 0);
    EXPECT_LE(std::abs(mine - theirs), 1) << "threshold near " << edge.start;
  }
  EXPECT_EQ(dyad::expx(11356.5L), expl(11356.5L));
  ld sub = dyad::expx(-11390.0L);  // subnormal
  EXPECT_EQ(std::fpclassify(sub), FP_SUBNORMAL);
  EXPECT_LE(expulps(-11390.0L), 1.0);
  EXPECT_EQ(dyad::expx(-11399.0L), expl(-11399.0L));
  EXPECT_GT(dyad::expx(-11399.0L), 0.0L);
}

// Full relative accuracy next to 1, where ln x ~ x - 1.
TEST(Extmath, LogNearOne) {
  for (ld d : {1e-10L, 1e-18L, 2e-19L, 3e-5L, 0.0039L, LDBL_EPSILON}) {
    for (ld x : {1.0L + d, 1.0L - d, 1.0L - d / 2}) {
      quad r = lnref(x);
      EXPECT_LE(ulps(dyad::lnx(x), r), 1.0) << "x = 1 + " << (x - 1.0L);
      EXPECT_LT(static_cast<double>(qabs((quad(dyad::lnx(x)) - r) / r)), 1.1e-19);
    }
  }
  // ln(1 + 2^-63) rounds to 2^-63 - 2^-127, ln(1 - 2^-64) to -2^-64.
  EXPECT_EQ(dyad::lnx(std::nextafter(1.0L, 2.0L)), LDBL_EPSILON - LDBL_EPSILON * LDBL_EPSILON / 2);
  EXPECT_EQ(dyad::lnx(std::nextafter(1.0L, 0.0L)), -LDBL_EPSILON / 2);
}

// Random arguments over every binade: error below one ulp everywhere
// (the methods reach about half an ulp; subnormal exponentials round twice).
TEST(Extmath, AccuracyOverTheRange) {
  std::mt19937_64 g(11);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  double worstln = 0, worstex = 0;
  for (int n = 0; n < 60000; ++n) {
    ld m = 1.0L + static_cast<ld>(unit(g)) + static_cast<ld>(unit(g)) * 0x1p-53L;
    ld x;
    switch (n % 5) {
      case 0: x = std::ldexp(m, static_cast<int>(unit(g) * 32766) - 16382); break;  // all binades
      case 1: x = std::ldexp(m, -16383 - static_cast<int>(unit(g) * 62)); break;     // subnormal
      case 2: x = 1.0L + (unit(g) - 0.5) * std::ldexp(m, -static_cast<int>(unit(g) * 64)); break;
      case 3: x = std::ldexp(m, static_cast<int>(unit(g) * 24)); break;  // counts 1 .. 1e7
      default: x = std::ldexp(m, -1075 + static_cast<int>(unit(g) * 60)); break;  // double subnormals
    }
    if (!(x > 0)) continue;
    double e = ulps(dyad::lnx(x), lnref(x));
    ASSERT_LE(e, 1.0) << "lnx(" << x << ")";
    worstln = std::max(worstln, e);

    ld y;
    switch (n % 5) {
      case 0: y = (unit(g) * 2 - 1) * 11356.5; break;                     // whole normal range
      case 1: y = -11355.0L - static_cast<ld>(unit(g)) * 44.4L; break;    // subnormal results
      case 2: y = (unit(g) - 0.5) * std::ldexp(m, -static_cast<int>(unit(g) * 70)); break;
      case 3: y = -50 * static_cast<ld>(unit(g)) * m / 2; break;          // log-density differences
      default: y = 11356.0L + static_cast<ld>(unit(g)) * 0.5L; break;     // near overflow
    }
    double f = expulps(y);
    ASSERT_LE(f, 1.0) << "expx(" << y << ")";
    worstex = std::max(worstex, f);
  }
  EXPECT_LT(worstln, 0.6);  // nearly correctly rounded
  RecordProperty("worst_lnx_ulps", std::to_string(worstln));
  RecordProperty("worst_expx_ulps", std::to_string(worstex));
}

// Rounded to double, the results are those of logl and expl for all but a
// very few arguments (near a double rounding boundary the two long double
// values can straddle it).
TEST(Extmath, DoubleRoundingAgreement) {
  std::mt19937_64 g(5);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const int N = 400000;
  int lndiff = 0, exdiff = 0;
  for (int n = 0; n < N; ++n) {
    ld x = n % 2 ? static_cast<ld>(std::pow(10.0, 7 * unit(g)))
                 : std::ldexp(1.0L + static_cast<ld>(unit(g)), static_cast<int>(unit(g) * 2000) - 1000);
    lndiff += static_cast<double>(dyad::lnx(x)) != static_cast<double>(logl(x));
    ld y = n % 2 ? -50 * static_cast<ld>(unit(g)) : (unit(g) * 2 - 1) * 700;
    exdiff += static_cast<double>(dyad::expx(y)) != static_cast<double>(expl(y));
  }
  EXPECT_LE(lndiff, N / 1000);
  EXPECT_LE(exdiff, N / 1000);
  RecordProperty("lnx_double_differs", lndiff);
  RecordProperty("expx_double_differs", exdiff);
}

TEST(Extmath, LogOfADoubleIsTheLogOfItsExtendedValue) {
  // lnxd takes a positive normal double apart by its bits; everything else
  // goes through lnx. Either way the same bits as lnx of the same value.
  std::mt19937_64 g(6);
  auto same = [](ld a, ld b) { return std::memcmp(&a, &b, 10) == 0 || (a != a && b != b); };
  for (int n = 0; n < 200000; ++n) {
    std::uint64_t b = g();
    double x;
    std::memcpy(&x, &b, sizeof x);
    x = std::fabs(x);
    EXPECT_TRUE(same(dyad::lnxd(x), dyad::lnx(static_cast<ld>(x)))) << x;
  }
  const double specials[] = {1.0, 2.0, 0.5, 1.0 + DBL_EPSILON, 1.0 - DBL_EPSILON / 2, DBL_MIN,
                             DBL_MAX, DBL_TRUE_MIN, DBL_MIN / 2, 0.0, -0.0, -1.0, -DBL_MIN,
                             HUGE_VAL, -HUGE_VAL, NAN};
  for (double x : specials) EXPECT_TRUE(same(dyad::lnxd(x), dyad::lnx(static_cast<ld>(x)))) << x;
  EXPECT_EQ(dyad::lnxd(1.0), 0.0L);
}

TEST(Extmath, LogReadFromMemoryIsLnx) {
  // lnxat reads the argument where it is kept: the same bits as lnx, over
  // random extended values of every binade and the special values.
  std::mt19937_64 g(7);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  auto same = [](ld a, ld b) { return std::memcmp(&a, &b, 10) == 0 || (a != a && b != b); };
  for (int n = 0; n < 100000; ++n) {
    ld x = std::ldexp(1.0L + static_cast<ld>(unit(g)) + static_cast<ld>(unit(g)) * 0x1p-53L,
                      static_cast<int>(unit(g) * 32000) - 16000);
    EXPECT_TRUE(same(dyad::lnxat(&x), dyad::lnx(x))) << static_cast<double>(x);
  }
  const ld specials[] = {1.0L, 0.0L, -0.0L, -1.0L, INF, -INF, NaN, LDBL_MAX, LDBL_MIN, LDBL_TRUE_MIN};
  for (ld x : specials) EXPECT_TRUE(same(dyad::lnxat(&x), dyad::lnx(x))) << static_cast<double>(x);
}
