// The LD kernels called on plain matrices (no host arrays), checked against
// dense references computed here: inverses, products, point forms and their
// round trips, structure changes, and the warnings the reductions give once
// they are done.
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/error.h"
#include "ld/dydr.h"
#include "ld/ldalgebra.h"
#include "ld/matrix.h"
#include "ld/rowstep.h"
#include "test_ldhelpers.h"

namespace {

using dt::Dense;

// The view owns nothing, so the vector must outlive it. The sizes are not compared with the length
// of the vector, which lets the tests show the same numbers under a shape that should be refused.
dyad::MatView viewof(const std::vector<double>& v, std::size_t m, std::size_t n) {
  return dyad::MatView{v.data(), m, n};
}

// Returns the text of the dyad::Error that f throws, or an empty string when f returns normally,
// so a missing error shows up as a mismatch. An exception of another type is not caught and fails
// the test.
template <class F>
std::string messageof(F f) {
  try {
    f();
  } catch (const dyad::Error& e) {
    return e.what();
  }
  return "";
}

// Dense product of column-major matrices.
Dense product(const Dense& A, const Dense& B, std::size_t m, std::size_t k, std::size_t n) {
  // A is m by k and B is k by n. C has to start at zero because the innermost loop adds to it.
  Dense C(m * n, 0.0);
  for (std::size_t i = 0; i < m; ++i)
    for (std::size_t j = 0; j < n; ++j)
      for (std::size_t p = 0; p < k; ++p) C[i + j * m] += A[i + p * m] * B[p + j * k];
  return C;
}

// The warnings are compared with this string as a whole, so it has to match the kernel's wording
// letter for letter, spelling included.
const char* const LOST =
    "Problem in dydr: subraction of dyad results in negative definitness. Likely mistake in "
    "calling function.";

}  // namespace

TEST(LdRaw, ReciprocalExpandsToTheDenseInverseAndBack) {
  std::mt19937 g(5);
  for (int n : {1, 2, 4, 7, 16}) {
    std::size_t sn = static_cast<std::size_t>(n);
    std::vector<double> ld = dt::randomld(n, g);
    dyad::Matrix R = dyad::ldreciprocal(viewof(ld, sn, sn));
    // Sizes come first and are asserted, since the expansion below reads n by n numbers through a
    // bare pointer.
    ASSERT_EQ(R.rows, sn);
    ASSERT_EQ(R.cols, sn);
    Dense want = dt::inverse(dt::ldexpand(ld.data(), n), n);
    EXPECT_LT(dt::maxrel(dt::ldexpand(R.ptr(), n), want), 1e-12) << n;
    for (std::size_t j = 1; j < sn; ++j)
      for (std::size_t i = 0; i < j; ++i) EXPECT_EQ(R(i, j), 0.0);
    // Taking the reciprocal of the reciprocal must give the same stored numbers and not merely the
    // same V, because the factor with a unit L and positive D is unique.
    dyad::Matrix back = dyad::ldreciprocal(R.view());
    EXPECT_LT(dt::maxrel(back.v, ld), 1e-12) << n;
  }
  std::vector<double> rect(6, 1.0);
  EXPECT_EQ(messageof([&] { dyad::ldreciprocal(viewof(rect, 2, 3)); }), "LD must be a square real matrix");
  // A default view has no rows and no columns. It is refused as empty, not as a matrix of the
  // wrong shape.
  EXPECT_EQ(messageof([&] { dyad::ldreciprocal(dyad::MatView{}); }), "inversion of empty matrix");
}

TEST(LdRaw, UpperInverseAndProductsAgainstDenseOnes) {
  std::mt19937 g(8);
  std::uniform_real_distribution<double> u(-1, 1), d(1, 3);
  for (std::size_t n : {1u, 3u, 6u}) {
    std::vector<double> A(n * n);
    for (std::size_t j = 0; j < n; ++j)
      for (std::size_t i = 0; i < n; ++i) A[i + j * n] = i == j ? d(g) : u(g);  // below is not read
    dyad::Matrix R = dyad::triuinv(viewof(A, n, n));
    // A holds random numbers below the diagonal too. The reference copy clears them, so the
    // product with R is the identity only if the kernel ignored them as well.
    Dense Au = A;
    for (std::size_t j = 0; j < n; ++j)
      for (std::size_t i = j + 1; i < n; ++i) Au[i + j * n] = 0.0;
    Dense I = product(Au, R.v, n, n, n);
    for (std::size_t j = 0; j < n; ++j)
      for (std::size_t i = 0; i < n; ++i) EXPECT_NEAR(I[i + j * n], i == j ? 1.0 : 0.0, 1e-13);
    // matmult and matmultneg of rectangular factors.
    std::vector<double> B(n * 2);
    for (double& v : B) v = u(g);
    dyad::Matrix C = dyad::matmult(R.view(), viewof(B, n, 2));
    dyad::Matrix N = dyad::matmultneg(R.view(), viewof(B, n, 2));
    Dense want = product(R.v, B, n, n, 2);
    ASSERT_EQ(C.rows, n);
    ASSERT_EQ(C.cols, 2u);
    for (std::size_t e = 0; e < want.size(); ++e) {
      // The bound has an absolute and a relative part, so entries near zero are not held to a
      // relative error they cannot meet.
      EXPECT_NEAR(C.v[e], want[e], 1e-14 * (1 + std::abs(want[e])));
      // The negated product must be the exact opposite of the plain one; negation does not round,
      // so no tolerance is needed.
      EXPECT_EQ(N.v[e], -C.v[e]);
    }
  }
  // Read by columns, sing is [1 5; 0 0]. Its zero pivot yields zeros, while the 1 by 1 zero yields
  // infinity.
  std::vector<double> zero = {0.0}, sing = {1, 0, 5, 0};
  EXPECT_EQ(dyad::triuinv(viewof(zero, 1, 1)).v[0], std::numeric_limits<double>::infinity());
  EXPECT_EQ(dyad::triuinv(viewof(sing, 2, 2)).v, (std::vector<double>{1, 0, -0.0, 0}));
  std::vector<double> six(6, 1.0);
  EXPECT_EQ(messageof([&] { dyad::triuinv(viewof(six, 2, 3)); }), "inversion of a non-square matrix");
  // A 0 by 3 view is both empty and not square. The expected message shows that emptiness is
  // tested first.
  EXPECT_EQ(messageof([&] { dyad::triuinv(viewof(six, 0, 3)); }), "inversion of empty matrix");
  EXPECT_EQ(messageof([&] { dyad::matmult(viewof(six, 2, 3), viewof(six, 2, 3)); }),
            "Pokus o nasobeni matis se spatnymi rozmery");
  EXPECT_EQ(messageof([&] { dyad::matmultneg(viewof(six, 2, 3), viewof(six, 2, 3)); }),
            "Pokus o nasobeni matic se spatnymi rozmery");
}

TEST(LdRaw, TransposesBlocksAndConcatenation) {
  std::vector<double> a = {1, 2, 3, 4, 5, 6};  // 2 x 3, column-major
  // The data is rearranged inside the vector, and only the returned span carries the new shape.
  // Here [1 3 5; 2 4 6] becomes [1 2; 3 4; 5 6], stored as 1, 3, 5, 2, 4, 6.
  dyad::MatSpan t = dyad::mattransp(dyad::MatSpan{a.data(), 2, 3});
  EXPECT_EQ(t.rows, 3u);
  EXPECT_EQ(t.cols, 2u);
  EXPECT_EQ(a, (std::vector<double>{1, 3, 5, 2, 4, 6}));
  std::vector<double> s = {1, 2, 3, 4};
  dyad::sqtransp(dyad::MatSpan{s.data(), 2, 2});
  EXPECT_EQ(s, (std::vector<double>{1, 3, 2, 4}));
  EXPECT_EQ(messageof([&] { dyad::sqtransp(dyad::MatSpan{a.data(), 3, 2}); }),
            "Pokus o nasobeni transpozici nectvercove matice metodou pro ctvercove meatice");
  // This scales the already transposed numbers 1, 3, 2, 4, which is why the result is not in the
  // order of the first list.
  dyad::matscale(dyad::MatSpan{s.data(), 2, 2}, -2.0);
  EXPECT_EQ(s, (std::vector<double>{-2, -6, -4, -8}));

  std::vector<double> A = {1, 4, 2, 5, 3, 6};  // [1 2 3; 4 5 6]
  dyad::Matrix sub = dyad::matsub(viewof(A, 2, 3), 1, 2, 2, 3);
  EXPECT_EQ(sub.rows, 2u);
  EXPECT_EQ(sub.v, (std::vector<double>{2, 5, 3, 6}));
  dyad::Matrix none = dyad::matsub(viewof(A, 2, 3), 2, 1, 1, 3);
  EXPECT_EQ(none.rows, 0u);
  EXPECT_EQ(none.cols, 3u);
  // Bounds are 1-based and inclusive. An end one below the start is an empty block, as just above,
  // but an end two below it is an error.
  for (std::vector<int> r : {std::vector<int>{0, 1, 1, 1}, {1, 3, 1, 1}, {1, 1, 2, 4}, {2, 0, 1, 1}})
    EXPECT_EQ(messageof([&] { dyad::matsub(viewof(A, 2, 3), r[0], r[1], r[2], r[3]); }),
              "submatrix outside the matrix");
  std::vector<double> col = {7, 8};
  dyad::Matrix h = dyad::mathcat(viewof(A, 2, 3), viewof(col, 2, 1));
  EXPECT_EQ(h.cols, 4u);
  EXPECT_EQ(h.v, (std::vector<double>{1, 4, 2, 5, 3, 6, 7, 8}));
  EXPECT_EQ(dyad::mathcat(dyad::MatView{}, viewof(col, 2, 1)).v, col);
  EXPECT_EQ(dyad::mathcat(dyad::MatView{}, dyad::MatView{}).rows, 0u);
  // The same six numbers seen as 3 by 2 give a row count that does not fit the two rows of the
  // first operand.
  EXPECT_EQ(messageof([&] { dyad::mathcat(viewof(A, 2, 3), viewof(A, 3, 2)); }),
            "concatenated matrices must have the same number of rows");
}

TEST(LdRaw, PointFormIsLeastSquaresAndRoundTrips) {
  std::mt19937 g(13);
  for (int n : {2, 3, 6, 9})
    for (int ny : {1, 2}) {
      // At least one regressor must remain, since the point form inverts the regressor part of V.
      if (ny >= n) continue;
      std::size_t sn = static_cast<std::size_t>(n), sy = static_cast<std::size_t>(ny);
      std::size_t nr = sn - sy;
      std::vector<double> ld = dt::randomld(n, g);
      const double dfm = 7.5;
      dyad::PointStats p = dyad::ldtopoint(viewof(ld, sn, sn), dfm, ny);
      ASSERT_EQ(p.Eth.rows, sy);
      ASSERT_EQ(p.Eth.cols, nr);
      // Dense reference: V = L'DL; Eth' = Vpsipsi^-1 Vpsiy, Cth expands to
      // Vpsipsi^-1.
      Dense V = dt::ldexpand(ld.data(), n);
      std::vector<int> reg;
      for (int i = ny; i < n; ++i) reg.push_back(i);
      Dense Vpp = dt::pick(V, n, reg);
      Dense Pinv = dt::inverse(Vpp, static_cast<int>(nr));
      for (std::size_t o = 0; o < sy; ++o)
        for (std::size_t r = 0; r < nr; ++r) {
          double s = 0.0;
          // This is row r of the inverse regressor block times the regressor part of column o of
          // V. Regressors start at index sy, after the outputs, and the result belongs in row o of
          // Eth.
          for (std::size_t k = 0; k < nr; ++k) s += Pinv[r + k * nr] * V[(sy + k) + o * sn];
          EXPECT_NEAR(p.Eth(o, r), s, 1e-11 * (1 + std::abs(s))) << n << " " << ny;
        }
      EXPECT_LT(dt::maxrel(dt::ldexpand(p.Cth.ptr(), static_cast<int>(nr)), Pinv), 1e-11);
      // Only the diagonal of cove is divided by dfm; pointtold gets the same dfm below and
      // multiplies it back.
      for (std::size_t i = 0; i < sy; ++i) EXPECT_DOUBLE_EQ(p.cove(i, i), ld[i + i * sn] / dfm);
      // And back.
      dyad::Matrix back = dyad::pointtold(p.Eth.view(), p.Cth.view(), p.cove.view(), dfm);
      EXPECT_LT(dt::maxrel(back.v, ld), 1e-11) << n << " " << ny;
    }
  std::vector<double> ld = {2, 0, 0, 1};
  // ny equal to the size passes the range check and fails later because no regressor is left to
  // invert. One more output is already out of range.
  EXPECT_EQ(messageof([&] { dyad::ldtopoint(viewof(ld, 2, 2), 1.0, 2); }), "inversion of empty matrix");
  EXPECT_EQ(messageof([&] { dyad::ldtopoint(viewof(ld, 2, 2), 1.0, 3); }),
            "the number of outputs must lie between 0 and the size of LD");
  EXPECT_EQ(messageof([&] { dyad::ldtopoint(viewof(ld, 1, 4), 1.0, 1); }), "LD must be a square real matrix");
  // No regressors: the output block, its diagonal times dfm.
  std::vector<double> cove = {0.5};
  dyad::Matrix R = dyad::pointtold(dyad::MatView{}, dyad::MatView{}, viewof(cove, 1, 1), 4.0);
  EXPECT_EQ(R.v, (std::vector<double>{2.0}));
  std::vector<double> eth = {1, 2}, cth = {1};
  EXPECT_EQ(messageof([&] { dyad::pointtold(viewof(eth, 1, 2), viewof(cth, 1, 1), viewof(cove, 1, 1), 1.0); }),
            "Cth must be square with one row per column of Eth");
}

TEST(LdRaw, ReshapeAndMovesKeepThePartOfV) {
  std::mt19937 g(3);
  const int n = 5;
  std::vector<double> ld = dt::randomld(n, g);
  Dense V = dt::ldexpand(ld.data(), n);
  // The factor's output and regressors (1,1) (1,2) (2,1) (0,1); keep (2,1)
  // and (1,1) in that order.
  std::vector<double> strs = {1, 1, 1, 2, 2, 1, 0, 1}, strt = {2, 1, 1, 1};
  dyad::Matrix R = dyad::ldreshape(viewof(ld, 5, 5), viewof(strs, 2, 4), viewof(strt, 2, 2));
  ASSERT_EQ(R.rows, 3u);
  EXPECT_LT(dt::maxrel(dt::ldexpand(R.ptr(), 3), dt::pick(V, n, {0, 3, 1})), 1e-12);
  std::vector<double> far = {3, 1};
  EXPECT_EQ(messageof([&] { dyad::ldreshape(viewof(ld, 5, 5), viewof(strs, 2, 4), viewof(far, 2, 1)); }),
            "target structure item is not in the source structure");
  // Two items and one output describe a factor of size 3, which does not fit the 5 by 5 one.
  EXPECT_EQ(messageof([&] { dyad::ldreshape(viewof(ld, 5, 5), viewof(strs, 2, 2), viewof(strt, 2, 2)); }),
            "source structure is incompatible with the LD dimension");
  // ldtofront: variable 4 first, 1..3 after it.
  std::vector<double> e = ld;
  // The move is done in place, so it works on the copy e. The variable number is 1-based: 4 is
  // index 3, which goes to the front while the others keep their order.
  dyad::ldtofront(e.data(), n, 4);
  EXPECT_LT(dt::maxrel(dt::ldexpand(e.data(), n), dt::pick(V, n, {3, 0, 1, 2, 4})), 1e-12);
  EXPECT_EQ(messageof([&] { dyad::ldtofront(e.data(), n, 6); }), "the variable to move is outside the LD factor");
}

TEST(LdRaw, SplitRefactorAndExpand) {
  std::mt19937 g(17);
  const int n = 4;
  std::vector<double> ld = dt::randomld(n, g);
  dyad::LDFactors f = dyad::ldsplit(viewof(ld, 4, 4));
  for (std::size_t j = 0; j < 4; ++j)
    for (std::size_t i = 0; i < 4; ++i) {
      // Splitting only copies entries and fills in ones and zeros, so it is compared without
      // tolerance.
      EXPECT_EQ(f.L(i, j), i == j ? 1.0 : ld[i + j * 4]);
      EXPECT_EQ(f.D(i, j), i == j ? ld[i + j * 4] : 0.0);
    }
  // A UD factor (U above the diagonal) re-factorised into the LD factor of
  // the same V.
  std::vector<double> ud(16, 0.0);
  std::uniform_real_distribution<double> u(-1, 1), d(0.5, 2);
  for (std::size_t i = 0; i < 4; ++i) {
    ud[i + i * 4] = d(g);
    for (std::size_t j = i + 1; j < 4; ++j) ud[i + j * 4] = u(g);
  }
  dyad::Matrix R = dyad::ldrefactor(viewof(ud, 4, 4));
  // The two factors are stored differently, so they can only be compared through the V each
  // expands to: L'DL on one side and U'DU on the other.
  EXPECT_LT(dt::maxrel(dt::ldexpand(R.ptr(), n), dt::udexpand(ud.data(), n)), 1e-13);
  dyad::Matrix X = dyad::ldexpand(viewof(ld, 4, 4));
  EXPECT_LT(dt::maxrel(X.v, dt::ldexpand(ld.data(), n)), 1e-15);
  std::vector<double> two = {2, 3, 0, 5};
  // The factor is [2 0; 3 5], so D is (2, 5) and the link is 3. This gives 2 + 5*9 = 47 at (0,0),
  // 5*3 = 15 off the diagonal and 5 at (1,1).
  EXPECT_EQ(dyad::ldexpand(viewof(two, 2, 2)).v, (std::vector<double>{47, 15, 15, 5}));
  EXPECT_EQ(messageof([&] { dyad::ldexpand(viewof(two, 1, 4)); }), "matice neni ctvercova");
}

TEST(LdRaw, ReductionsWarnOncePerLostRowWhenDone) {
  // ldrefactor with weights -1 and -4 on a pair: the second vector drives
  // the settled row below -0.001.
  std::vector<double> A = {1, 0, 0.5, -4};
  dyadhost::clearlog();
  dyad::ldrefactor(viewof(A, 2, 2));
  // The count has to be saved here because the log is cleared again before the reference run.
  std::size_t got = dyadhost::warnings().size();
  // The reference: the same reduction by the one-row form, which warns per
  // row as it goes.
  dyadhost::clearlog();
  std::vector<double> R(4, 0.0);
  std::vector<double> r0 = {1, 0.5};
  std::vector<double> r1 = {0, 1};
  double k, w0 = 1.0, w1 = -4.0;
  // Rows are taken from the last to the first, as a lower triangular factor needs, and entries not
  // above SKIP_EPS are passed over. In the 2 by 2 matrix R the diagonal entry of a row lies at
  // row*3. The weight goes in by pointer and is carried from one row to the next.
  for (int row = 1; row >= 0; --row)
    if (std::fabs(r0[static_cast<std::size_t>(row)]) > dyad::SKIP_EPS)
      dyad::dydr(r0.data(), R.data() + row, &w0, R.data() + row * 3, r0.data() + row, 0, row, &k, 1, 2);
  for (int row = 1; row >= 0; --row)
    if (std::fabs(r1[static_cast<std::size_t>(row)]) > dyad::SKIP_EPS)
      dyad::dydr(r1.data(), R.data() + row, &w1, R.data() + row * 3, r1.data() + row, 0, row, &k, 1, 2);
  std::size_t want = dyadhost::warnings().size();
  // Without this check two empty logs would agree and the test would show nothing.
  ASSERT_GT(want, 0u);
  EXPECT_EQ(got, want);
  EXPECT_EQ(dyadhost::warnings()[0], LOST);
  // udbuild: the row of negative weight reaches the empty pivot first
  // (lost, -0.5), the row of weight 1 then settles it (0.5).
  dyadhost::clearlog();
  std::vector<double> E = {1, 1, 0, 0}, W = {1, 0, 0, -0.5}, U(4, 0.0), D(4, 0.0);
  dyad::udbuild(E.data(), W.data(), U.data(), D.data(), 2, 2);
  ASSERT_EQ(dyadhost::warnings().size(), 1u);
  EXPECT_EQ(dyadhost::warnings()[0], LOST);
  // Both rows have 1 in the first column, so the weights add up to 1 - 0.5 = 0.5. The loss on the
  // way is reported but does not spoil the final value.
  EXPECT_EQ(D[0], 0.5);
  // The log is shared, so it is emptied for the tests that run after this one.
  dyadhost::clearlog();
}

TEST(LdRaw, TrialSumIsTheRowStepsWeightChain) {
  // The closed form of the trial update by weight 1 against the row step
  // itself: 1/w past the rows is 1 + z, and each row's new entry is
  // D (1 + q w).
  std::mt19937 g(29);
  std::normal_distribution<double> nd;
  std::uniform_real_distribution<double> d(0.05, 5.0);
  for (int r : {1, 2, 5, 9, 30}) {
    // The diagonal entries of a column-major r by r matrix are r + 1 apart; this stride is handed
    // to trialsum.
    std::size_t s = static_cast<std::size_t>(r) + 1;
    std::vector<double> ld(static_cast<std::size_t>(r * r), 0.0), c(static_cast<std::size_t>(r));
    for (int i = 0; i < r; ++i) {
      ld[static_cast<std::size_t>(i) * s] = d(g);
      c[static_cast<std::size_t>(i)] = nd(g);
    }
    if (r > 2) c[1] = 1e-17;  // skipped by both
    // If trialsum left z alone, 1 + z would be 0 and the comparison with 1/w would fail.
    double z = -1.0;
    int seen = 0;
    // The rows run from r - 1 down to 1, the same order as the loop below, and row 0 takes no
    // part. For r = 1 there are no rows, so the call succeeds without a visit.
    ASSERT_TRUE(dyad::trialsum(c.data(), ld.data(), s, r - 1, 1, z, [&](double, double, double) {
      ++seen;
      return true;
    }));
    double w = 1.0;
    int stepped = 0;
    for (int i = r - 1; i >= 1; --i) {
      double ci = c[static_cast<std::size_t>(i)], di = ld[static_cast<std::size_t>(i) * s];
      if (dyad::rowskipped(ci, dyad::RowLow::Clamp)) continue;
      // rowstep changes w, so the weight that entered the row is saved for the expected value.
      // With D = 2, c = 1 and w = 1 the new entry is 3, and 1/w grows from 1 to 1.5.
      double wi = w;
      dyad::RowStep st = dyad::rowstep(ci, di, w);
      EXPECT_NEAR(st.dnew, di * (1.0 + ci * ci / di * wi), 1e-14 * st.dnew);
      ++stepped;
    }
    EXPECT_EQ(seen, stepped);
    EXPECT_NEAR(1.0 / w, 1.0 + z, 1e-13 * (1.0 + z)) << r;
    // A visitor that declines ends the sum.
    if (stepped > 0) {
      EXPECT_FALSE(dyad::trialsum(c.data(), ld.data(), s, r - 1, 1, z, [](double, double, double) { return false; }));
    }
  }
}
