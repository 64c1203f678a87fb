// Mixture construction through the own host: clean results, inputs left
// alone, every refusal by its exact message and without leaks.
#include "alldyad.h"
#include "libsupport.h"

using namespace dt;

namespace {

// The returned Array owns a deep copy of the output, so it stays valid after the outcome o is
// destroyed at the end of the function.
Array pointfac(double ychn, Array s) {
  Array y = scalar(ychn);
  Outcome o = run("termcreatepoint", 1, {y.get(), s.get()});
  EXPECT_CLEAN(o);
  return Array(dyad::deepcopy(o[0]).release());
}

// Each cell takes ownership of its own deep copy. The caller keeps its items, and the same item
// may be listed twice, as f1 is below.
Array cellrow(std::vector<const mxArray*> items) {
  Array c(mxCreateCellMatrix(1, items.size()));
  for (std::size_t i = 0; i < items.size(); ++i)
    mxSetCell(c.get(), i, dyad::deepcopy(items[i]).release());
  return c;
}

// Returns a copy of s with field k, counted from 0, replaced by v. mxSetFieldByNumber does not
// free the old value, so it is destroyed first. The copy takes ownership of v, which the caller
// must not free.
Array withfield(const mxArray* s, int k, mxArray* v) {
  Array c(dyad::deepcopy(s).release());
  mxDestroyArray(mxGetFieldByNumber(c.get(), 0, k));
  mxSetFieldByNumber(c.get(), 0, k, v);
  return c;
}

// Elements come in column-major order: a 2 x 2 matrix is read down column 1, then down column 2.
std::vector<double> values(const mxArray* a) {
  return std::vector<double>(mxGetPr(a), mxGetPr(a) + mxGetNumberOfElements(a));
}

// Both arguments are taken by value and released into the structure, which then owns them. A
// caller with a named Array has to move it in.
Array component(Array ychns, Array s) {
  const char* names[] = {"ychns", "str", "dfm", "type"};
  Array c(mxCreateStructMatrix(1, 1, 4, names));
  mxSetFieldByNumber(c.get(), 0, 0, ychns.release());
  mxSetFieldByNumber(c.get(), 0, 1, s.release());
  mxSetFieldByNumber(c.get(), 0, 2, mxCreateDoubleScalar(1));
  mxSetFieldByNumber(c.get(), 0, 3, mxCreateDoubleScalar(14));
  return c;
}

}  // namespace

TEST(Blendbuild, FactorFormCleanAndInputsUnchanged) {
  // mat lists its elements row by row, so the str of f1 has the columns (2,0) and (1,1): channel 2
  // undelayed, then channel 1 delayed by 1.
  Array f1 = fac(1, mat(2, 2, {2, 1, 0, 1})), f2 = fac(2, mat(2, 1, {1, 3}));
  Array facs = cellrow({f1.get(), f2.get(), f1.get()});
  // Read by rows, component 1 uses factors 1 and 2, component 2 uses factors 3 and 2. Factor 3 is
  // the second copy of f1.
  Array coms = mat(2, 2, {1, 2, 3, 2}), dfcs = mat(1, 2, {1, 2});
  std::string s1 = dyadhost::serialise(facs.get()), s2 = dyadhost::serialise(coms.get()),
              s3 = dyadhost::serialise(dfcs.get());
  Outcome o = run("blendbuild", 2, {facs.get(), coms.get(), dfcs.get()});
  EXPECT_CLEAN(o);
  EXPECT_EQ(mxGetScalar(o[1]), 3.0);
  const mxArray* st = mxGetFieldByNumber(o[0], 0, dyad::MIX_STATES.pos);
  EXPECT_EQ(mxGetNumberOfFields(st), 14);
  // Factor 1 (channel 1) uses the current value of channel 2: sortcoms puts
  // factor 2 first in both rows.
  EXPECT_EQ(values(mxGetFieldByNumber(st, 0, dyad::ST_SORTCOMS.pos)),
            (std::vector<double>{2, 2, 1, 3}));
  EXPECT_EQ(dyadhost::serialise(facs.get()), s1);
  EXPECT_EQ(dyadhost::serialise(coms.get()), s2);
  EXPECT_EQ(dyadhost::serialise(dfcs.get()), s3);
  // A call without outputs counts as one.
  Outcome none = run("blendbuild", 0, {facs.get(), coms.get(), dfcs.get()});
  EXPECT_CLEAN(none);
  EXPECT_EQ(dyadhost::serialise(none[0]), dyadhost::serialise(o[0]));
}

TEST(Blendbuild, PointAndComponentFormsClean) {
  // A lone factor is passed here without a cell around it, and both rows of coms name it as factor
  // 1.
  Array p = pointfac(1, mat(2, 1, {1, 1}));
  Array dfcs = mat(1, 2, {1, 3}), coms = mat(2, 1, {1, 1});
  Outcome o = run("blendbuild", 1, {p.get(), coms.get(), dfcs.get()});
  EXPECT_CLEAN(o);
  EXPECT_EQ(mxGetScalar(mxGetFieldByNumber(o[0], 0, dyad::MIX_TYPE.pos)), 22.0);
  const mxArray* st = mxGetFieldByNumber(o[0], 0, dyad::MIX_STATES.pos);
  // The counts 1 and 3 sum to 4, so the cumulated shares are 1/4 = 0.25 and 4/4 = 1.
  EXPECT_EQ(values(mxGetFieldByNumber(st, 0, dyad::ST_CUMPROB.pos)), (std::vector<double>{0.25, 1}));

  // The regressors are (3,1), (1,1) and (3,2). Channel 1 is modelled, so channel 3 is the one left
  // over, and it is listed once although it occurs twice.
  Array c = component(mat(1, 1, {1}), mat(2, 3, {3, 1, 3, 1, 1, 2}));
  Array one = scalar(2);
  std::string snap = dyadhost::serialise(c.get());
  Outcome oc = run("blendbuild", 1, {c.get(), one.get()});
  EXPECT_CLEAN(oc);
  EXPECT_EQ(mxGetScalar(mxGetFieldByNumber(oc[0], 0, dyad::MIXC_TYPE.pos)), 24.0);
  const mxArray* cst = mxGetFieldByNumber(oc[0], 0, dyad::MIXC_STATES.pos);
  EXPECT_EQ(values(mxGetFieldByNumber(cst, 0, dyad::CST_NOTMODELLED.pos)), (std::vector<double>{3}));
  EXPECT_EQ(dyadhost::serialise(c.get()), snap);
}

TEST(Blendbuild, Refusals) {
  Array f = fac(1, mat(2, 1, {1, 1})), g = fac(2, mat(2, 1, {1, 1}));
  Array facs = cellrow({f.get(), g.get()});
  // c12 gives component 1 the factor of channel 1 and component 2 that of channel 2, so the two
  // components model different channels.
  Array one = scalar(1), three = scalar(3), c11 = mat(1, 1, {1}), c12 = mat(2, 1, {1, 2});
  // col is a valid coms for two components but has the wrong shape for dfcs, and one case uses it
  // as both.
  Array col = mat(2, 1, {1, 1}), d11 = mat(1, 2, {1, 1}), wide = mat(1, 500, {});
  for (std::size_t i = 0; i < 500; ++i) mxGetPr(wide.get())[i] = 1;
  Array wrongtype = withfield(f.get(), 3, mxCreateDoubleScalar(3));
  Array badstr = withfield(f.get(), 1, mxCreateDoubleMatrix(1, 3, mxREAL));
  Array nums = cellrow({one.get()});
  Array comp = component(mat(1, 1, {1}), mat(2, 1, {2, 1}));
  Array negd = mat(1, 1, {-1});
  Array many = mat(2, 100, {});
  // Index 2 * k is row 1 of column k + 1, so the regressors name channels 2 to 101, which takes
  // the component past MAXCHN.
  for (std::size_t k = 0; k < 100; ++k) mxGetPr(many.get())[2 * k] = static_cast<double>(k + 2);
  Array wide_comp = component(mat(1, 1, {1}), std::move(many));
  // The pointers in the cases are borrowed, so the Arrays above must live until the loop ends.
  struct Case {
    int nlhs;
    std::vector<const mxArray*> in;
    const char* message;
  } cases[] = {
      {1, {facs.get()}, "two or three input arguments required in blendbuild"},
      {3, {facs.get(), c11.get(), one.get()}, "one or two output arguments required in blendbuild"},
      {1, {one.get(), c11.get(), one.get()}, "invalid array of factors"},
      {1, {facs.get(), three.get(), one.get()}, " 1 invalid components: coms(1,1) = 3 names no factor; coms holds factor indices 1 to 2 (Facs has 2)"},
      {1, {nums.get(), c11.get(), one.get()}, "1st argument does not contain structures"},
      {1, {facs.get(), c12.get(), d11.get()}, "1) components does not cover the same set of channels: component 2 (coms row 2) models channels [2], component 1 models [1]; every component needs one factor of each modelled channel"},
      {1, {facs.get(), col.get(), col.get()}, "invalid dfcs: dfcs is 2 x 1, expected 1 x 2 (one count per row of coms, one row per component)"},
      {1, {f.get(), wide.get(), one.get()}, "termorder(269): MAXCOM exceeded, see mexlib.\n"},
      {1, {wrongtype.get(), c11.get(), one.get()}, "factors of type 1, 2, 101 or 102 expected"},
      {1, {badstr.get(), c11.get(), one.get()}, "invalid str of a factor"},
      {1, {one.get(), one.get()}, "invalid array of components"},
      {1, {comp.get(), negd.get()}, "invalid dfcs: dfcs(1) = -1, expected a count of 0 or more"},
      {1, {nums.get(), one.get()}, "1st argument does not contain structures"},
      {1, {wide_comp.get(), one.get()}, "MAXCHN exceeded. See mexlib\n"},
  };
  for (const Case& c : cases) {
    // The snapshots are taken before the call, because a refused call must leave its inputs
    // unchanged too.
    std::vector<std::string> snaps;
    for (const mxArray* a : c.in) snaps.push_back(dyadhost::serialise(a));
    Outcome o = run("blendbuild", c.nlhs, c.in);
    EXPECT_FAILS_WITH(o, c.message);
    for (std::size_t i = 0; i < c.in.size(); ++i)
      EXPECT_EQ(dyadhost::serialise(c.in[i]), snaps[i]) << c.message;
  }
}

TEST(Blendbuild, SortcomsOfARecord) {
  // f1 models channel 1 from the current value of channel 2, so factor 2 has to come first. f2
  // uses channel 1 with delay 1, which puts no demand on the order.
  Array f1 = fac(1, mat(2, 1, {2, 0})), f2 = fac(2, mat(2, 1, {1, 1}));
  Array facs = cellrow({f1.get(), f2.get()});
  Array coms = mat(1, 2, {1, 2}), d = scalar(1);
  dyad::ArrayPtr mix = dyad::blendbuildfactors(facs.get(), coms.get(), d.get());
  dyad::ArrayPtr s = dyad::sortcoms(mix.get());
  EXPECT_EQ(values(s.get()), (std::vector<double>{2, 1}));
}
