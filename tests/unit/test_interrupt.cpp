// A pending interrupt ends long loops with the message "interrupted",
// leaving nothing behind; with none pending the same calls complete.
#include <gtest/gtest.h>

#include <vector>

#include "support.h"

namespace {

using dt::Array;

// Clearing the interrupt in TearDown covers failing tests too; one left pending could end a long
// loop in a later test.
struct Interrupt : ::testing::Test {
  void TearDown() override { dyadhost::setinterrupt(-1); }
};

// A search over 12 candidate regressors with a long restart budget.
dt::Outcome longsearch() {
  // One modelled quantity plus the 12 candidate regressors.
  const std::size_t n = 13;
  Array L(mxCreateDoubleMatrix(n, n, mxREAL)), L0(mxCreateDoubleMatrix(n, n, mxREAL));
  Array d(mxCreateDoubleMatrix(n, 1, mxREAL)), d0(mxCreateDoubleMatrix(n, 1, mxREAL));
  for (std::size_t i = 0; i < n; ++i) {
    mxGetPr(L.get())[i + i * n] = 1;
    mxGetPr(L0.get())[i + i * n] = 1;
    // Fills L below its unit diagonal with values from -0.2 to 0.2: i = 1, j = 0 gives 0.1 * 1 -
    // 0.2 = -0.1. L0 keeps zeros there.
    for (std::size_t j = 0; j < i; ++j) mxGetPr(L.get())[i + j * n] = 0.1 * static_cast<double>((i + 2 * j) % 5) - 0.2;
    mxGetPr(d.get())[i] = 1 + static_cast<double>(i % 3);
    mxGetPr(d0.get())[i] = 1e-3;
  }
  Array nu = dt::scalar(50), nu0 = dt::scalar(3), belief = dt::empty(), nbest = dt::scalar(1);
  // Huge limits, so that the interrupt ends the search and not its own budget.
  Array maxiter = dt::scalar(1e6), ratio = dt::scalar(1e6), shift = dt::scalar(1e6);
  return dt::run("termselect", 1, {L.get(), d.get(), nu.get(), L0.get(), d0.get(), nu0.get(),
                                   belief.get(), nbest.get(), maxiter.get(), ratio.get(), shift.get()});
}

TEST_F(Interrupt, EndsTheStructureSearch) {
  // Must be set before the search starts, as the call returns only when it has ended.
  dyadhost::setinterrupt(3);
  dt::Outcome o = longsearch();
  EXPECT_FALSE(o.r.ok);
  EXPECT_EQ(o.r.message, "interrupted");
  EXPECT_EQ(o.r.id, "dyad:termselect");
  EXPECT_EQ(o.r.leakedArrays, 0);
  EXPECT_EQ(o.r.leakedBlocks, 0);
}

TEST_F(Interrupt, NothingPendingNothingEnds) {
  dyadhost::setinterrupt(-1);
  // A small problem with one regressor, using only the six required arguments.
  Array L = dt::mat(2, 2, {1, 0, 0.5, 1}), d = dt::mat(2, 1, {2, 1}), nu = dt::scalar(10);
  Array L0 = dt::mat(2, 2, {1, 0, 0, 1}), d0 = dt::mat(2, 1, {1e-3, 1e-3}), nu0 = dt::scalar(1);
  dt::Outcome o = dt::run("termselect", 1, {L.get(), d.get(), nu.get(), L0.get(), d0.get(), nu0.get()});
  EXPECT_TRUE(o.r.ok) << o.r.message;
}

// The ordered set difference over arrays long enough for several polls in
// the sort of b and in the scan of a.
TEST_F(Interrupt, EndsTheSetDifference) {
  const std::size_t n = 200000;
  Array a(mxCreateDoubleMatrix(1, n, mxREAL)), b(mxCreateDoubleMatrix(1, n, mxREAL));
  for (std::size_t i = 0; i < n; ++i) {
    mxGetPr(a.get())[i] = static_cast<double>((i * 7919) % n);
    mxGetPr(b.get())[i] = static_cast<double>((i * 104729) % (2 * n));
  }
  for (long after : {1L, 200L, 1000L}) {
    dyadhost::setinterrupt(after);
    dt::Outcome o = dt::run("shapedelta", 1, {a.get(), b.get()});
    EXPECT_FALSE(o.r.ok) << after;
    EXPECT_EQ(o.r.message, "interrupted");
    EXPECT_EQ(o.r.id, "dyad:shapedelta");
    EXPECT_EQ(o.r.leakedArrays, 0);
    EXPECT_EQ(o.r.leakedBlocks, 0);
  }
  dyadhost::setinterrupt(-1);
  dt::Outcome o = dt::run("shapedelta", 1, {a.get(), b.get()});
  ASSERT_TRUE(o.r.ok) << o.r.message;
  // Against a direct look-up table of the values of b.
  std::vector<bool> inb(2 * n, false);
  for (std::size_t i = 0; i < n; ++i) inb[static_cast<std::size_t>(mxGetPr(b.get())[i])] = true;
  std::vector<double> want;
  for (std::size_t i = 0; i < n; ++i)
    if (!inb[static_cast<std::size_t>(mxGetPr(a.get())[i])]) want.push_back(mxGetPr(a.get())[i]);
  ASSERT_EQ(mxGetNumberOfElements(o[0]), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) ASSERT_EQ(mxGetPr(o[0])[i], want[i]) << i;
}

}  // namespace
