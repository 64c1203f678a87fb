// The kernel operations of the advisory design as library code: their
// index checks, the layout of factors over the state, the time shift in a
// strided row of linear terms, the fused pass of an output position, and
// the stopping update's edge cases.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/error.h"
#include "math/specfun.h"
#include "math/digammaseries.h"
#include "model/design/halt.h"
#include "model/design/riccati.h"

namespace {

// ASSERT macros need a void function, so EXPECT is used here: a refused position is recorded as a
// failure, and F still goes back to the caller.
dyad::DesignFactor factor(std::vector<double> eth, std::vector<double> peth, double r, int d) {
  dyad::DesignFactor F;
  EXPECT_EQ(dyad::scatterfactor(eth.data(), peth.data(), eth.size(), r, d, F), -1);
  return F;
}

// A random problem at position i of a state of d positions, drawn from
// next(): a kernel with zero entries, a zero D_{i-1} in every seventh
// trial and a negative entry in every eleventh, its linear terms (whole
// or, sparse, with small values set to 0), and a factor S and an ideal
// I on positions after i. With full, the entries below the diagonal are
// drawn as well.
struct KernelCase {
  std::vector<double> LD, lin, cst;
  dyad::DesignFactor S, I;
};

template <class Next>
KernelCase kernelcase(Next& next, int trial, int i, int d, int ldlin, bool full, bool sparse) {
  KernelCase k;
  k.LD.assign(static_cast<std::size_t>(d * d), 0.0);
  k.lin.resize(static_cast<std::size_t>(ldlin * (d - 1)));
  k.cst = {0.3, -0.7};
  for (int col = 0; col < d; ++col)
    for (int j = 0; j < (full ? d : col + 1); ++j) {
      double v = next();
      k.LD[j + col * d] = j > col ? v
                          : (j == col) ? (trial % 7 == 3 && j == i - 1 ? 0.0 : std::fabs(v) * 2)
                                       : (std::fabs(v) < 0.3 ? 0.0 : v);
    }
  if (trial % 11 == 5) k.LD[(d - 2) * (d + 1)] = -0.5;
  for (double& l : k.lin) {
    l = next();
    if (sparse && std::fabs(l) < 0.2) l = 0.0;
  }
  std::vector<double> eth, peth, ieth, ipeth;
  for (int q = i + 1; q <= d; ++q) {
    if (next() > -0.3) { eth.push_back(next()); peth.push_back(q); }
    if (next() > 0.3) { ieth.push_back(next()); ipeth.push_back(q); }
  }
  k.S = factor(eth, peth, 0.2 + std::fabs(next()), d);
  k.I = factor(ieth, ipeth, 0.1 + std::fabs(next()), d);
  return k;
}

TEST(Design, ScatterTruncatesAndRefusesPositionsOutsideTheState) {
  dyad::DesignFactor F;
  std::vector<double> eth = {1, 2, 3}, peth = {3.9, 2, 3};
  // Positions are one-based: 3.9 truncates to 3, so the 1 lands in theta[2], the 2 in theta[1],
  // and the final 3 overwrites the 1. Positions that are not named hold 0.
  EXPECT_EQ(dyad::scatterfactor(eth.data(), peth.data(), 3, 0.5, 4, F), -1);
  EXPECT_EQ(F.theta, (std::vector<double>{0, 2, 3, 0}));  // the later entry for 3 wins
  EXPECT_EQ(F.r, 0.5);
  // 0.99 truncates to 0, and 5.0 exceeds d = 4. The expected 1 is the zero-based index of the bad
  // entry within p.
  for (double bad : std::vector<double>{0.0, 0.99, 5.0, -1.0, std::nan(""), HUGE_VAL}) {
    std::vector<double> p = {2, bad, 3};
    EXPECT_EQ(dyad::scatterfactor(eth.data(), p.data(), 3, 0.5, 4, F), 1) << bad;
  }
}

TEST(Design, OperationsRefuseIndicesOutsideTheirLimits) {
  const int d = 3, ldlin = 2;
  std::vector<double> LD(9, 0.0), lin(4, 0.0), cst(2, 0.0);
  dyad::DesignFactor S = factor({0.5}, {2}, 1.0, d), small = factor({0.5}, {2}, 1.0, 2);
  dyad::KernelWork w;
  // Each pair puts one index just outside 1..2 and keeps the other valid; ldlin and d - 1 are both
  // 2 here.
  for (auto ci : std::vector<std::pair<int, int>>{{0, 1}, {3, 1}, {1, 0}, {1, 3}}) {
    EXPECT_THROW(dyad::ricmean(LD.data(), lin.data(), cst.data(), ci.first, ci.second, S, d, ldlin, w),
                 dyad::Error);
    EXPECT_THROW(dyad::ricdiverge(LD.data(), lin.data(), cst.data(), ci.first, ci.second, S, S, d,
                                  ldlin, w),
                 dyad::Error);
    EXPECT_THROW(dyad::ricinput(LD.data(), lin.data(), cst.data(), ci.first, ci.second, S, d, ldlin, w),
                 dyad::Error);
  }
  // Both indices are valid, so only the factor's length, 2 in a state of 3, can cause this
  // refusal.
  EXPECT_THROW(dyad::ricmean(LD.data(), lin.data(), cst.data(), 1, 1, small, d, ldlin, w), dyad::Error);
  EXPECT_THROW(dyad::ricdelay(LD.data(), lin.data(), cst.data(), 3, d, 1), dyad::Error);
  EXPECT_THROW(dyad::ricdelay(LD.data(), lin.data(), cst.data(), -1, d, 1), dyad::Error);
  dyad::DesignMixture M;
  M.facs.push_back(S);
  // Both positions of the single component share facs[0]. The lookup returns a reference to the
  // stored factor, which is why addresses can be compared below.
  M.coms = {0, 0};
  M.ncom = 1;
  M.npos = 2;
  EXPECT_EQ(&M.factor(1, 2), &M.facs[0]);
  EXPECT_THROW(M.factor(2, 1), dyad::Error);
  EXPECT_THROW(M.factor(1, 3), dyad::Error);
  EXPECT_EQ(cst, (std::vector<double>{0, 0}));  // nothing was changed by the refusals
}

TEST(Design, DelayShiftsOneRowOfAStridedLinearMatrix) {
  // d = 4, s = 1: positions 2, 3 move to 1, 2; the constant column moves
  // with its rows; row 2 of a 3-row linear matrix shifts, rows 1 and 3 stay.
  const int d = 4;
  // The fill of 7 exposes any entry that ricdelay fails to write: positions without a source must
  // come out as 0, not keep old contents.
  std::vector<double> src(16), dst(16, 7.0);
  for (int k = 0; k < 16; ++k) src[k] = k + 1;
  std::vector<double> lin = {1, 10, 100, 2, 20, 200, 3, 30, 300};
  dyad::ricdelay(src.data(), lin.data() + 1, dst.data(), 1, d, 3);
  auto S = [&](int j, int k) { return src[(j - 1) + (k - 1) * d]; };
  std::vector<double> want(16, 0.0);
  auto W = [&](int j, int k) -> double& { return want[(j - 1) + (k - 1) * d]; };
  for (int j = 1; j <= 2; ++j) {
    // With src counting from 1 by columns, W(1,1) = S(2,2) = 6 and W(1,2) = S(2,3) = 10, while the
    // constant column gives W(1,4) = S(2,4) = 14.
    for (int k = 1; k <= 2; ++k) W(j, k) = S(j + 1, k + 1);
    W(j, 4) = S(j + 1, 4);
  }
  EXPECT_EQ(dst, want);
  EXPECT_EQ(lin, (std::vector<double>{1, 20, 100, 2, 30, 200, 3, 0, 300}));
}

TEST(Design, MeanOfAKernelWithAnOffsetAndALinearTerm) {
  // 2*(Psi_1 + 1*Psi_2 + 0.5)^2 + 3*Psi_1 with Psi_1 = 0.5*Psi_2 + 1 + e,
  // var e = 0.25: 2*(1.5 Psi_2 + 1.5)^2 + 0.5 + 1.5 Psi_2 + 3.
  const int d = 3;
  // LD is column-major, so row 1 reads 2, 1, 0.5: the weight, the coefficient of Psi_2 and the
  // offset in the constant column d.
  std::vector<double> LD = {2, 0, 0, 1, 0, 0, 0.5, 0, 0}, lin = {3, 0}, cst = {0};
  dyad::DesignFactor S = factor({0.5, 1}, {2, 3}, 0.25, d);
  dyad::KernelWork w;
  dyad::ricmean(LD.data(), lin.data(), cst.data(), 1, 1, S, d, 1, w);
  // The square expands to 4.5 Psi_2^2 + 9 Psi_2 + 4.5. Its weight stays in LD, the 9 joins 1.5 in
  // lin[1] to make 10.5, and cst collects 4.5 + 0.5 + 3 = 8. Everything at position 1 must be
  // cleared, since Psi_1 has been integrated out.
  EXPECT_DOUBLE_EQ(LD[4], 2 * 1.5 * 1.5);
  EXPECT_EQ(LD[0], 0.0);
  EXPECT_EQ(LD[3], 0.0);
  EXPECT_DOUBLE_EQ(lin[1], 2 * 2 * 1.5 * 1.5 + 1.5);
  EXPECT_EQ(lin[0], 0.0);
  EXPECT_DOUBLE_EQ(cst[0], 2 * 1.5 * 1.5 + 0.5 + 3);
}

// The fused pass of an output position is the two operations in turn,
// to the last bit: kernels with zero rows and entries (skipped pivots), a
// zero D_i (a dyad of weight 0), a negative entry (a row that loses
// definiteness keeps its weight), at every position of a small state.
TEST(Design, MeanAndDivergenceInOnePassAreTheTwoInTurn) {
  const int d = 6, ldlin = 2, c = 2;
  unsigned seed = 7;
  auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return static_cast<double>((seed >> 8) % 2001) / 1000.0 - 1.0;
  };
  for (int trial = 0; trial < 60; ++trial)
    for (int i = 1; i < d; ++i) {
      const KernelCase pc = kernelcase(next, trial, i, d, ldlin, false, false);
      const std::vector<double>&LD = pc.LD, &lin = pc.lin, &cst = pc.cst;
      const dyad::DesignFactor &S = pc.S, &I = pc.I;
      std::vector<double> L1 = LD, n1 = lin, c1 = cst, L2 = LD, n2 = lin, c2 = cst;
      dyad::KernelWork w;
      dyad::ricmean(L1.data(), n1.data(), c1.data(), c, i, S, d, ldlin, w);
      dyad::ricdiverge(L1.data(), n1.data(), c1.data(), c, i, S, I, d, ldlin, w);
      dyad::ricmeandiverge(L2.data(), n2.data(), c2.data(), c, i, S, I, d, ldlin, w,
                           dyad::divergeconstant(S, I));
      for (int k = 0; k < d * d; ++k)
        ASSERT_EQ(std::signbit(L1[k]), std::signbit(L2[k])) << trial << " " << i << " " << k;
      EXPECT_EQ(L1, L2) << trial << " " << i;
      EXPECT_EQ(n1, n2) << trial << " " << i;
      EXPECT_EQ(c1, c2) << trial << " " << i;
    }
}

// The sized forms the recursion's loop runs are the plain operations to
// the last bit, with the size fixed at compile time (6) and at run time
// (0): mean alone, mean with divergence, input, delay, on kernels with
// zero rows and entries, a zero D_i and a negative entry.
template <int N>
void sizedagree(int trial, int i, const std::vector<double>& LD, const std::vector<double>& lin,
                const std::vector<double>& cst, const dyad::DesignFactor& S,
                const dyad::DesignFactor& I, int d, int ldlin, int c) {
  auto same = [&](const std::vector<double>& a, const std::vector<double>& b, const char* what) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t k = 0; k < a.size(); ++k) {
      ASSERT_EQ(std::signbit(a[k]), std::signbit(b[k])) << what << " " << N << " " << trial << " " << i << " " << k;
      if (!(std::isnan(a[k]) && std::isnan(b[k]))) {
        ASSERT_EQ(a[k], b[k]) << what << " " << N << " " << trial << " " << i << " " << k;
      }
    }
  };
  dyad::KernelWork w;
  std::vector<double> b(d, 0.0), v(d, 0.0);
  for (int flag = 0; flag < 2; ++flag) {
    std::vector<double> L1 = LD, n1 = lin, c1 = cst, L2 = LD, n2 = lin, c2 = cst;
    const double vt = dyad::divergeconstant(S, I);
    dyad::DyadTerms T = dyad::divergedyad(S, I, i, d);
    if (flag)
      dyad::ricmeandiverge(L1.data(), n1.data(), c1.data(), c, i, S, I, d, ldlin, w, vt);
    else
      dyad::ricmean(L1.data(), n1.data(), c1.data(), c, i, S, d, ldlin, w);
    dyad::sized::meandiverge<N>(L2.data(), n2.data() + (c - 1), c2.data() + (c - 1), i,
                                S.theta.data(), S.r, flag ? &T : nullptr, flag ? vt : 0.0, d, ldlin,
                                b.data(), v.data());
    same(L1, L2, "kernel");
    same(n1, n2, "linear");
    same(c1, c2, "constant");
  }
  {
    std::vector<double> L1 = LD, n1 = lin, c1 = cst, L2 = LD, n2 = lin, c2 = cst;
    dyad::ricinput(L1.data(), n1.data(), c1.data(), c, i, I, d, ldlin, w);
    dyad::DyadTerms T = dyad::inputdyad(I, i, d);
    dyad::sized::input<N>(L2.data(), n2.data() + (c - 1), c2.data() + (c - 1), i, T, d, ldlin,
                          b.data());
    same(L1, L2, "input kernel");
    same(n1, n2, "input linear");
    same(c1, c2, "input constant");
  }
  {
    std::vector<double> n1 = lin, n2 = lin, D1(d * d, 5.0), D2(d * d, 7.0);
    dyad::ricdelay(LD.data(), n1.data() + (c - 1), D1.data(), i, d, ldlin);
    dyad::sized::delay<N>(LD.data(), n2.data() + (c - 1), D2.data(), i, d, ldlin);
    same(D1, D2, "delay");
    same(n1, n2, "delay linear");
  }
}

TEST(Design, SizedFormsAreThePlainOperations) {
  const int d = 6, ldlin = 2, c = 2;
  unsigned seed = 11;
  auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return static_cast<double>((seed >> 8) % 2001) / 1000.0 - 1.0;
  };
  for (int trial = 0; trial < 60; ++trial)
    for (int i = 1; i < d; ++i) {
      const KernelCase pc = kernelcase(next, trial, i, d, ldlin, true, true);
      sizedagree<6>(trial, i, pc.LD, pc.lin, pc.cst, pc.S, pc.I, d, ldlin, c);
      sizedagree<0>(trial, i, pc.LD, pc.lin, pc.cst, pc.S, pc.I, d, ldlin, c);
    }
}

TEST(Design, HaltUpdateOfARecordOfZeros) {
  std::vector<double> LD = {2, 0.5, 0, 3}, x = {0, 0};
  double dfm = 4;
  dyad::HaltUpdate u = dyad::haltupdate(LD.data(), 2, x.data(), &dfm);
  EXPECT_EQ(LD, (std::vector<double>{2, 0.5, 0, 3}));
  // A record of zeros still counts as one observation, although it leaves LD as it was.
  EXPECT_EQ(dfm, 5.0);
  EXPECT_EQ(u.e2, 0.0);
  EXPECT_EQ(u.zeta, 0.0);
  EXPECT_DOUBLE_EQ(u.h, 2 * dyad::gammaln(2.5) - 2 * dyad::gammaln(3) + dyad::digammaseries(3));
}

TEST(Design, HaltUpdateRefusesAnIndefiniteResultAndKeepsTheFactor) {
  // The last diagonal entry becomes -5 + 1 = -4, so the update cannot be accepted. Comparing the
  // whole of LD and dfm afterwards would reveal a partly applied update.
  std::vector<double> LD = {1, 0, 0, -5}, x = {1, 1};
  double dfm = 2;
  try {
    dyad::haltupdate(LD.data(), 2, x.data(), &dfm);
    FAIL() << "no error";
  } catch (const dyad::Error& e) {
    EXPECT_STREQ(e.what(), "the update by ldupdt gives indefinite result");
  }
  EXPECT_EQ(LD, (std::vector<double>{1, 0, 0, -5}));
  EXPECT_EQ(dfm, 2.0);
}

TEST(Design, DigammaSeriesClampsSmallArguments) {
  double at = dyad::digammaseries(1e-4);
  for (double x : std::vector<double>{0.0, -3.0, 1e-5, std::nan(""), -HUGE_VAL}) EXPECT_EQ(dyad::digammaseries(x), at) << x;
  // This pins the truncated asymptotic series, not the exact digamma: at 1 it gives -1/2 - 1/12 +
  // 1/120 - 1/252 = -0.578968..., whereas digamma(1) is about -0.577216.
  EXPECT_NEAR(dyad::digammaseries(1), -0.578968253968254, 1e-15);
}

}  // namespace
