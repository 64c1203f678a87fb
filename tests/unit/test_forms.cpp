// Matrix ARX component records, canonical forms and their small matrix
// helpers, through the own host (commands) and directly (library).
#include <cmath>

#include "alldyad.h"
#include "libsupport.h"

using namespace dt;

namespace {

// A 1 x 1 structure with the given fields, each taking ownership of its
// value.
Array record(std::vector<const char*> names, std::vector<Array> values) {
  // The two lists are matched by position, so values must not be longer than names. The fields of
  // a fresh structure are empty, so setting them loses no earlier value.
  Array s(mxCreateStructMatrix(1, 1, static_cast<int>(names.size()), names.data()));
  // release() hands each array over to the structure, which destroys it later; if the list kept
  // ownership too, the array would be freed twice.
  for (std::size_t k = 0; k < values.size(); ++k)
    mxSetFieldByNumber(s.get(), 0, static_cast<int>(k), values[k].release());
  return s;
}

// Builds a factor record for one channel. The order of the pushes must match the name list at the
// end, because record pairs them by position alone. Cth is an n x n zero matrix, n being the
// number of regressors, that is the columns of s.
Array pointfactor(double ychn, Array s, Array eth, double cove, double type = 2) {
  std::vector<Array> v;
  // Read before s is moved into v, after which s holds no array.
  std::size_t n = mxGetN(s.get());
  v.push_back(scalar(ychn));
  v.push_back(std::move(s));
  v.push_back(scalar(1));
  v.push_back(scalar(type));
  v.push_back(scalar(cove));
  v.push_back(std::move(eth));
  Array cth(mxCreateDoubleMatrix(n, n, mxREAL));
  v.push_back(std::move(cth));
  return record({"ychn", "str", "dfm", "type", "cove", "Eth", "Cth"}, std::move(v));
}

// Takes ownership of the elements. An empty list gives a 1 x 0 cell, which some tests use as a
// placeholder until the real cell is assigned.
Array cellrow(std::vector<Array> elems) {
  Array c(mxCreateCellMatrix(1, elems.size()));
  for (std::size_t i = 0; i < elems.size(); ++i) mxSetCell(c.get(), i, elems[i].release());
  return c;
}

// Expected values are listed row by row, so element (i, j) is rowwise[i * n + j] and the list
// needs m * n entries. The default tolerance of 0 demands equal values. A failed ASSERT leaves
// only this helper; the calling test goes on.
void expectmatrix(const mxArray* a, std::size_t m, std::size_t n, std::vector<double> rowwise,
                  double tol = 0.0) {
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(mxGetM(a), m);
  ASSERT_EQ(mxGetN(a), n);
  for (std::size_t i = 0; i < m; ++i)
    for (std::size_t j = 0; j < n; ++j)
      EXPECT_NEAR(at(a, i, j), rowwise[i * n + j], tol) << "element (" << i << ", " << j << ")";
}

// Replaces field k of s, releasing the value it held.
void replacefield(mxArray* s, int k, mxArray* v) {
  // mxSetFieldByNumber does not free the value it overwrites, so the old pointer is fetched first
  // and destroyed afterwards.
  mxArray* old = mxGetFieldByNumber(s, 0, k);
  mxSetFieldByNumber(s, 0, k, v);
  if (old) mxDestroyArray(old);
}

}  // namespace

TEST(Membercreatepoint, DefaultRecord) {
  Array y = mat(1, 2, {1, 2}), s = mat(2, 2, {3, 1, 1, 2});
  // Snapshots taken before the call serve twice: the record must hold the same channels and
  // structure, and the caller's inputs must be unchanged.
  std::string ys = dyadhost::serialise(y.get()), ss = dyadhost::serialise(s.get());
  // Even with no output requested, the record is expected in o[0].
  Outcome o = run("membercreatepoint", 0, {y.get(), s.get()});
  EXPECT_CLEAN(o);
  const mxArray* C = o[0];
  EXPECT_EQ(fieldnames(C),
            (std::vector<std::string>{"ychns", "str", "dfm", "type", "cove", "Eth", "Cth"}));
  expectmatrix(fieldof(C, "Eth"), 2, 2, {0, 0, 0, 0});
  expectmatrix(fieldof(C, "Cth"), 2, 2, {1e6, 0, 0, 1e6});
  expectmatrix(fieldof(C, "cove"), 2, 2, {1e-4, 0, 0, 1e-4});
  EXPECT_EQ(mxGetScalar(fieldof(C, "dfm")), 1.0);
  EXPECT_EQ(mxGetScalar(fieldof(C, "type")), 14.0);
  EXPECT_EQ(dyadhost::serialise(fieldof(C, "ychns")), ys);
  EXPECT_EQ(dyadhost::serialise(fieldof(C, "str")), ss);
  EXPECT_EQ(dyadhost::serialise(y.get()), ys);
  EXPECT_EQ(dyadhost::serialise(s.get()), ss);
}

TEST(Membercreatepoint, StructureCheckAndErrors) {
  Array y = mat(1, 2, {1, 2}), y1 = scalar(1);
  // Structures hold channels in row one and delays in row two. With channels 1 and 2 modelled, (2,
  // 0) would explain a channel by itself at the same instant and is refused, while (3, 0), a
  // channel outside the modelled ones, and the constant (0, 0) are accepted.
  Array own = mat(2, 1, {2, 0}), other = mat(2, 1, {3, 0}), konst = mat(2, 1, {0, 0});
  Array row3 = mat(3, 1, {1, 1, 1}), cellarg(mxCreateCellMatrix(1, 1)), text = str("x");
  for (const mxArray* ok : {other.get(), konst.get()}) {
    Outcome o = run("membercreatepoint", 1, {y.get(), ok});
    EXPECT_CLEAN(o);
  }
  struct Case {
    int nlhs;
    std::vector<const mxArray*> in;
    const char* msg;
  } cases[] = {
      {1, {y.get(), own.get()}, "structure of matrix ARX component contains 0-delayed modelled channels"},
      {1, {y.get()}, "two input arguments required in call to membercreatepoint"},
      {1, {y.get(), own.get(), own.get()}, "two input arguments required in call to membercreatepoint"},
      {2, {y.get(), other.get()}, "one output argument required in call to membercreatepoint"},
      {1, {y.get(), row3.get()}, "invalid structure: a real matrix of two rows is expected"},
      {1, {y.get(), cellarg.get()}, "invalid structure: a real matrix of two rows is expected"},
      {1, {text.get(), other.get()}, "modelled channels must be a real matrix"},
  };
  for (const Case& c : cases) {
    Outcome o = run("membercreatepoint", c.nlhs, c.in);
    EXPECT_FAILS_WITH(o, c.msg);
  }
}

TEST(Comarx, DefaultStatisticsAndCounts) {
  Array y = scalar(1), s = mat(2, 1, {1, 1});
  dyad::ArrayPtr C = dyad::comarx(y.get(), s.get());
  // One channel and one regressor give an LD of order 2, with 1e-4 at the channel's place and 1e-6
  // at the regressor's.
  expectmatrix(dyad::field(C.get(), dyad::COM_LD), 2, 2, {1e-4, 0, 0, 1e-6});
  EXPECT_EQ(mxGetScalar(dyad::field(C.get(), dyad::COM_DFM)), 1.0);
  EXPECT_EQ(mxGetScalar(dyad::field(C.get(), dyad::COM_TYPE)), 13.0);
  // The lambda captures nothing and builds its own inputs: regressor (1, 0) is modelled channel 1
  // without delay.
  EXPECT_EQ(errorof([] {
              Array y = mat(1, 2, {1, 2}), s = mat(2, 1, {1, 0});
              dyad::comarx(y.get(), s.get());
            }),
            "structure of matrix ARX component contains 0-delayed modelled channels");
}

TEST(Canonical, SwapcolsAndDiaginv) {
  Array a = mat(2, 3, {1, 2, 3, 4, 5, 6});
  // Column numbers count from 1: exchanging 1 and 3 turns row (1, 2, 3) into (3, 2, 1). Column 4
  // of a three-column matrix must raise the error below.
  dyad::swapcols(mxGetPr(a.get()), 2, 3, 1, 3);
  expectmatrix(a.get(), 2, 3, {3, 2, 1, 6, 5, 4});
  EXPECT_EQ(errorof([] {
              double x[6] = {};
              dyad::swapcols(x, 2, 3, 1, 4);
            }),
            "col index exceeds dimension of the matrix");
  // The 7s show that off-diagonal input is ignored, and the 9s that the whole target is
  // overwritten, zeros included. Diagonal (2, 4) becomes (0.5, 0.25).
  Array d = mat(2, 2, {2, 7, 7, 4}), b = mat(2, 2, {9, 9, 9, 9});
  dyad::diaginv(d.get(), b.get());
  expectmatrix(b.get(), 2, 2, {0.5, 0, 0, 0.25});
}

TEST(Shapemembernormal, CollectsEquationsAndChainFlag) {
  // Channel 1 on (2,0), (1,1), (0,1); channel 2 on (1,1), (0,1).
  auto factors = [](bool reversed) {
    Array f1 = pointfactor(1, mat(2, 3, {2, 1, 0, 0, 1, 1}), mat(1, 3, {0.5, 0.2, 0.3}), 2);
    Array f2 = pointfactor(2, mat(2, 2, {1, 0, 1, 1}), mat(1, 2, {0.7, 0.1}), 3);
    // Factors are move-only, so they are pushed one by one and the cell is built afresh on each
    // call.
    std::vector<Array> v;
    if (reversed) {
      v.push_back(std::move(f2));
      v.push_back(std::move(f1));
    } else {
      v.push_back(std::move(f1));
      v.push_back(std::move(f2));
    }
    return cellrow(std::move(v));
  };
  Array X = factors(false);
  std::string snap = dyadhost::serialise(X.get());
  Outcome o = run("shapemembernormal", 2, {X.get()});
  EXPECT_CLEAN(o);
  const mxArray* K = o[0];
  EXPECT_EQ(fieldnames(K), (std::vector<std::string>{"ychns", "str", "dfm", "type", "cove", "Eth"}));
  expectmatrix(fieldof(K, "ychns"), 1, 2, {1, 2});
  // The modelled channels come first at delay 0, then the shared regressors (1, 1) and (0, 1),
  // each listed once although both factors use them.
  expectmatrix(fieldof(K, "str"), 2, 4, {1, 2, 1, 0, 0, 0, 1, 1});
  // Each row is one equation, with -1 at its own channel. Channel 1 has 0.5 at (2, 0), so that
  // coefficient lands in the second column; channel 2 does not use channel 1 at delay 0 and has 0
  // there.
  expectmatrix(fieldof(K, "Eth"), 2, 4, {-1, 0.5, 0.2, 0.3, 0, -1, 0.7, 0.1});
  expectmatrix(fieldof(K, "cove"), 2, 2, {2, 0, 0, 3});
  EXPECT_EQ(mxGetScalar(fieldof(K, "type")), 19.0);
  // The flag is 1 because each factor depends without delay only on channels of later factors.
  EXPECT_EQ(mxGetScalar(o[1]), 1.0);
  EXPECT_EQ(dyadhost::serialise(X.get()), snap);

  Array Y = factors(true);
  Outcome r = run("shapemembernormal", 2, {Y.get()});
  EXPECT_CLEAN(r);
  // With channel 2 first, the equation of channel 1 refers back to an earlier row: its 0.5 falls
  // below the diagonal of the leading block, so the flag is 0.
  EXPECT_EQ(mxGetScalar(r[1]), 0.0);
  expectmatrix(fieldof(r[0], "Eth"), 2, 4, {-1, 0, 0.7, 0.1, 0.5, -1, 0.2, 0.3});
}

TEST(Shapemembernormal, UnmodelledDelayZeroListedFirstAndPredictorType) {
  Array X = cellrow({});
  {
    std::vector<Array> v;
    v.push_back(pointfactor(1, mat(2, 2, {3, 4, 1, 0}), mat(1, 2, {0.25, -0.5}), 1, 102));
    X = cellrow(std::move(v));
  }
  Outcome o = run("shapemembernormal", 1, {X.get()});
  EXPECT_CLEAN(o);
  // Regressor (4, 0) is not modelled but has no delay, so it moves ahead of (3, 1). Its
  // coefficient -0.5 moves with it, and the row becomes (-1, -0.5, 0.25).
  expectmatrix(fieldof(o[0], "str"), 2, 3, {1, 4, 3, 0, 0, 1});
  expectmatrix(fieldof(o[0], "Eth"), 1, 3, {-1, -0.5, 0.25});
  // Factor type 102 yields 119 where type 2 yields 19, so the offset of 100 is carried over.
  EXPECT_EQ(mxGetScalar(fieldof(o[0], "type")), 119.0);
}

TEST(Shapemembernormal, Refusals) {
  // Makes a cell with a single factor of channel 1, whose n coefficients are all 0.1; n should
  // equal the columns of s unless a size mismatch is wanted.
  auto one = [](Array s, std::size_t n, double type) {
    std::vector<double> z(n, 0.1);
    Array eth(mxCreateDoubleMatrix(1, n, mxREAL));
    for (std::size_t i = 0; i < n; ++i) mxGetPr(eth.get())[i] = z[i];
    std::vector<Array> v;
    v.push_back(pointfactor(1, std::move(s), std::move(eth), 1, type));
    return cellrow(std::move(v));
  };
  // Each input breaks one rule: a type other than 2 or 102, a constant with delay 2, a delay at
  // the limit of 1000, and a negative delay.
  Array stats = one(mat(2, 1, {2, 1}), 1, 1);
  Array konst = one(mat(2, 1, {0, 2}), 1, 2);
  Array delay = one(mat(2, 1, {2, 1000}), 1, 2);
  Array negdelay = one(mat(2, 1, {2, -1}), 1, 2);
  Array badeth = cellrow({});
  {
    std::vector<Array> v;
    // Two regressors but a single coefficient.
    v.push_back(pointfactor(1, mat(2, 2, {2, 3, 1, 1}), mat(1, 1, {0.5}), 1));
    badeth = cellrow(std::move(v));
  }
  Array emptycell(mxCreateCellMatrix(1, 0)), num = scalar(1);
  struct Case {
    std::vector<const mxArray*> in;
    const char* msg;
  } cases[] = {
      {{}, "one input required"},
      {{stats.get()}, "point-form factors (type 2 or 102) expected in shapemembernormal"},
      {{konst.get()}, "constant regressor other than (0, 1) in shapemembernormal"},
      {{delay.get()}, "delays of 1000 or more are not supported in shapemembernormal"},
      {{negdelay.get()}, "invalid factor structure in shapemembernormal"},
      {{badeth.get()}, "Eth incompatible with the structure in shapemembernormal"},
      {{emptycell.get()}, "1st argument does not contain structures"},
      {{num.get()}, "1st argument is not a cell vector"},
  };
  for (const Case& c : cases) {
    Outcome o = run("shapemembernormal", 1, c.in);
    EXPECT_FAILS_WITH(o, c.msg);
  }
}

namespace {

// A two-channel point-form component: channels 1, 2 on (1,1), (0,1).
Array component(double type = 14) {
  std::vector<Array> v;
  v.push_back(mat(1, 2, {1, 2}));
  v.push_back(mat(2, 2, {1, 0, 1, 1}));
  v.push_back(scalar(7));
  v.push_back(scalar(type));
  v.push_back(mat(2, 2, {2, 0, 0.5, 3}));  // L(2,1) = 0.5, d = (2, 3)
  v.push_back(mat(2, 2, {0.4, 0.1, -0.3, 0.2}));
  v.push_back(mat(2, 2, {5, 0, 0, 5}));
  return record({"ychns", "str", "dfm", "type", "cove", "Eth", "Cth"}, std::move(v));
}

}  // namespace

TEST(Shapetonormal, DecorrelatesAndGoesBack) {
  Array C = component();
  std::string snap = dyadhost::serialise(C.get());
  Outcome k = run("shapetonormal", 1, {C.get()});
  EXPECT_CLEAN(k);
  // Li = inverse of L' = [1 -0.5; 0 1].
  expectmatrix(fieldof(k[0], "Eth"), 2, 4,
               {-1, 0.5, 0.4 + 0.15, 0.1 - 0.1, 0, -1, -0.3, 0.2}, 1e-15);
  // The leading block of Eth is minus Li, hence 0.5 at (2, 0). The rest is Li times the old Eth:
  // 0.4 - 0.5 * (-0.3) = 0.55 and 0.1 - 0.5 * 0.2 = 0. The last channel's row stays as it was.
  expectmatrix(fieldof(k[0], "str"), 2, 4, {1, 2, 1, 0, 0, 0, 1, 1});
  // The correlation has moved into the equations, so only d = (2, 3) remains on the diagonal.
  expectmatrix(fieldof(k[0], "cove"), 2, 2, {2, 0, 0, 3});
  EXPECT_EQ(mxGetScalar(fieldof(k[0], "dfm")), 7.0);
  EXPECT_EQ(mxGetScalar(fieldof(k[0], "type")), 19.0);
  EXPECT_EQ(dyadhost::serialise(C.get()), snap);

  Outcome b = run("shapefromnormal", 1, {k[0]});
  EXPECT_CLEAN(b);
  expectmatrix(fieldof(b[0], "Eth"), 2, 2, {0.4, 0.1, -0.3, 0.2}, 1e-15);
  expectmatrix(fieldof(b[0], "cove"), 2, 2, {2, 0, 0.5, 3}, 1e-15);
  // Cth does not survive the round trip: the component had 5 on its diagonal and comes back with
  // 1e6.
  expectmatrix(fieldof(b[0], "Cth"), 2, 2, {1e6, 0, 0, 1e6});
  expectmatrix(fieldof(b[0], "str"), 2, 2, {1, 0, 1, 1});
  EXPECT_EQ(mxGetScalar(fieldof(b[0], "type")), 14.0);

  // The offset of 100 in the type must survive both directions: 114 to 119 and back to 114.
  Array P = component(114);
  Outcome kp = run("shapetonormal", 1, {P.get()});
  EXPECT_CLEAN(kp);
  EXPECT_EQ(mxGetScalar(fieldof(kp[0], "type")), 119.0);
  Outcome bp = run("shapefromnormal", 1, {kp[0]});
  EXPECT_EQ(mxGetScalar(fieldof(bp[0], "type")), 114.0);
}

TEST(Shapetonormal, MalformedInputsAreRefused) {
  Array num = scalar(1);
  Array C = component();
  // Field 4 is cove, 3 x 3 here for two channels; field 5 below is Eth, five columns wide for two
  // regressors.
  replacefield(C.get(), 4, mxCreateDoubleMatrix(3, 3, mxREAL));
  Array D = component();
  replacefield(D.get(), 5, mxCreateDoubleMatrix(2, 5, mxREAL));
  struct Case {
    const mxArray* in;
    const char* msg;
  } cases[] = {
      {num.get(), "matrix ARX component in point form expected"},
      {C.get(), "noise covariance incompatible with the number of channels"},
      {D.get(), "incompatible dimensions of Eth and str"},
  };
  for (const Case& c : cases) {
    Outcome o = run("shapetonormal", 1, {c.in});
    EXPECT_FAILS_WITH(o, c.msg);
  }
  // A call without arguments gets the same message as one with a wrong argument.
  Outcome none = run("shapetonormal", 0, {});
  EXPECT_FAILS_WITH(none, "matrix ARX component in point form expected");
}

TEST(Shapereduce, OrderingAndErrors) {
  Array C = component();
  Outcome k = run("shapetonormal", 1, {C.get()});
  // The cases below read k[0], so a failed conversion has to stop the test here.
  ASSERT_TRUE(k.r.ok);
  const mxArray* K = k[0];
  std::string snap = dyadhost::serialise(K);
  // The form is triangular: selecting its last channel gives it back.
  Array last = scalar(2);
  Outcome same = run("shapereduce", 1, {K, last.get()});
  EXPECT_CLEAN(same);
  expectmatrix(fieldof(same[0], "Eth"), 2, 4, {-1, 0.5, 0.55, 0, 0, -1, -0.3, 0.2}, 1e-14);
  expectmatrix(fieldof(same[0], "cove"), 2, 2, {2, 0, 0, 3}, 1e-14);
  EXPECT_EQ(dyadhost::serialise(K), snap);
  // Naming every channel orders them as sel does.
  Array both = mat(1, 2, {2, 1});
  Outcome swapped = run("shapereduce", 0, {K, both.get()});
  EXPECT_CLEAN(swapped);
  expectmatrix(fieldof(swapped[0], "ychns"), 1, 2, {2, 1});
  expectmatrix(fieldof(swapped[0], "str"), 2, 4, {2, 1, 1, 0, 0, 0, 1, 1});
  // Channel 2 now leads, so the equation of channel 1 in the second row must not contain it:
  // exactly 0. The numeric coefficients are not checked, only this triangular pattern.
  EXPECT_EQ(at(fieldof(swapped[0], "Eth"), 1, 0), 0.0);
  EXPECT_EQ(at(fieldof(swapped[0], "Eth"), 0, 0), -1.0);

  Array seven = scalar(7), cellarg(mxCreateCellMatrix(1, 1));
  // The copy is changed instead of K, because K is still the good input of other cases. In both
  // records field 4 is cove and field 5 is Eth.
  Array badcove(dyad::deepcopy(K).release());
  replacefield(badcove.get(), 4, mxCreateDoubleMatrix(3, 3, mxREAL));
  // One column of Eth cannot cover the structure. C may be altered now, since K has already been
  // made from it.
  replacefield(C.get(), 5, mxCreateDoubleMatrix(2, 1, mxREAL));
  struct Case {
    int nlhs;
    std::vector<const mxArray*> in;
    const char* msg;
  } cases[] = {
      {2, {K, last.get()}, "one output argument required in shapereduce"},
      {1, {K}, "two input arguments needed in shapereduce"},
      {1, {K, seven.get()}, "selected channel is not modelled by the canonical form"},
      {1, {K, cellarg.get()}, "selected channels must be a real matrix"},
      {1, {badcove.get(), last.get()}, "noise covariance incompatible with the number of channels"},
      {1, {C.get(), last.get()}, "invalid equations of the canonical form"},
  };
  for (const Case& c : cases) {
    Outcome o = run("shapereduce", c.nlhs, c.in);
    EXPECT_FAILS_WITH(o, c.msg);
  }
}
