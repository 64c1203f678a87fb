// LD inversion, the dense helpers and the point-form conversions, checked
// against dense inverses and least squares computed here.
#include <cmath>
#include <functional>
#include <limits>

#include "alldyad.h"
#include "libsupport.h"
#include "test_ldhelpers.h"

using namespace dt;

namespace {

// The generator comes in by reference, so each call advances it and a factor depends on the draws
// made before it. Adding or reordering sizes in a test changes the numbers of the sizes that
// follow.
Array randomldarray(int n, std::mt19937& g) {
  std::size_t sn = static_cast<std::size_t>(n);
  return colmajor(sn, sn, randomld(n, g));
}

}  // namespace

// The factor stands for V = L'DL with a unit lower triangular L and D stored on the diagonal. The
// result is itself such a factor, so it is expanded before it is compared with the dense inverse
// of V.
TEST(Trireciprocal, ExpandsToTheDenseInverse) {
  std::mt19937 g(21);
  for (int n : {1, 2, 3, 6, 12, 25}) {
    Array LD = randomldarray(n, g);
    // The serialised input is kept so that the comparison after the call can show that the kernel
    // worked on a copy and left its argument as it was.
    std::string snap = dyadhost::serialise(LD.get());
    Outcome o = run("trireciprocal", 1, {LD.get()});
    EXPECT_CLEAN(o);
    Dense expect = inverse(expandof(LD.get()), n);
    EXPECT_LT(maxrel(expandof(o[0]), expect), 1e-10) << "n=" << n;
    EXPECT_EQ(dyadhost::serialise(LD.get()), snap);
    // Upper triangle stays zero.
    for (int j = 1; j < n; ++j)
      for (int i = 0; i < j; ++i) EXPECT_EQ(at(o[0], static_cast<std::size_t>(i), static_cast<std::size_t>(j)), 0.0);
    // The split form holds the same factor.
    Outcome s = run("trireciprocal", 2, {LD.get()});
    EXPECT_CLEAN(s);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        std::size_t a = static_cast<std::size_t>(i), b = static_cast<std::size_t>(j);
        double ld = at(o[0], a, b);
        // The split output divides the same numbers between two matrices: L takes the entries off
        // the diagonal and gets ones on it, D takes the diagonal and zeros elsewhere. Nothing is
        // recomputed, hence the exact comparison.
        EXPECT_EQ(at(s[0], a, b), i == j ? 1.0 : ld);
        EXPECT_EQ(at(s[1], a, b), i == j ? ld : 0.0);
      }
    // Inverting twice gives the factor back.
    Outcome back = run("trireciprocal", 1, {o[0]});
    EXPECT_LT(maxrel(values(back[0]), values(LD.get())), 1e-10) << "n=" << n;
  }
}

TEST(Trireciprocal, SmallNegativeAndHugeDContributeNothing) {
  Array four = scalar(4);
  Outcome o = run("trireciprocal", 0, {four.get()});  // no output counts as one
  EXPECT_CLEAN(o);
  EXPECT_EQ(mxGetScalar(o[0]), 0.25);

  // D = (2, -1, 1e-17): only row 0 of L^-1' D^-1 L^-1 survives.
  Array LD = mat(3, 3, {2, 0, 0, 0.5, -1, 0, 0.3, 0.2, 1e-17});
  // The inverse is L^-1 D^-1 L^-T, a sum of one dyad per entry of D. Entries that are negative or
  // close to zero must drop out of that sum instead of being divided by.
  Outcome r = run("trireciprocal", 1, {LD.get()});
  EXPECT_CLEAN(r);
  Dense L = {1, 0.5, 0.3, 0, 1, 0.2, 0, 0, 1};
  Dense Li = inverse(L, 3);
  Dense expect(9);
  // Li is column-major, so indices 0 to 2 are its first column, here (1, -0.5, -0.2). With 1/D_0 =
  // 0.5 the expected matrix has 0.5 at (0,0), 0.125 at (1,1) and 0.02 at (2,2).
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b)
      expect[static_cast<std::size_t>(a + 3 * b)] = 0.5 * Li[static_cast<std::size_t>(a)] * Li[static_cast<std::size_t>(b)];
  EXPECT_LT(maxrel(expandof(r[0]), expect), 1e-14);

  // 1/1e20 is lost when it is added to the unit diagonal.
  Array big = mat(2, 2, {1, 0, 0, 1e20});
  Outcome b = run("trireciprocal", 1, {big.get()});
  EXPECT_EQ(values(b[0]), (std::vector<double>{1, 0, 0, 0}));
}

TEST(Trireciprocal, Errors) {
  Array one = scalar(1), rect = mat(2, 3, {1, 0, 0, 1, 1, 0}), none = empty();
  // A cell array has a valid 1 by 1 shape but no real data, so it tests the type check apart from
  // the shape check.
  Array cellarg(mxCreateCellMatrix(1, 1));
  struct Case {
    int nlhs;
    // The pointers are borrowed from the arrays declared above, which must stay alive until the
    // loop over the cases is done.
    std::vector<const mxArray*> in;
    const char* msg;
  } cases[] = {
      {1, {}, "one input argument required in trireciprocal"},
      {1, {one.get(), one.get()}, "one input argument required in trireciprocal"},
      {3, {one.get()}, "one or two output arguments required in trireciprocal"},
      {1, {rect.get()}, "LD must be a square real matrix"},
      {1, {cellarg.get()}, "LD must be a square real matrix"},
      {1, {none.get()}, "inversion of empty matrix"},
  };
  // The message is compared as well as the failure, so a case that is refused for another reason
  // than the intended one does not pass. The empty matrix has its own message, apart from the one
  // for a bad shape.
  for (const Case& c : cases) {
    Outcome o = run("trireciprocal", c.nlhs, c.in);
    EXPECT_FAILS_WITH(o, c.msg);
  }
}

TEST(Triuinv, InvertsTheUpperTriangle) {
  std::mt19937 g(4);
  // Diagonal entries from 1 to 3 keep the pivots away from zero, which is what makes the tight
  // bound of 1e-13 reasonable for the random matrices.
  std::uniform_real_distribution<double> u(-1, 1), d(1, 3);
  for (int n : {1, 2, 5, 9}) {
    std::size_t sn = static_cast<std::size_t>(n);
    Dense A(sn * sn), below(sn * sn);
    for (std::size_t j = 0; j < sn; ++j)
      for (std::size_t i = 0; i < sn; ++i) {
        A[i + j * sn] = i == j ? d(g) : (i < j ? u(g) : 0.0);
        // The kernel receives the sevens below the diagonal while the reference uses A with zeros
        // there. If the kernel read the lower triangle, the two inverses would differ.
        below[i + j * sn] = i > j ? 7.0 : A[i + j * sn];  // not read
      }
    Array a = colmajor(sn, sn, below);
    dyad::ArrayPtr R = dyad::triuinv(a.get());
    EXPECT_LT(maxrel(values(R.get()), inverse(A, n)), 1e-13) << n;
  }
  // A zero pivot is treated in two ways: a 1 by 1 zero gives infinity, while the zero pivot of the
  // 2 by 2 matrix [1 2; 0 0] leaves zeros in its column.
  Array zero = scalar(0);
  EXPECT_EQ(mxGetScalar(dyad::triuinv(zero.get()).get()), std::numeric_limits<double>::infinity());
  Array sing = mat(2, 2, {1, 2, 0, 0});
  // Vector equality takes -0.0 and 0.0 as equal, so the sign of that zero is not pinned by this
  // check.
  EXPECT_EQ(values(dyad::triuinv(sing.get()).get()), (std::vector<double>{1, 0, -0.0, 0}));
  Array none = empty(), rect = mat(2, 3, {1, 1, 1, 0, 1, 1});
  EXPECT_EQ(errorof([&] { dyad::triuinv(none.get()); }), "inversion of empty matrix");
  EXPECT_EQ(errorof([&] { dyad::triuinv(rect.get()); }), "inversion of a non-square matrix");
}

TEST(DenseHelpers, TransposeMultiplyScaleSubmatrixConcatenate) {
  // mat takes its numbers row by row, whereas values returns them column by column. A is therefore
  // [1 2 3; 4 5 6], and its values would read 1, 4, 2, 5, 3, 6.
  Array A = mat(2, 3, {1, 2, 3, 4, 5, 6}), B = mat(3, 2, {1, 0, 0, 1, 2, -1});
  dyad::ArrayPtr C = dyad::matmult(A.get(), B.get());
  EXPECT_EQ(values(C.get()), (std::vector<double>{7, 16, -1, -1}));  // [7 -1; 16 -1]
  dyad::ArrayPtr N = dyad::matmultneg(A.get(), B.get());
  EXPECT_EQ(values(N.get()), (std::vector<double>{-7, -16, 1, 1}));
  // A is 2 by 3, so A times A has inner sizes 3 and 2. The two product functions have messages
  // that differ in one letter, and each is compared as a whole string.
  EXPECT_EQ(errorof([&] { dyad::matmult(A.get(), A.get()); }),
            "Pokus o nasobeni matis se spatnymi rozmery");
  EXPECT_EQ(errorof([&] { dyad::matmultneg(A.get(), A.get()); }),
            "Pokus o nasobeni matic se spatnymi rozmery");

  // The transposition works in place and also changes the shape, so it is done on a copy; A is
  // needed in its first form by the checks further down.
  dyad::ArrayPtr T = dyad::deepcopy(A.get());
  dyad::mattransp(T.get());
  EXPECT_EQ(mxGetM(T.get()), 3u);
  EXPECT_EQ(mxGetN(T.get()), 2u);
  EXPECT_EQ(values(T.get()), (std::vector<double>{1, 2, 3, 4, 5, 6}));  // [1 4; 2 5; 3 6]
  Array S = mat(2, 2, {1, 2, 3, 4});
  dyad::sqtransp(S.get());
  EXPECT_EQ(values(S.get()), (std::vector<double>{1, 2, 3, 4}));  // now [1 3; 2 4]
  EXPECT_EQ(errorof([&] { dyad::sqtransp(A.get()); }),
            "Pokus o nasobeni transpozici nectvercove matice metodou pro ctvercove meatice");

  // Scaling is in place too and acts on S as the transposition above left it, so the order of
  // these steps matters for the expected values.
  dyad::matscale(S.get(), -2);
  EXPECT_EQ(values(S.get()), (std::vector<double>{-2, -4, -6, -8}));

  // The bounds are 1-based and inclusive, first the rows and then the columns: rows 1 to 2 and
  // columns 2 to 3 of A give [2 3; 5 6].
  dyad::ArrayPtr sub = dyad::matsub(A.get(), 1, 2, 2, 3);
  EXPECT_EQ(values(sub.get()), (std::vector<double>{2, 5, 3, 6}));
  // A last row just one before the first is a valid empty range; the result has no rows but keeps
  // its three columns.
  dyad::ArrayPtr nothing = dyad::matsub(A.get(), 2, 1, 1, 3);
  EXPECT_EQ(mxGetM(nothing.get()), 0u);
  EXPECT_EQ(mxGetN(nothing.get()), 3u);
  // The ranges break one bound each: first row 0, last row 3 of 2, last column 4 of 3, and rows 2
  // to 0, which go back further than an empty range may.
  for (auto r : std::vector<std::vector<int>>{{0, 1, 1, 1}, {1, 3, 1, 1}, {1, 1, 2, 4}, {2, 0, 1, 1}})
    EXPECT_EQ(errorof([&] { dyad::matsub(A.get(), r[0], r[1], r[2], r[3]); }),
              "submatrix outside the matrix");

  // An empty operand is neutral on either side of the concatenation, so its number of rows is not
  // held against the other operand.
  Array none = empty(), col = mat(2, 1, {9, 8});
  dyad::ArrayPtr h = dyad::mathcat(A.get(), col.get());
  EXPECT_EQ(mxGetN(h.get()), 4u);
  EXPECT_EQ(values(h.get()), (std::vector<double>{1, 4, 2, 5, 3, 6, 9, 8}));
  EXPECT_EQ(values(dyad::mathcat(none.get(), col.get()).get()), values(col.get()));
  EXPECT_EQ(values(dyad::mathcat(col.get(), none.get()).get()), values(col.get()));
  EXPECT_EQ(mxGetM(dyad::mathcat(none.get(), none.get()).get()), 0u);
  EXPECT_EQ(errorof([&] { dyad::mathcat(A.get(), B.get()); }),
            "concatenated matrices must have the same number of rows");
  // One zero dimension is enough to count as empty, even with three rows.
  Array zerocols(mxCreateDoubleMatrix(3, 0, mxREAL));
  EXPECT_EQ(dyad::matempty(none.get()), 1);
  EXPECT_EQ(dyad::matempty(zerocols.get()), 1);
  EXPECT_EQ(dyad::matempty(A.get()), 0);
}

TEST(Ldrefactor, GeneralisedPairAndUpperEntries) {
  // A = rows a_i with weights on the diagonal, entries above it included.
  Array A = mat(3, 3, {2, 0.5, -1, 0.3, 3, 0.2, 0.1, -0.4, 0.5});
  Dense expect(9, 0.0);
  // Each row of A is read as a vector with 1 at its diagonal place, and the diagonal entry itself
  // is the weight. Entry (0,0) of the sum is 2*1 + 3*0.09 + 0.5*0.01 = 2.275.
  Dense rowsv = {1, 0.5, -1, 0.3, 1, 0.2, 0.1, -0.4, 1};  // row-wise
  double w[3] = {2, 3, 0.5};
  for (int i = 0; i < 3; ++i)
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b)
        expect[static_cast<std::size_t>(a + 3 * b)] += w[i] * rowsv[static_cast<std::size_t>(3 * i + a)] * rowsv[static_cast<std::size_t>(3 * i + b)];
  dyad::ArrayPtr R = dyad::ldrefactor(A.get());
  EXPECT_LT(maxrel(expandof(R.get()), expect), 1e-14);
  // The tagged overload returns L and D apart. Its D must match the diagonal of the joined result
  // exactly.
  dyad::LDPair p = dyad::ldrefactor(A.get(), dyad::split);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(at(p.L.get(), static_cast<std::size_t>(i), static_cast<std::size_t>(i)), 1.0);
    EXPECT_EQ(at(p.D.get(), static_cast<std::size_t>(i), static_cast<std::size_t>(i)),
              at(R.get(), static_cast<std::size_t>(i), static_cast<std::size_t>(i)));
  }
}

TEST(Tritopoint, DefaultFactorAndBack) {
  Array ychn = scalar(1), s = mat(2, 1, {1, 1});
  Outcome f = run("termcreate", 1, {ychn.get(), s.get()});
  // LD is a plain pointer taken from the structure in f, so f has to stay in scope while the
  // pointer is in use.
  const mxArray* LD = fieldof(f[0], "LD");
  Array dfm = scalar(1), ny = scalar(1.7);  // ny truncates to 1
  Outcome p = run("tritopoint", 3, {LD, dfm.get(), ny.get()});
  EXPECT_CLEAN(p);
  // With one output and one regressor, Cth is 1/D_1 and cove is D_0/dfm. The values 1e6 and 1e-4
  // thus belong to a factor with D_1 = 1e-6 and D_0 = 1e-4.
  EXPECT_EQ(mxGetScalar(p[0]), 0.0);
  EXPECT_DOUBLE_EQ(mxGetScalar(p[1]), 1e6);
  EXPECT_DOUBLE_EQ(mxGetScalar(p[2]), 1e-4);
  Outcome b = run("trifrompoint", 1, {p[0], p[1], p[2], dfm.get()});
  EXPECT_CLEAN(b);
  EXPECT_LT(maxrel(values(b[0]), values(LD)), 1e-15);
}

TEST(Tritopoint, LeastSquaresOfTheFullMatrixAndRoundTrip) {
  std::mt19937 g(8);
  for (int n : {2, 3, 5, 9, 16}) {
    for (int ny : {1, 2}) {
      // With as many outputs as variables no regressor is left and tritopoint fails, so such pairs
      // are skipped here.
      if (ny >= n) continue;
      int nreg = n - ny;
      Array LD = randomldarray(n, g);
      std::string snap = dyadhost::serialise(LD.get());
      Dense V = expandof(LD.get());
      Array dfm = scalar(3.5), nya = scalar(ny);
      Outcome p = run("tritopoint", 3, {LD.get(), dfm.get(), nya.get()});
      EXPECT_CLEAN(p);
      EXPECT_EQ(dyadhost::serialise(LD.get()), snap);
      std::vector<int> reg;
      for (int i = ny; i < n; ++i) reg.push_back(i);
      Dense Vpp = pick(V, n, reg);
      // The sizes are asserted and not just expected, because the loops below index the result by
      // ny and nreg.
      ASSERT_EQ(mxGetM(p[0]), static_cast<std::size_t>(ny));
      ASSERT_EQ(mxGetN(p[0]), static_cast<std::size_t>(nreg));
      for (int j = 0; j < ny; ++j) {
        std::vector<double> Vpy;
        for (int i : reg) Vpy.push_back(V[static_cast<std::size_t>(i + j * n)]);
        // The reference solves the normal equations Vpp theta = Vpy for one output at a time. Vpy
        // is the part of column j of V in the regressor rows, and theta must equal row j of Eth.
        std::vector<double> theta = solve(Vpp, Vpy);
        for (int k = 0; k < nreg; ++k)
          EXPECT_NEAR(at(p[0], static_cast<std::size_t>(j), static_cast<std::size_t>(k)),
                      theta[static_cast<std::size_t>(k)], 1e-11);
      }
      EXPECT_LT(maxrel(expandof(p[1]), inverse(Vpp, nreg)), 1e-11);
      for (int i = 0; i < ny; ++i)
        for (int j = 0; j < ny; ++j) {
          double ld = at(LD.get(), static_cast<std::size_t>(i), static_cast<std::size_t>(j));
          EXPECT_EQ(at(p[2], static_cast<std::size_t>(i), static_cast<std::size_t>(j)),
                    i == j ? ld / 3.5 : ld);
        }
      Outcome b = run("trifrompoint", 1, {p[0], p[1], p[2], dfm.get()});
      EXPECT_CLEAN(b);
      EXPECT_LT(maxrel(values(b[0]), values(LD.get())), 1e-10) << n << " " << ny;
      Outcome bs = run("trifrompoint", 2, {p[0], p[1], p[2], dfm.get()});
      EXPECT_CLEAN(bs);
      for (int i = 0; i < n; ++i) {
        // In column-major storage the diagonal entry i of an n by n matrix lies at i*(n + 1).
        std::size_t d = static_cast<std::size_t>(i * (n + 1));
        EXPECT_EQ(mxGetPr(bs[0])[d], 1.0);
        EXPECT_EQ(mxGetPr(bs[1])[d], mxGetPr(b[0])[d]);
      }
    }
  }
}

TEST(Trifrompoint, EmptyEthTinyCthAndSizes) {
  Array none = empty(), half = scalar(0.5), four = scalar(4);
  Outcome o = run("trifrompoint", 1, {none.get(), none.get(), half.get(), four.get()});
  EXPECT_CLEAN(o);
  // With no regressors the result is cove with its diagonal multiplied by dfm, here 0.5 * 4 = 2.
  EXPECT_EQ(values(o[0]), std::vector<double>{2.0});
  Outcome s = run("trifrompoint", 2, {none.get(), none.get(), half.get(), four.get()});
  EXPECT_EQ(values(s[0]), std::vector<double>{1.0});
  EXPECT_EQ(values(s[1]), std::vector<double>{2.0});
  // A larger cove without regressors: its L stays, its diagonal is scaled.
  Array cove2 = mat(2, 2, {0.5, 0, 0.3, 0.25});
  Outcome c2 = run("trifrompoint", 1, {none.get(), none.get(), cove2.get(), four.get()});
  EXPECT_EQ(values(c2[0]), (std::vector<double>{2, 0.3, 0, 1}));

  // A regressor D below the threshold in Cth adds nothing: V_psipsi is the
  // dyad of row 0 of Lc^-T alone.
  Array eth = mat(1, 2, {0.5, -1}), cth = mat(2, 2, {1, 0, 0.5, 1e-17}), one = scalar(1);
  Outcome t = run("trifrompoint", 1, {eth.get(), cth.get(), one.get(), one.get()});
  EXPECT_CLEAN(t);
  Dense Vpp = pick(expandof(t[0]), 3, {1, 2});
  // The first column of the inverse of Lc is (1, -0.5), and its dyad gives these four numbers.
  EXPECT_LT(maxrel(Vpp, Dense{1, -0.5, -0.5, 0.25}), 1e-15);
  // The matrix has rank one. Its last D is 0.25 with a link of -2, which leaves 1 - 0.25*4 = 0 for
  // the D before it.
  EXPECT_EQ(at(t[0], 1, 1), 0.0);
}

TEST(Tritopoint, Errors) {
  Array LD = mat(2, 2, {1, 0, 0.5, 2}), one = scalar(1), two = scalar(2), three = scalar(3);
  // Comparisons with NaN are false, so a plain range test could let it through; it is expected to
  // fail with a message of its own.
  Array minus = scalar(-1), nan = scalar(std::nan("")), rect = mat(1, 2, {1, 2});
  struct Case {
    const char* cmd;
    int nlhs;
    std::vector<const mxArray*> in;
    const char* msg;
  } cases[] = {
      {"tritopoint", 3, {LD.get(), one.get()}, "three input arguments required in tritopoint"},
      {"tritopoint", 2, {LD.get(), one.get(), one.get()}, "three output arguments required in tritopoint"},
      {"tritopoint", 3, {LD.get(), one.get(), two.get()}, "inversion of empty matrix"},
      {"tritopoint", 3, {LD.get(), one.get(), three.get()},
       "the number of outputs must lie between 0 and the size of LD"},
      {"tritopoint", 3, {LD.get(), one.get(), minus.get()},
       "the number of outputs must lie between 0 and the size of LD"},
      {"tritopoint", 3, {LD.get(), one.get(), nan.get()}, "ny must be a number of outputs"},
      {"tritopoint", 3, {rect.get(), one.get(), one.get()}, "LD must be a square real matrix"},
      {"trifrompoint", 1, {one.get(), one.get(), one.get()}, "four input arguments required in trifrompoint"},
      {"trifrompoint", 0, {one.get(), one.get(), one.get(), one.get()},
       "one or two output arguments required in trifrompoint"},
      {"trifrompoint", 3, {one.get(), one.get(), one.get(), one.get()},
       "one or two output arguments required in trifrompoint"},
      {"trifrompoint", 1, {rect.get(), one.get(), one.get(), one.get()},
       "Cth must be square with one row per column of Eth"},
      {"trifrompoint", 1, {one.get(), one.get(), LD.get(), one.get()},
       "cove must be square with one row per row of Eth"},
      {"trifrompoint", 1, {one.get(), one.get(), rect.get(), one.get()}, "cove must be a square matrix"},
  };
  // For the 2 by 2 factor, two outputs are within the range but leave nothing to invert, while
  // three or minus one are refused by the range check.
  for (const Case& c : cases) {
    Outcome o = run(c.cmd, c.nlhs, c.in);
    EXPECT_FAILS_WITH(o, c.msg);
  }
}
