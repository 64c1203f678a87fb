// The model layer of factors and forms on typed values, without host
// arrays: point forms, restriction, averaging, ordering and the canonical
// forms, checked against dense computations of their definitions.
#include <cmath>
#include <random>
#include <string>

#include "core/error.h"
#include "model/factor/average.h"
#include "model/factor/create.h"
#include "model/factor/flatten.h"
#include "model/factor/order.h"
#include "model/forms/canonical.h"
#include "model/forms/convert.h"
#include "model/forms/pointform.h"
#include "support.h"

using namespace dt;
using dyad::Matrix;

namespace {

// Reads n * n column-major values from ld, so the vector must hold at least that many.
Matrix ldmatrix(const std::vector<double>& ld, std::size_t n) { return Matrix(n, n, ld.data()); }

// Gives the message of a dyad::Error, or an empty string when f returns normally, so a comparison
// with a non-empty message also fails if nothing was thrown. Exceptions of other types pass
// through to the test framework.
template <class F>
std::string errorof(F f) {
  try {
    f();
  } catch (const dyad::Error& e) {
    return e.what();
  }
  return "";
}

// V(idx, idx) of a dense n x n V.
Dense sub(const Dense& V, int n, const std::vector<int>& idx) {
  std::size_t k = idx.size();
  Dense S(k * k);
  // idx both selects and permutes: with n = 5 and idx {0, 3, 1}, S(1, 2) is read from V[3 + 1 * 5]
  // = V[8], that is V(3, 1).
  for (std::size_t j = 0; j < k; ++j)
    for (std::size_t i = 0; i < k; ++i) S[i + j * k] = V[static_cast<std::size_t>(idx[i] + idx[j] * n)];
  return S;
}

}  // namespace

TEST(ModelPointForm, LeastSquaresOfTheDenseMatrixAndBack) {
  // One generator with a fixed seed serves all sizes, so runs repeat, but adding a size early in
  // the list changes the matrices drawn after it.
  std::mt19937 g(11);
  for (int n : {2, 3, 6}) {
    for (std::size_t ny : {std::size_t(1), std::size_t(2)}) {
      // At least one regressor must remain: n = 2 with ny = 2 would leave nreg = 0.
      if (ny >= static_cast<std::size_t>(n)) continue;
      std::vector<double> ld = randomld(n, g);
      Dense V = ldexpand(ld.data(), n);
      int nreg = n - static_cast<int>(ny);
      dyad::PointStats p = dyad::topoint(ldmatrix(ld, n), 4.0, ny);
      // Eth(i, :) solves V_psipsi * theta = V_psi,y_i.
      std::vector<int> reg;
      // The outputs take the first ny positions of V and the regressors the rest: n = 6 and ny = 2
      // give reg = {2, 3, 4, 5}.
      for (int k = static_cast<int>(ny); k < n; ++k) reg.push_back(k);
      Dense Vpp = sub(V, n, reg);
      for (std::size_t i = 0; i < ny; ++i) {
        std::vector<double> b(static_cast<std::size_t>(nreg));
        // The right-hand side is column i of V, the one of output i, taken at the regressor rows.
        for (int k = 0; k < nreg; ++k) b[static_cast<std::size_t>(k)] = V[static_cast<std::size_t>(reg[k]) + i * n];
        std::vector<double> theta = solve(Vpp, b), eth(static_cast<std::size_t>(nreg));
        for (int k = 0; k < nreg; ++k) eth[static_cast<std::size_t>(k)] = p.Eth(i, static_cast<std::size_t>(k));
        EXPECT_LT(maxrel(eth, theta), 1e-12) << "n=" << n << " ny=" << ny;
      }
      // Cth packs the inverse of V_psipsi.
      Dense C = ldexpand(p.Cth.data(), nreg), prod(static_cast<std::size_t>(nreg * nreg), 0.0), eye(prod.size(), 0.0);
      // The inverse is checked by multiplying it with Vpp and comparing with the identity, so no
      // second inversion is needed.
      for (int i = 0; i < nreg; ++i) {
        eye[static_cast<std::size_t>(i + i * nreg)] = 1.0;
        for (int j = 0; j < nreg; ++j)
          for (int k = 0; k < nreg; ++k)
            prod[static_cast<std::size_t>(i + j * nreg)] += C[static_cast<std::size_t>(i + k * nreg)] * Vpp[static_cast<std::size_t>(k + j * nreg)];
      }
      EXPECT_LT(maxrel(prod, eye), 1e-11);
      // And the statistics come back.
      Matrix back = dyad::fromPoint(p.Eth, p.Cth, p.cove, 4.0);
      EXPECT_LT(maxrel(ldexpand(back.data(), n), V), 1e-12) << "n=" << n << " ny=" << ny;
    }
  }
}

TEST(ModelPointForm, RestrictionIsTheSubMatrixInTargetOrder) {
  std::mt19937 g(5);
  const int n = 5;  // output and four regressors
  std::vector<double> ld = randomld(n, g);
  Dense V = ldexpand(ld.data(), n);
  Matrix strs(2, 4);
  // Column-major pairs: the regressors (1,1), (2,1), (3,2), (0,1) take positions 1 to 4 of V,
  // after the output at 0. The target {3, 2, 1, 1} therefore means positions 3 and 1, which gives
  // idx {0, 3, 1}.
  const double s[] = {1, 1, 2, 1, 3, 2, 0, 1};
  strs.v.assign(s, s + 8);
  struct Case {
    std::vector<double> target;
    std::vector<int> idx;  // positions in V: 0 the output
  } cases[] = {{{3, 2, 1, 1}, {0, 3, 1}}, {{0, 1, 2, 1, 3, 2, 1, 1}, {0, 4, 2, 3, 1}}, {{2, 1}, {0, 2}}};
  for (const Case& c : cases) {
    Matrix strt(2, c.target.size() / 2, c.target.data());
    Matrix R = dyad::reshapeld(ldmatrix(ld, n), strs, strt);
    int k = static_cast<int>(c.idx.size());
    ASSERT_EQ(R.rows, c.idx.size());
    EXPECT_LT(maxrel(ldexpand(R.data(), k), sub(V, n, c.idx)), 1e-12);
  }
  Matrix missing(2, 1);
  // The pair (4, 1) matches no column of strs, so there is no row of V to take it from.
  missing.v = {4, 1};
  EXPECT_EQ(errorof([&] { dyad::reshapeld(ldmatrix(ld, n), strs, missing); }),
            "target structure item is not in the source structure");
}

TEST(ModelFactor, AverageAndBlendAreTheWeightedSums) {
  std::mt19937 g(3);
  for (int n : {1, 3, 5}) {
    std::vector<double> a = randomld(n, g), b = randomld(n, g), out(a.size());
    double dfmout = 0.0;
    // The view holds data, size, stride and dfm; for a packed factor the stride equals the size.
    // The writable form below takes dfm by pointer so that it can be updated too.
    dyad::StatsView va{a.data(), static_cast<std::size_t>(n), static_cast<std::size_t>(n), 3.0};
    dyad::StatsView vb{b.data(), static_cast<std::size_t>(n), static_cast<std::size_t>(n), 5.0};
    dyad::StatsRef r{out.data(), static_cast<std::size_t>(n), static_cast<std::size_t>(n), &dfmout};
    // The weights need not sum to one. The sum holds for the expanded matrices, not for the LD
    // entries, hence the expansion before comparing; dfm becomes 0.75 + 10 = 10.75.
    dyad::averagestats(r, va, vb, 0.25, 2.0);
    Dense V1 = ldexpand(a.data(), n), V2 = ldexpand(b.data(), n), want(V1.size());
    for (std::size_t i = 0; i < want.size(); ++i) want[i] = 0.25 * V1[i] + 2.0 * V2[i];
    EXPECT_LT(maxrel(ldexpand(out.data(), n), want), 1e-13);
    EXPECT_DOUBLE_EQ(dfmout, 0.25 * 3.0 + 2.0 * 5.0);

    // The convex combination on a factor held in a larger array (stride).
    std::size_t st = static_cast<std::size_t>(n) + 2;
    std::vector<double> big(st * st, 7.0);
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) big[static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * st] = a[static_cast<std::size_t>(i + j * n)];
    double dfm = 3.0;
    // The destination is also the first operand: it keeps weight 0.4 and vb gets 0.6, so dfm goes
    // from 3 to 1.2 + 3 = 4.2.
    dyad::blendstats({big.data(), static_cast<std::size_t>(n), st, &dfm}, 0.4, vb);
    std::vector<double> packed(a.size());
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) packed[static_cast<std::size_t>(i + j * n)] = big[static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * st];
    for (std::size_t i = 0; i < want.size(); ++i) want[i] = 0.4 * V1[i] + 0.6 * V2[i];
    EXPECT_LT(maxrel(ldexpand(packed.data(), n), want), 1e-13);
    EXPECT_DOUBLE_EQ(dfm, 0.4 * 3.0 + 0.6 * 5.0);
    // For n = 3 the stride is 5 and this is big[24], row 4 and column 4, beyond the 3 x 3 factor.
    EXPECT_EQ(big[st * st - 1], 7.0);  // nothing written outside the factor
  }
  std::vector<double> one{1.0}, two(4, 1.0);
  double d = 0.0;
  EXPECT_EQ(errorof([&] {
              dyad::averagestats({one.data(), 1, 1, &d}, {one.data(), 1, 1, 1.0}, {two.data(), 2, 2, 1.0}, 1, 1);
            }),
            "factors of different sizes cannot be averaged");
}

TEST(ModelFactor, CreationAndOrder) {
  Matrix str(2, 2);
  str.v = {1, 0, 1, 1};
  dyad::Factor f = dyad::createfactor(2, str, dyad::creationdefaults(nullptr));
  // Two regressors plus the output give a 3 x 3 factor, with the output at position 0 and its own
  // default on the diagonal.
  EXPECT_EQ(f.LD.rows, 3u);
  EXPECT_EQ(f.LD(0, 0), 1e-4);
  EXPECT_EQ(f.LD(1, 1), 1e-6);
  EXPECT_EQ(f.dfm, 1.0);
  std::string s = "s";
  dyad::PointFactor p = dyad::createpointfactor(2, str, dyad::creationdefaults(&s));
  EXPECT_EQ(p.Cth(1, 1), 2.0);
  EXPECT_EQ(p.cove.v[0], 1.0);
  Matrix neg(2, 1);
  neg.v = {1, -1};
  EXPECT_EQ(errorof([&] { dyad::checkfactorargs(1, neg); }), "invalid structure: time delays must be non-negative: str(2,1) = -1; row 2 holds the regressors' delays in samples, each 0 or more");
  EXPECT_EQ(errorof([&] { dyad::checkfactorargs(0.9, str); }),
            "invalid output channel: it as to be natural number: ychn = 0.9, expected a channel 1, 2, ... (a row of DATA)");
  std::string m = "m";
  // The refusal comes from creationdefaults itself, before any factor is built.
  EXPECT_EQ(errorof([&] { dyad::creationdefaults(&m); }), "Markov factor not implemented yet");

  // Channels 1, 2, 3; factor 3 uses channel 2 at delay 0.
  const double s1[] = {1, 1}, s3[] = {2, 0, 1, 1};
  // The last member counts the columns read from the structure. s1 holds only a delayed regressor,
  // so just the third item refers to a current output.
  std::vector<dyad::OrderItem> items = {{1, s1, 1}, {2, s1, 1}, {3, s3, 2}};
  EXPECT_EQ(dyad::factororder(items), (std::vector<double>{2, 1, 3}));
  // With no columns counted, the pair (2, 0) in s3 is not considered and the given order comes
  // back.
  items[2].n = 0;
  EXPECT_EQ(dyad::factororder(items), (std::vector<double>{1, 2, 3}));
}

TEST(ModelCanonical, ChainOfFactorsJoinsAndSplitsBack) {
  // y1 = b*y2 + a1*y1(t-1) + e1, y2 = a2*y1(t-1) + c + e2.
  dyad::PointFactor f1, f2;
  f1.ychn = 1;
  f1.str = Matrix(2, 3);
  // Columns are y2(t), y1(t-1) and the constant, in the order of the coefficients in Eth.
  f1.str.v = {2, 0, 1, 1, 0, 1};
  f1.Eth = Matrix(1, 3);
  f1.Eth.v = {0.7, 0.3, -0.2};
  f1.cove = Matrix(1, 1);
  f1.cove.v = {2.0};
  f1.Cth = dyad::diagonal(3, 1.0);
  f1.dfm = 10;
  f2.ychn = 2;
  f2.str = Matrix(2, 2);
  f2.str.v = {1, 1, 0, 1};
  f2.Eth = Matrix(1, 2);
  f2.Eth.v = {0.5, 1.5};
  f2.cove = Matrix(1, 1);
  f2.cove.v = {0.5};
  f2.Cth = dyad::diagonal(2, 1.0);
  f2.dfm = 10;
  // f1 stands before f2, whose current output it uses, while f2 uses no current output; this is
  // what makes the pair a chain.
  std::vector<dyad::PointFactor> facs{f1, f2};
  int chain = -1;
  dyad::Canonical K = dyad::membernormal(facs, &chain);
  EXPECT_EQ(chain, 1);
  EXPECT_TRUE(dyad::ischain(facs));
  dyad::PointComponent C = dyad::joinfactors(facs);
  // y = Eth*psi + e: y2 = 0.5 y1(t-1) + 1.5, y1 = 0.7 y2 + 0.3 y1(t-1) - 0.2.
  const double want[] = {0.3 + 0.7 * 0.5, 0.5, -0.2 + 0.7 * 1.5, 1.5};
  // Eth is column-major with y1 in row 0: 0.65 and 0.5 for y1(t-1), then 0.85 and 1.5 for the
  // constant. y2(t) is no longer a regressor, since its equation has been substituted.
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(C.Eth.v[static_cast<std::size_t>(k)], want[k], 1e-15);
  // The packed noise covariance: b below the diagonal, the variances on it.
  EXPECT_NEAR(C.cove(1, 0), 0.7, 1e-15);
  EXPECT_EQ(C.cove(0, 0), 2.0);
  EXPECT_EQ(C.cove(1, 1), 0.5);
  // Canonical form and back.
  dyad::Canonical K2 = dyad::tonormal(C);
  // K was built directly from the factors and K2 through the joined component, so both routes must
  // agree.
  for (std::size_t k = 0; k < K.Eth.size(); ++k) EXPECT_NEAR(K2.Eth.v[k], K.Eth.v[k], 1e-15);
  C.type = 14;
  // Cth is 2 x 2 to match the two regressors left after joining.
  C.Cth = dyad::diagonal(2, 1.0);
  std::vector<dyad::PointFactor> back = dyad::splitcomponent(C);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].str.v, f1.str.v);
  // Splitting undoes the substitution: with b = 0.7, 0.65 - 0.7 * 0.5 = 0.3 and 0.85 - 0.7 * 1.5 =
  // -0.2.
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(back[0].Eth.v[static_cast<std::size_t>(k)], f1.Eth.v[static_cast<std::size_t>(k)], 1e-9);
  EXPECT_NEAR(back[0].cove.v[0], 2.0, 1e-9);
  // Reduced with channel 1 last: its equation is the marginal of y1.
  dyad::Canonical R = dyad::reducenormal(K, {1});
  EXPECT_EQ(R.ychns.v, (std::vector<double>{2, 1}));
  EXPECT_EQ(errorof([&] { dyad::reducenormal(K, {5}); }), "selected channel is not modelled by the canonical form");
}
