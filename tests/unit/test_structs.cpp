// Structure and cell helpers, called directly, and the command shapematch.
#include <cmath>
#include <limits>

#include "alldyad.h"
#include "libsupport.h"

using namespace dt;

namespace {

// Builds a factor record by hand, without the checks of the creating command. The fields are set
// by number, so the order of names must agree with the FAC_ constants that the tests pass to the
// library.
Array factor(double ychn, Array s, double type) {
  const char* names[] = {"ychn", "str", "dfm", "type", "LD"};
  Array f(mxCreateStructMatrix(1, 1, 5, names));
  mxSetFieldByNumber(f.get(), 0, 0, mxCreateDoubleScalar(ychn));
  // The structure takes over the array without copying it, so the Array has to let go of it or it
  // would be freed twice.
  mxSetFieldByNumber(f.get(), 0, 1, s.release());
  mxSetFieldByNumber(f.get(), 0, 2, mxCreateDoubleScalar(1));
  mxSetFieldByNumber(f.get(), 0, 3, mxCreateDoubleScalar(type));
  mxSetFieldByNumber(f.get(), 0, 4, mxCreateDoubleMatrix(1, 1, mxREAL));
  return f;
}

template <class... A>
Array cellof(A... items) {
  // A braced list is evaluated from left to right, so the cells keep the order of the arguments.
  // At least one item is needed, as an array of length zero is not allowed.
  mxArray* raw[] = {items.release()...};
  Array c(mxCreateCellMatrix(1, sizeof...(A)));
  for (std::size_t i = 0; i < sizeof...(A); ++i) mxSetCell(c.get(), i, raw[i]);
  return c;
}

// Copies the numbers in storage order, which is by column: a 2 x 2 matrix with rows (1, 2) and (3,
// 4) gives 1, 3, 2, 4.
std::vector<double> values(const mxArray* a) {
  return std::vector<double>(mxGetPr(a), mxGetPr(a) + mxGetNumberOfElements(a));
}

}  // namespace

TEST(Structs, CellfieldNumericRowAndCellRow) {
  Array c = cellof(factor(1, mat(2, 1, {1, 1}), 1), factor(2, mat(2, 2, {1, 2, 0, 1}), 2));
  std::string snap = dyadhost::serialise(c.get());
  // The type is a number in both factors (1 and 2), so the result is a plain 1 x 2 row; the
  // structures further down are matrices and come back as a cell row.
  dyad::ArrayPtr types = dyad::cellfield(c.get(), dyad::FAC_TYPE);
  ASSERT_TRUE(mxIsDouble(types.get()));
  EXPECT_EQ(mxGetM(types.get()), 1u);
  EXPECT_EQ(values(types.get()), (std::vector<double>{1, 2}));
  dyad::ArrayPtr strs = dyad::cellfield(c.get(), dyad::FAC_STR);
  ASSERT_TRUE(mxIsCell(strs.get()));
  ASSERT_EQ(mxGetN(strs.get()), 2u);
  const mxArray* s1 = mxGetCell(c.get(), 1);
  EXPECT_EQ(dyadhost::serialise(mxGetCell(strs.get(), 1)),
            dyadhost::serialise(mxGetFieldByNumber(s1, 0, 1)));
  EXPECT_NE(mxGetCell(strs.get(), 1), mxGetFieldByNumber(s1, 0, 1));  // a copy
  EXPECT_EQ(dyadhost::serialise(c.get()), snap);
}

TEST(Structs, CellfieldErrors) {
  Array m = mat(1, 1, {1});
  Array none(mxCreateCellMatrix(1, 0));
  Array nums = cellof(mat(1, 1, {1}));
  // The first element is a structure and the second is not, so looking at the first element alone
  // would not be enough to refuse this.
  Array mixed = cellof(factor(1, empty(), 1), mat(1, 1, {2}));
  EXPECT_EQ(errorof([&] { dyad::cellfield(m.get(), dyad::FAC_YCHN); }), "1st argument is not a cell vector");
  EXPECT_EQ(errorof([&] { dyad::cellfield(none.get(), dyad::FAC_YCHN); }),
            "1st argument does not contain structures");
  EXPECT_EQ(errorof([&] { dyad::cellfield(nums.get(), dyad::FAC_YCHN); }),
            "1st argument does not contain structures");
  EXPECT_EQ(errorof([&] { dyad::cellfield(mixed.get(), dyad::FAC_YCHN); }),
            "1st argument does not contain structures");
  // A numeric row needs a number in every element's field.
  Array textype = factor(2, empty(), 1);
  // Setting a field does not free what it held before, so the old number is destroyed first.
  mxDestroyArray(mxGetFieldByNumber(textype.get(), 0, 3));
  mxSetFieldByNumber(textype.get(), 0, 3, mxCreateString("x"));
  Array partly = cellof(factor(1, empty(), 1), std::move(textype));
  EXPECT_EQ(errorof([&] { dyad::cellfield(partly.get(), dyad::FAC_TYPE); }),
            "cellfield: the field is not a number in every element");
}

TEST(Structs, Sortuniq) {
  double nan = std::numeric_limits<double>::quiet_NaN();
  // The cases cover order and repeats (3, 1, 3, 2 gives 1, 2, 3), a NaN that is dropped, and the
  // values 1e100 and -1e100, which are left out of the result while -2.5 and 7 stay.
  struct Case {
    std::vector<double> in, out;
  } cases[] = {
      {{3, 1, 3, 2}, {1, 2, 3}},
      {{nan, 5}, {5}},
      {{-2.5, 1e100, -1e100, 7, -2.5}, {-2.5, 7}},
      {{4}, {4}},
  };
  for (const Case& c : cases) {
    // The matrix is made with the right size and no values, then filled, because the numbers come
    // from a vector and not from a literal list.
    Array a = mat(1, c.in.size(), {});
    std::copy(c.in.begin(), c.in.end(), mxGetPr(a.get()));
    dyad::ArrayPtr r = dyad::sortuniq(a.get());
    EXPECT_EQ(mxGetM(r.get()), 1u);
    EXPECT_EQ(values(r.get()), c.out);
  }
  // Two kinds of nothing are kept apart: an empty input gives 0 x 0, while an input whose values
  // are all dropped gives 1 x 0.
  Array e = empty();
  dyad::ArrayPtr r = dyad::sortuniq(e.get());
  EXPECT_EQ(mxGetM(r.get()), 0u);
  EXPECT_EQ(mxGetN(r.get()), 0u);
  Array allnan = mat(1, 1, {nan});
  r = dyad::sortuniq(allnan.get());
  EXPECT_EQ(mxGetM(r.get()), 1u);
  EXPECT_EQ(mxGetN(r.get()), 0u);
}

TEST(Structs, FindvalAndFindvalrow) {
  Array a = mat(1, 3, {1, 7, 7});
  // Positions count from 1 and the first match wins, so 7 is found at 2 and not at 3; 0 means not
  // found.
  EXPECT_EQ(dyad::findval(a.get(), 7), 2u);
  EXPECT_EQ(dyad::findval(a.get(), 4), 0u);
  // A 2 x 2 matrix: findval scans all four, findvalrow only the first two
  // elements (column-major), which here are the first column.
  Array m = mat(2, 2, {1, 3, 2, 4});
  EXPECT_EQ(dyad::findval(m.get(), 3), 3u);
  EXPECT_EQ(dyad::findvalrow(m.get(), 2), 2u);
  EXPECT_EQ(dyad::findvalrow(m.get(), 3), 0u);
  EXPECT_EQ(dyad::findvalrow(a.get(), 7), 2u);
}

TEST(Structs, Copyfield) {
  Array s = factor(1, mat(1, 4, {0, 0, 0, 0}), 1);
  Array v = mat(2, 2, {1, 2, 3, 4});
  // Four numbers go into a field of four. The count has to agree, not the shape: the field stays 1
  // x 4 and takes the numbers in storage order.
  dyad::copyfield(s.get(), dyad::FAC_STR, v.get());
  const mxArray* f = mxGetFieldByNumber(s.get(), 0, 1);
  EXPECT_EQ(mxGetM(f), 1u);
  EXPECT_EQ(values(f), (std::vector<double>{1, 3, 2, 4}));
  Array one = scalar(9);
  dyad::copyfield(s.get(), dyad::FAC_YCHN, one.get());
  EXPECT_EQ(mxGetScalar(mxGetFieldByNumber(s.get(), 0, 0)), 9.0);
  Array e = empty();
  // An empty value is neither an error nor a change; the field still holds the numbers of the copy
  // before.
  dyad::copyfield(s.get(), dyad::FAC_STR, e.get());
  EXPECT_EQ(values(mxGetFieldByNumber(s.get(), 0, 1)), (std::vector<double>{1, 3, 2, 4}));

  Array notstruct = scalar(1), text = str("x"), three = mat(1, 3, {1, 2, 3});
  Array withtext = factor(1, str("ab"), 1);
  EXPECT_EQ(errorof([&] { dyad::copyfield(notstruct.get(), dyad::FAC_YCHN, one.get()); }),
            "copyfield: target is not structure");
  EXPECT_EQ(errorof([&] { dyad::copyfield(withtext.get(), dyad::FAC_STR, one.get()); }),
            "copyfield: source is not double");
  // Neither the position nor the name exists in the record, and the message is the same as for a
  // field that holds text.
  EXPECT_EQ(errorof([&] { dyad::copyfield(s.get(), dyad::Field{7, "nosuch"}, one.get()); }),
            "copyfield: source is not double");
  EXPECT_EQ(errorof([&] { dyad::copyfield(s.get(), dyad::FAC_STR, text.get()); }),
            "copyfield: target is not double");
  // Three numbers for a field of four are refused; nothing is cut or padded.
  EXPECT_EQ(errorof([&] { dyad::copyfield(s.get(), dyad::FAC_STR, three.get()); }),
            "copyfield: source and target different");
}

TEST(Structs, MkstructGetfieldpathPutfield) {
  const char* names[] = {"a", "b"};
  dyad::ArrayPtr vals[] = {dyad::newscalar(1), dyad::newscalar(2)};
  dyad::ArrayPtr inner = dyad::mkstruct(2, names, vals);
  const char* outer_names[] = {"x", "inner"};
  // mkstruct takes the arrays over from the list, so inner is moved in and must not be used
  // afterwards.
  dyad::ArrayPtr ovals[] = {dyad::newscalar(0), std::move(inner)};
  dyad::ArrayPtr s = dyad::mkstruct(2, outer_names, ovals);
  EXPECT_EQ(fieldnames(s.get()), (std::vector<std::string>{"x", "inner"}));
  // Each step gives a position and a name: field 1 of s is inner, and field 1 of inner is b, which
  // holds 2.
  const mxArray* b = dyad::getfieldpath(s.get(), {dyad::Field{1, "inner"}, dyad::Field{1, "b"}});
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(mxGetScalar(b), 2.0);
  // The field x is a number and has no fields, so the path ends in null and not in an error.
  EXPECT_EQ(dyad::getfieldpath(s.get(), {dyad::Field{0, "x"}, dyad::Field{1, "b"}}), nullptr);

  dyad::putfield(s.get(), dyad::Field{0, "x"}, dyad::newscalar(5));
  EXPECT_EQ(mxGetScalar(mxGetFieldByNumber(s.get(), 0, 0)), 5.0);
  EXPECT_EQ(fieldnames(s.get()), (std::vector<std::string>{"x", "inner"}));
  // No field has this name yet, so it is appended and gets the next number, 2; the earlier fields
  // keep their places.
  dyad::putfield(s.get(), dyad::Field{2, "added"}, dyad::newscalar(6));
  EXPECT_EQ(fieldnames(s.get()), (std::vector<std::string>{"x", "inner", "added"}));
  EXPECT_EQ(mxGetScalar(mxGetFieldByNumber(s.get(), 0, 2)), 6.0);
  Array m = scalar(1);
  dyad::putfield(m.get(), dyad::Field{0, "a"}, dyad::newscalar(1));  // not a structure: no change
  EXPECT_EQ(mxGetScalar(m.get()), 1.0);
}

TEST(Shapematch, Cases) {
  const char* na[] = {"p", "q"};
  const char* nb[] = {"r", "s"};
  Array sa(mxCreateStructMatrix(1, 1, 2, na)), sb(mxCreateStructMatrix(1, 1, 2, nb));
  // Names and kinds differ between sa and sb but sizes agree field by field: 2 x 3 in both, then
  // the text "ab" against a 1 x 2 matrix. That counts as a match.
  mxSetFieldByNumber(sa.get(), 0, 0, mxCreateDoubleMatrix(2, 3, mxREAL));
  mxSetFieldByNumber(sa.get(), 0, 1, mxCreateString("ab"));
  mxSetFieldByNumber(sb.get(), 0, 0, mxCreateDoubleMatrix(2, 3, mxREAL));
  mxSetFieldByNumber(sb.get(), 0, 1, mxCreateDoubleMatrix(1, 2, mxREAL));
  Array sc(mxCreateStructMatrix(1, 1, 2, nb));
  // Same number of elements as in sb but turned to 3 x 2, so a comparison by count alone would
  // wrongly accept it.
  mxSetFieldByNumber(sc.get(), 0, 0, mxCreateDoubleMatrix(3, 2, mxREAL));
  mxSetFieldByNumber(sc.get(), 0, 1, mxCreateDoubleMatrix(1, 2, mxREAL));
  Array sd(mxCreateStructMatrix(1, 1, 1, nb));
  mxSetFieldByNumber(sd.get(), 0, 0, mxCreateDoubleMatrix(2, 3, mxREAL));
  Array hole(mxCreateStructMatrix(1, 1, 2, nb));  // fields that hold no array
  Array m23(mxCreateDoubleMatrix(2, 3, mxREAL)), c23(mxCreateCellMatrix(2, 3));
  Array m32(mxCreateDoubleMatrix(3, 2, mxREAL));
  // Against ca, cb differs in its second cell (1 x 2 against 2 x 1), cc only in its numbers, and
  // cd in its length; of these only cc matches.
  Array ca = cellof(scalar(1), mat(1, 2, {1, 2})), cb = cellof(scalar(2), mat(2, 1, {3, 4}));
  Array cc = cellof(scalar(5), mat(1, 2, {0, 0})), cd = cellof(scalar(5));
  struct Case {
    const mxArray *a, *b;
    double same;
  } cases[] = {
      {sa.get(), sb.get(), 1},   {sa.get(), sc.get(), 0}, {sa.get(), sd.get(), 0},
      {m23.get(), c23.get(), 1}, {m23.get(), m32.get(), 0}, {ca.get(), cb.get(), 0},
      {ca.get(), cc.get(), 1},   {ca.get(), cd.get(), 0}, {ca.get(), m23.get(), 0},
      {sa.get(), m23.get(), 0},  {hole.get(), hole.get(), 0},
  };
  for (const Case& c : cases) {
    Outcome o = run("shapematch", 1, {c.a, c.b});
    EXPECT_CLEAN(o);
    EXPECT_EQ(mxGetScalar(o[0]), c.same);
  }
  Outcome one = run("shapematch", 1, {m23.get()});
  EXPECT_FAILS_WITH(one, "two input arguments required in shapematch");
  // A third argument is ignored, and the result is there even though no output was asked for.
  Outcome none = run("shapematch", 0, {m23.get(), m23.get(), c23.get()});
  EXPECT_CLEAN(none);
  EXPECT_EQ(mxGetScalar(none[0]), 1.0);
}
