// Reordering and reshaping of LD factors and the UD forms, checked against
// permuted and restricted dense matrices computed here.
#include <cmath>

#include "alldyad.h"
#include "test_ldhelpers.h"

using namespace dt;

namespace {

// Successive calls with one generator give different factors, and a fixed seed makes the whole
// sequence repeatable for a given standard library.
Array randomldarray(int n, std::mt19937& g) {
  std::size_t sn = static_cast<std::size_t>(n);
  return colmajor(sn, sn, randomld(n, g));
}

// Looks at every stored number, so a NaN or an infinity above the diagonal is found too, where an
// expansion of the factor might not read it. An empty array counts as finite.
bool allfinite(const mxArray* a) {
  for (double v : values(a))
    if (!std::isfinite(v)) return false;
  return true;
}

}  // namespace

TEST(Trireorder, MovesVariableKToTheFront) {
  std::mt19937 g(31);
  for (int n : {1, 3, 6, 10}) {
    Array LD = randomldarray(n, g);
    std::string snap = dyadhost::serialise(LD.get());
    Dense V = expandof(LD.get());
    for (int k = 1; k <= n; ++k) {
      // The fraction shows that k is cut and not rounded: 3.9 means variable 3. For k = n,
      // rounding up would even leave the factor.
      Array ka = scalar(k + 0.9);  // truncated toward zero
      Outcome o = run("trireorder", 1, {LD.get(), ka.get()});
      EXPECT_CLEAN(o);
      // p lists the old positions in their new order. For n = 3 and k = 3 it is 2, 0, 1: the
      // chosen variable moves to the front and the others keep their order.
      std::vector<int> p = {k - 1};
      for (int i = 0; i < n; ++i)
        if (i != k - 1) p.push_back(i);
      EXPECT_LT(maxrel(expandof(o[0]), pick(V, n, p)), 1e-13) << n << " " << k;
      // Moving the first variable to the front changes nothing, so here the factor must come back
      // exactly and not just within rounding.
      if (k == 1) {
        EXPECT_EQ(dyadhost::serialise(o[0]), snap);
      }
    }
    EXPECT_EQ(dyadhost::serialise(LD.get()), snap);
  }
}

TEST(Trireorder, ZeroPairsAndIndicesOutsideTheFactor) {
  // Both D of the exchanged pair zero, and a zero D_1 with a zero link: no
  // division by zero, V permuted.
  struct Case {
    // The numbers are in column-major order, so the second one is the link between the first two
    // variables. The last case has a link of 0.7 although both its D are zero.
    std::vector<double> ld;
    int n;
  } cases[] = {
      {{0, 0.5, 0.2, 0, 0, 0.3, 0, 0, 1}, 3},
      {{0, 0, 0, 2}, 2},
      {{0, 0.7, 0, 0}, 2},
  };
  Array two = scalar(2);
  for (const Case& c : cases) {
    std::size_t sn = static_cast<std::size_t>(c.n);
    Array LD = colmajor(sn, sn, c.ld);
    Outcome o = run("trireorder", 1, {LD.get(), two.get()});
    EXPECT_CLEAN(o);
    // Division by a zero D would leave NaN or infinity in the factor, so this is checked before
    // the expanded matrices are compared.
    EXPECT_TRUE(allfinite(o[0]));
    std::vector<int> p = {1, 0};
    if (c.n == 3) p.push_back(2);
    EXPECT_LT(maxrel(expandof(o[0]), pick(expandof(LD.get()), c.n, p)), 1e-15);
  }
  Array LD = mat(2, 2, {1, 0, 0.5, 2}), zero = scalar(0), neg = scalar(-4);
  // Zero and negative positions are no error; the factor is returned unchanged. Only positions
  // past the end are refused.
  for (const mxArray* k : {zero.get(), neg.get()}) {
    Outcome o = run("trireorder", 1, {LD.get(), k});
    EXPECT_CLEAN(o);
    EXPECT_EQ(dyadhost::serialise(o[0]), dyadhost::serialise(LD.get()));
  }
  Array three = scalar(3), nan = scalar(std::nan("")), rect = mat(1, 2, {1, 2});
  // This matrix is larger than the limit MAXPSI allows. The size is refused both through the
  // command and by the direct call to ldtofront below.
  Array huge(mxCreateDoubleMatrix(500, 500, mxREAL));
  struct Err {
    int nlhs;
    std::vector<const mxArray*> in;
    const char* msg;
  } errs[] = {
      {1, {LD.get()}, "two input arguments required in trireorder"},
      {1, {LD.get(), two.get(), two.get()}, "two input arguments required in trireorder"},
      {0, {LD.get(), two.get()}, "one or two output arguments required in trireorder"},
      {2, {LD.get(), two.get()}, "one or two output arguments required in trireorder"},
      {1, {LD.get(), three.get()}, "the variable to move is outside the LD factor"},
      {1, {LD.get(), nan.get()}, "k must be a number"},
      {1, {rect.get(), two.get()}, "LD must be a square real matrix"},
      {1, {huge.get(), two.get()}, "trireorder(36): MAXPSI exceeded, see mexlib\n"},
  };
  for (const Err& e : errs) {
    Outcome o = run("trireorder", e.nlhs, e.in);
    EXPECT_FAILS_WITH(o, e.msg);
  }
  EXPECT_THROW(dyad::ldtofront(huge.get(), 2), dyad::Error);
}

TEST(Trireshape, RestrictsToTheTargetStructure) {
  Array LD3 = mat(3, 3, {2, 0, 0, 0.5, 3, 0, -0.4, 0.25, 1.5});
  // By columns the source items are (1,1) and (1,2), at positions 1 and 2 behind the output. The
  // target keeps only (1,2), so rows and columns 0 and 2 of V must remain.
  Array s2 = mat(2, 2, {1, 1, 1, 2}), t1 = mat(2, 1, {1, 2});
  Outcome ex = run("trireshape", 1, {LD3.get(), s2.get(), t1.get()});
  EXPECT_CLEAN(ex);
  EXPECT_LT(maxrel(expandof(ex[0]), pick(expandof(LD3.get()), 3, {0, 2})), 1e-15);

  std::mt19937 g(17);
  Array LD = randomldarray(6, g);
  std::string snap = dyadhost::serialise(LD.get());
  Dense V = expandof(LD.get());
  // Items (1,1) (1,2) (2,1) (2,2) (3,1) on positions 1..5, the output on 0.
  Array strs = mat(2, 5, {1, 1, 2, 2, 3, 1, 2, 1, 2, 1});
  // Six items fill all six positions, so numbering starts at 0 and no output is kept in front.
  // With five items, as in strs, position 0 is the output and stays first in every result.
  Array full = mat(2, 6, {1, 1, 2, 2, 3, 4, 1, 2, 1, 2, 1, 0});  // no output row
  struct Case {
    const mxArray* strs;
    Array strt;
    std::vector<int> positions;
  };
  std::vector<Case> cases;
  // Structure entries are cut to whole numbers, so (2.7, 2.2) is read as (2,2), the item at
  // position 4.
  cases.push_back({strs.get(), mat(2, 1, {2.7, 2.2}), {0, 4}});
  cases.push_back({strs.get(), mat(2, 2, {3, 1, 1, 1}), {0, 5, 1}});
  cases.push_back({strs.get(), mat(2, 2, {1, 2, 2, 1}), {0, 2, 3}});
  // The target order decides the order of the result. This case reverses all five regressors
  // behind the output, and the next one keeps them as they are.
  cases.push_back({strs.get(), mat(2, 5, {3, 2, 2, 1, 1, 1, 2, 1, 2, 1}), {0, 5, 4, 3, 2, 1}});
  cases.push_back({strs.get(), mat(2, 5, {1, 1, 2, 2, 3, 1, 2, 1, 2, 1}), {0, 1, 2, 3, 4, 5}});
  // The target items (2,2), (4,0) and (1,1) are at 3, 5 and 0, so here even position 0 may move
  // away from the front.
  cases.push_back({full.get(), mat(2, 3, {2, 4, 1, 2, 0, 1}), {3, 5, 0}});
  cases.push_back({full.get(), mat(2, 1, {4, 0}), {5}});
  for (const Case& c : cases) {
    Outcome o = run("trireshape", 1, {LD.get(), c.strs, c.strt.get()});
    EXPECT_CLEAN(o);
    int k = static_cast<int>(c.positions.size());
    ASSERT_EQ(mxGetM(o[0]), static_cast<std::size_t>(k));
    EXPECT_LT(maxrel(expandof(o[0]), pick(V, 6, c.positions)), 1e-13) << k;
  }
  EXPECT_EQ(dyadhost::serialise(LD.get()), snap);

  Array none = empty();
  Outcome e = run("trireshape", 1, {LD.get(), strs.get(), none.get()});
  EXPECT_CLEAN(e);
  // An empty target leaves a 1 by 1 result. It is the first diagonal entry of the factor itself
  // and not entry (0,0) of V, which also holds contributions from the other rows.
  EXPECT_EQ(values(e[0]), std::vector<double>{at(LD.get(), 0, 0)});
}

TEST(Trireshape, RepeatedItemsNeedRepeatedSources) {
  std::mt19937 g(2);
  Array LD = randomldarray(4, g);
  Dense V = expandof(LD.get());
  // The item (1,1) is in the source twice, at positions 1 and 3, and the target asks for it twice.
  Array twice = mat(2, 3, {1, 2, 1, 1, 1, 1}), tt = mat(2, 2, {1, 1, 1, 1});
  Outcome o = run("trireshape", 1, {LD.get(), twice.get(), tt.get()});
  EXPECT_CLEAN(o);
  // Both copies of (1,1) are kept: positions 1 and 3, the output first.
  Dense got = expandof(o[0]);
  Dense a = pick(V, 4, {0, 3, 1}), b = pick(V, 4, {0, 1, 3});
  // The two copies cannot be told apart by their items, so either order is accepted and the closer
  // match counts.
  EXPECT_LT(std::min(maxrel(got, a), maxrel(got, b)), 1e-13);
  // Here the source holds (1,1) only once. One source item cannot serve two target items, so the
  // second request fails.
  Array once = mat(2, 3, {1, 2, 3, 1, 1, 1});
  Outcome f = run("trireshape", 1, {LD.get(), once.get(), tt.get()});
  EXPECT_FAILS_WITH(f, "target structure item is not in the source structure");
}

TEST(Trireshape, SplitJoinAndErrors) {
  Array LD = mat(3, 3, {2, 0, 0, 0.5, 5e-17, 0, -0.4, 0.25, 1.5});
  // The number of inputs picks the operation: one factor is split, two matrices L and D are
  // joined, and three arguments restrict a factor to a target structure.
  Outcome s = run("trireshape", 2, {LD.get()});
  EXPECT_CLEAN(s);
  EXPECT_EQ(values(s[0]), (std::vector<double>{1, 0.5, -0.4, 0, 1, 0.25, 0, 0, 1}));
  EXPECT_EQ(values(s[1]), (std::vector<double>{2, 0, 0, 0, 5e-17, 0, 0, 0, 1.5}));
  // With no output requested the split still returns its first result, L.
  Outcome one = run("trireshape", 0, {LD.get()});
  EXPECT_CLEAN(one);
  EXPECT_EQ(values(one[0]), values(s[0]));
  Outcome j = run("trireshape", 1, {s[0], s[1]});
  EXPECT_CLEAN(j);
  std::vector<double> back = values(LD.get());
  // Index 4 is the middle diagonal entry. Its 5e-17 is below half the spacing of doubles just
  // above 1, so it vanishes in the sum with the unit diagonal of L, whereas 2 and 1.5 come back
  // exactly.
  back[4] = 0.0;  // (1 + 5e-17) - 1
  EXPECT_EQ(values(j[0]), back);

  // One source item cannot describe a 4 by 4 factor, and (9,1) is an item the source does not
  // have.
  Array ld4(mxCreateDoubleMatrix(4, 4, mxREAL)), s1 = mat(2, 1, {1, 1}), t9 = mat(2, 1, {9, 1});
  Array s3 = mat(3, 1, {1, 1, 1}), d2 = mat(2, 2, {1, 0, 0, 1});
  Array s2 = mat(2, 2, {1, 1, 1, 2});
  struct Err {
    int nlhs;
    std::vector<const mxArray*> in;
    const char* msg;
  } errs[] = {
      {1, {}, "one to three input arguments required in trireshape"},
      {1, {LD.get(), s2.get(), s1.get(), s1.get()}, "one to three input arguments required in trireshape"},
      {0, {LD.get(), s2.get(), s1.get()}, "one output argument required, usage: LD = trireshape(LD, strs, strt)"},
      {2, {LD.get(), s2.get(), s1.get()}, "one output argument required, usage: LD = trireshape(LD, strs, strt)"},
      {1, {LD.get(), s2.get(), t9.get()}, "target structure item is not in the source structure"},
      {1, {ld4.get(), s1.get(), s1.get()}, "source structure is incompatible with the LD dimension"},
      {1, {LD.get(), s3.get(), s1.get()}, "a structure must be a real matrix of two rows"},
      {3, {LD.get()}, "too many output arguments in trireshape"},
      {2, {s[0], s[1]}, "too many output arguments in trireshape"},
      {1, {LD.get(), d2.get()}, "L and D must be real matrices of the same size"},
  };
  for (const Err& e : errs) {
    Outcome o = run("trireshape", e.nlhs, e.in);
    EXPECT_FAILS_WITH(o, e.msg);
  }
}

TEST(Triupper, UdFactorOfWeightedRows) {
  std::mt19937 g(13);
  std::normal_distribution<double> nd;
  std::uniform_real_distribution<double> wd(0.5, 2);
  struct Size {
    // The sizes include fewer rows than columns, as many, and more, because the shape decides
    // which rows of U get a diagonal entry.
    int m, ncol;
  } sizes[] = {{1, 1}, {3, 3}, {3, 5}, {6, 4}, {8, 8}};
  for (const Size& sz : sizes) {
    std::size_t m = static_cast<std::size_t>(sz.m), nc = static_cast<std::size_t>(sz.ncol);
    Dense E(m * nc), W(m * m);
    for (double& v : E) v = nd(g);
    // A linear index divisible by m + 1 is on the diagonal, for m = 3 the indices 0, 4 and 8. The
    // nines elsewhere would disturb the result if they were read.
    for (std::size_t i = 0; i < m * m; ++i) W[i] = (i % (m + 1) == 0) ? wd(g) : 9.0;  // off-diagonal not read
    Array Ea = colmajor(m, nc, E), Wa = colmajor(m, m, W);
    std::string se = dyadhost::serialise(Ea.get()), sw = dyadhost::serialise(Wa.get());
    Outcome o = run("triupper", 2, {Ea.get(), Wa.get()});
    EXPECT_CLEAN(o);
    EXPECT_EQ(dyadhost::serialise(Ea.get()), se);
    EXPECT_EQ(dyadhost::serialise(Wa.get()), sw);
    ASSERT_EQ(mxGetM(o[0]), m);
    ASSERT_EQ(mxGetN(o[0]), nc);
    // U'DU against E'WE.
    Dense got(nc * nc, 0.0), expect(nc * nc, 0.0);
    for (std::size_t a = 0; a < nc; ++a)
      for (std::size_t b = 0; b < nc; ++b) {
        for (std::size_t i = 0; i < m; ++i) {
          // Only the diagonal of the second output enters the sum, as only the diagonal of W does
          // in the reference on the next line.
          got[a + b * nc] += at(o[0], i, a) * at(o[1], i, i) * at(o[0], i, b);
          expect[a + b * nc] += E[i + a * m] * W[i * (m + 1)] * E[i + b * m];
        }
      }
    EXPECT_LT(maxrel(got, expect), 1e-12) << sz.m << "x" << sz.ncol;
    for (std::size_t i = 0; i < m; ++i)
      for (std::size_t j = 0; j < nc; ++j)
        if (j <= i) {
          EXPECT_EQ(at(o[0], i, j), i == j ? 1.0 : 0.0);
        }
  }
  Array E = mat(2, 2, {1, 2, 3, 4}), W23 = mat(2, 3, {1, 0, 0, 0, 1, 0}), W32 = mat(3, 2, {1, 0, 0, 1, 0, 0});
  struct Err {
    int nlhs;
    std::vector<const mxArray*> in;
    const char* msg;
  } errs[] = {
      {2, {E.get()}, "2 input arguments required"},
      {2, {E.get(), W23.get()}, " uncorrect dimensions"},
      {2, {E.get(), W32.get()}, " uncorrect dimensions"},
      {3, {E.get(), E.get()}, "too many output arguments in triupper"},
  };
  for (const Err& e : errs) {
    Outcome o = run("triupper", e.nlhs, e.in);
    EXPECT_FAILS_WITH(o, e.msg);
  }
}

TEST(Triupperlearn, AddsAWeightedVector) {
  Array one = scalar(1), two = scalar(2);
  Outcome o = run("triupperlearn", 1, {one.get(), two.get(), one.get()});
  EXPECT_CLEAN(o);
  EXPECT_EQ(mxGetScalar(o[0]), 5.0);

  std::mt19937 g(6);
  int n = 5;
  std::vector<double> ld = randomld(n, g), ud(25);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) ud[static_cast<std::size_t>(j + i * n)] = ld[static_cast<std::size_t>(i + j * n)];  // transpose
  Array UD = colmajor(5, 5, ud), x = mat(1, 5, {0.3, -1, 2, 0.5, 1}), w = scalar(0.7);
  std::string snap = dyadhost::serialise(UD.get());
  Outcome r = run("triupperlearn", 1, {UD.get(), x.get(), w.get()});
  EXPECT_CLEAN(r);
  Dense expect = udexpand(ud.data(), n);
  std::vector<double> xv = values(x.get());
  for (int a = 0; a < n; ++a)
    for (int b = 0; b < n; ++b) expect[static_cast<std::size_t>(a + b * n)] += 0.7 * xv[static_cast<std::size_t>(a)] * xv[static_cast<std::size_t>(b)];
  EXPECT_LT(maxrel(udexpand(mxGetPr(r[0]), n), expect), 1e-13);
  EXPECT_EQ(dyadhost::serialise(UD.get()), snap);

  Array x4 = mat(1, 4, {1, 2, 3, 4}), rect = mat(2, 3, {1, 0, 0, 1, 0, 0}), x3 = mat(1, 3, {1, 2, 3});
  Array none = empty();
  struct Err {
    int nlhs;
    std::vector<const mxArray*> in;
    const char* msg;
  } errs[] = {
      {0, {UD.get(), x.get(), w.get()}, "in-place changes are not available: write UD = triupperlearn(UD, x, w)"},
      {1, {UD.get(), x.get()}, "three input arguments required in triupperlearn"},
      {1, {UD.get(), x4.get(), w.get()}, "Invalid inputs into triupperlearn"},
      {1, {rect.get(), x3.get(), w.get()}, "Invalid inputs into triupperlearn"},
      {1, {UD.get(), x.get(), none.get()}, "Invalid inputs into triupperlearn"},
  };
  for (const Err& e : errs) {
    Outcome f = run("triupperlearn", e.nlhs, e.in);
    EXPECT_FAILS_WITH(f, e.msg);
  }
}

TEST(Trifromupper, LdFactorOfTheSameMatrix) {
  Array diag = mat(3, 3, {2, 0, 0, 0, 3, 0, 0, 0, 0.5});
  Outcome d = run("trifromupper", 1, {diag.get()});
  EXPECT_CLEAN(d);
  // Without entries off the diagonal the upper and lower forms are the same, so no rounding is
  // expected.
  EXPECT_EQ(values(d[0]), values(diag.get()));

  std::mt19937 g(9);
  for (int n : {2, 4, 7}) {
    std::vector<double> ld = randomld(n, g), ud(static_cast<std::size_t>(n * n));
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) ud[static_cast<std::size_t>(j + i * n)] = ld[static_cast<std::size_t>(i + j * n)];
    std::size_t sn = static_cast<std::size_t>(n);
    Array UD = colmajor(sn, sn, ud);
    Outcome o = run("trifromupper", 1, {UD.get()});
    EXPECT_CLEAN(o);
    // The stored numbers of the two forms differ, so the comparison goes through the V that each
    // one expands to.
    EXPECT_LT(maxrel(expandof(o[0]), udexpand(ud.data(), n)), 1e-13);
    for (std::size_t j = 1; j < sn; ++j)
      for (std::size_t i = 0; i < j; ++i) EXPECT_EQ(at(o[0], i, j), 0.0);
    Outcome s = run("trifromupper", 2, {UD.get()});
    EXPECT_CLEAN(s);
    EXPECT_EQ(at(s[0], 0, 0), 1.0);
    EXPECT_EQ(at(s[1], sn - 1, sn - 1), at(o[0], sn - 1, sn - 1));
  }
  Outcome e = run("trifromupper", 1, {});
  EXPECT_FAILS_WITH(e, "one input argument required in trifromupper");
  Outcome e3 = run("trifromupper", 3, {diag.get()});
  EXPECT_FAILS_WITH(e3, "too many output arguments in trifromupper");
}

TEST(Triexpand, FullMatrix) {
  Array LD = mat(2, 2, {2, 0, 3, 5});
  Outcome o = run("triexpand", 1, {LD.get()});
  EXPECT_CLEAN(o);
  EXPECT_EQ(values(o[0]), (std::vector<double>{47, 15, 15, 5}));
  std::mt19937 g(1);
  for (int n : {1, 4, 11}) {
    std::size_t sn = static_cast<std::size_t>(n);
    std::vector<double> ld = randomld(n, g);
    // Index j*sn is row 0 of column j, so the marks are in the first row, right of the diagonal.
    // The output must not depend on them.
    for (std::size_t j = 1; j < sn; ++j) ld[j * sn] = 42.0;  // above the diagonal: not read
    Array a = colmajor(sn, sn, ld);
    Outcome r = run("triexpand", 0, {a.get()});
    EXPECT_CLEAN(r);
    // The marks are removed again before the reference is computed, so the helper works on a clean
    // lower triangular factor.
    for (std::size_t j = 1; j < sn; ++j) ld[j * sn] = 0.0;
    EXPECT_LT(maxrel(values(r[0]), ldexpand(ld.data(), n)), 1e-15);
  }
  Array rect = mat(2, 3, {1, 0, 0, 1, 1, 0}), cellarg(mxCreateCellMatrix(1, 1));
  Outcome e = run("triexpand", 1, {rect.get()});
  EXPECT_FAILS_WITH(e, "matice neni ctvercova");
  Outcome c = run("triexpand", 1, {cellarg.get()});
  EXPECT_FAILS_WITH(c, "LD must be a real matrix");
  Outcome n0 = run("triexpand", 1, {});
  EXPECT_FAILS_WITH(n0, "one input argument required in triexpand");
}
