// Factor ordering: sorttree on channel numbers and the command termorder.
#include "alldyad.h"
#include "libsupport.h"

using namespace dt;

namespace {

// Copies the elements in storage order and drops the shape, so a test that cares about rows and
// columns must check them separately.
std::vector<double> row(const mxArray* a) {
  return std::vector<double>(mxGetPr(a), mxGetPr(a) + mxGetNumberOfElements(a));
}

// The cell takes ownership of what mxSetCell is given, without copying it. Each item is therefore
// deep-copied and released into the cell, which lets one factor appear in several cells and avoids
// freeing it twice.
Array cellrow(std::vector<const mxArray*> items) {
  Array c(mxCreateCellMatrix(1, items.size()));
  for (std::size_t i = 0; i < items.size(); ++i)
    mxSetCell(c.get(), i, dyad::deepcopy(items[i]).release());
  return c;
}

}  // namespace

// Entry i of src and dst is one dependency: channel dst[i] uses channel src[i], so src[i] should
// come first. The result lists channel numbers, not positions. With the single pair 2 to 3,
// channel 3 goes last and the order is {2, 1, 3}.
TEST(Sorttree, PlacesResolvedChannelsFromTheEnd) {
  struct Case {
    std::vector<double> ych, src, dst, order;
  } cases[] = {
      {{1, 2, 3}, {2}, {3}, {2, 1, 3}},
      // chain: 1 uses 2, 2 uses 3
      {{1, 2, 3}, {2, 3}, {1, 2}, {3, 2, 1}},
      // a cycle places nothing in the passes: ych fills from the back
      {{1, 2}, {2, 1}, {1, 2}, {2, 1}},
      // channel 4 depends on two others; both placed before it
      {{4, 5, 6}, {5, 6}, {4, 4}, {6, 5, 4}},
  };
  for (const Case& c : cases) {
    // The table is const, so sorttree works on copies of the two dependency lists.
    std::vector<double> src = c.src, dst = c.dst, order(c.ych.size());
    dyad::sorttree(c.ych.data(), c.ych.size(), src.data(), dst.data(), src.size(), order.data());
    EXPECT_EQ(order, c.order);
  }
}

// The command returns positions in the cell, not channels. When f1on3 stands first and f3lag
// third, channel 1 needs channel 3 at delay 0, so position 3 must precede position 1 and the
// answer is {3, 2, 1}.
TEST(Termorder, DelayZeroDependencies) {
  Array f1 = fac(1, mat(2, 1, {1, 1})), f2 = fac(2, mat(2, 1, {1, 1}));
  Array f3 = fac(3, mat(2, 2, {2, 1, 0, 1}));  // (2, delay 0) and (1, delay 1)
  Array f3lag = fac(3, mat(2, 1, {2, 1}));
  Array f9 = fac(3, mat(2, 1, {9, 0}));  // channel 9 is not modelled here
  Array fc = fac(3, mat(2, 1, {0, 0}));  // constant: channel 0
  Array f1on3 = fac(1, mat(2, 1, {3, 0.7}));  // delay truncated to 0
  struct Case {
    std::vector<const mxArray*> facs;
    std::vector<double> positions;
  } cases[] = {
      {{f1.get(), f2.get(), f3.get()}, {2, 1, 3}},
      {{f1.get(), f2.get(), f3lag.get()}, {1, 2, 3}},
      {{f1.get(), f2.get(), f9.get()}, {1, 2, 3}},
      {{f1.get(), f2.get(), fc.get()}, {1, 2, 3}},
      {{f1on3.get(), f2.get(), f3lag.get()}, {3, 2, 1}},
      {{f1.get()}, {1}},
  };
  for (const Case& c : cases) {
    Array cell = cellrow(c.facs);
    // The serialised copy taken before the call is compared afterwards to show that the input cell
    // is left unchanged.
    std::string snap = dyadhost::serialise(cell.get());
    Outcome o = run("termorder", 1, {cell.get()});
    EXPECT_CLEAN(o);
    EXPECT_EQ(row(o[0]), c.positions);
    EXPECT_EQ(mxGetM(o[0]), 1u);
    EXPECT_EQ(dyadhost::serialise(cell.get()), snap);
  }
}

TEST(Termorder, Errors) {
  Array f1 = fac(1, mat(2, 1, {1, 1}));
  Array cell = cellrow({f1.get()});
  Array num = scalar(1);
  Array notfac = cellrow({num.get()});
  Array badstr = cellrow({f1.get()});
  // The pointer belongs to the cell's own copy, so f1 and the valid cell stay intact. Setting a
  // field does not free its old value, hence the destroy call first. The new str has three rows
  // where a structure has two.
  mxArray* f = mxGetCell(badstr.get(), 0);
  mxDestroyArray(mxGetFieldByNumber(f, 0, 1));
  mxSetFieldByNumber(f, 0, 1, mxCreateDoubleMatrix(3, 1, mxREAL));
  Array badychn = cellrow({f1.get()});
  // The same exchange is made on field 0, where a character array takes the place of the numeric
  // channel.
  f = mxGetCell(badychn.get(), 0);
  mxDestroyArray(mxGetFieldByNumber(f, 0, 0));
  mxSetFieldByNumber(f, 0, 0, mxCreateString("a"));
  EXPECT_FAILS_WITH(run("termorder", 1, {}), "one input argument required in termorder");
  EXPECT_FAILS_WITH(run("termorder", 1, {cell.get(), cell.get()}),
                    "one input argument required in termorder");
  EXPECT_FAILS_WITH(run("termorder", 0, {cell.get()}), "one output argument required in termorder");
  EXPECT_FAILS_WITH(run("termorder", 2, {cell.get()}), "one output argument required in termorder");
  EXPECT_FAILS_WITH(run("termorder", 1, {num.get()}), "1st argument is not a cell vector");
  EXPECT_FAILS_WITH(run("termorder", 1, {notfac.get()}), "1st argument does not contain structures");
  EXPECT_FAILS_WITH(run("termorder", 1, {badstr.get()}), "invalid str of a factor");
  EXPECT_FAILS_WITH(run("termorder", 1, {badychn.get()}), "invalid ychn of a factor");
}
