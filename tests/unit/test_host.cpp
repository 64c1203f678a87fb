// The own host and the entry wrapper: ownership, the leak account, globals,
// call-backs, the deep copy and errors.
#include "support.h"

using namespace dt;

TEST(Host, CountsArraysAndBlocksACommandLeaves) {
  Array mode = str("leakarray");
  Outcome o = run("hostprobe", 0, {mode.get()});
  // A leak does not make the command fail; it is only reported in the counts, which is why they
  // are checked separately.
  EXPECT_TRUE(o.r.ok);
  EXPECT_EQ(o.r.leakedArrays, 1);
  Array mode2 = str("leakblock");
  Outcome p = run("hostprobe", 0, {mode2.get()});
  EXPECT_EQ(p.r.leakedBlocks, 1);
}

TEST(Host, FailingCommandReleasesEverythingAndReturnsNothing) {
  Array mode = str("failafterwork");
  // Taken after mode is created, so mode belongs to the expected count.
  long before = dyadhost::livearrays();
  Outcome o = run("hostprobe", 1, {mode.get()});
  EXPECT_FAILS_WITH(o, "probe failed");
  EXPECT_EQ(o.r.id, "dyad:hostprobe");
  EXPECT_EQ(o[0], nullptr);
  EXPECT_EQ(dyadhost::livearrays(), before);
  // This count is absolute, so a block kept alive by an earlier test in the same process would
  // fail it too.
  EXPECT_EQ(dyadhost::liveblocks(), 0);
}

TEST(Host, DeepCopySharesNothingWithTheOriginal) {
  const char* names[] = {"a", "b"};
  Array s(mxCreateStructMatrix(1, 1, 2, names));
  mxSetFieldByNumber(s.get(), 0, 0, mxCreateDoubleScalar(3.0));
  mxArray* c = mxCreateCellMatrix(1, 2);
  mxSetCell(c, 0, mxCreateString("x"));
  mxSetCell(c, 1, mxCreateDoubleMatrix(2, 2, mxREAL));
  // From here s owns the cell and, through it, the string and the matrix; c must not be destroyed
  // separately.
  mxSetFieldByNumber(s.get(), 0, 1, c);
  std::string before = dyadhost::serialise(s.get());
  Array mode = str("copy");
  Outcome o = run("hostprobe", 1, {mode.get(), s.get()});
  EXPECT_CLEAN(o);
  EXPECT_EQ(dyadhost::serialise(o[0]), before);
  // Writes into the copy at two depths, a matrix inside the nested cell and a direct field. Any
  // storage shared with s would change its serialised form.
  mxGetPr(mxGetCell(mxGetFieldByNumber(o[0], 0, 1), 1))[0] = 5.0;
  mxGetPr(mxGetFieldByNumber(o[0], 0, 0))[0] = 9.0;
  EXPECT_EQ(dyadhost::serialise(s.get()), before);
}

TEST(Host, ExitHooksRunOnSuccessAndBeforeAnError) {
  dyadhost::clearglobals();
  Array mode = str("exithook");
  Outcome o = run("hostprobe", 0, {mode.get()});
  EXPECT_CLEAN(o);
  ASSERT_NE(dyadhost::getglobal("PROBE"), nullptr);
  EXPECT_EQ(mxGetScalar(dyadhost::getglobal("PROBE")), 42.0);
  // Without this, the 42 left by the first run would satisfy the check after the failing one.
  dyadhost::clearglobals();
  Array extra = scalar(1);
  // The extra argument makes the command fail after it has registered its hook.
  Outcome f = run("hostprobe", 0, {mode.get(), extra.get()});
  EXPECT_FAILS_WITH(f, "failed after registering");
  ASSERT_NE(dyadhost::getglobal("PROBE"), nullptr);
  dyadhost::clearglobals();
}

TEST(Host, CallBackReachesRegisteredFunction) {
  double seen = 0;
  // Starting values that a successful call cannot leave, so a callback that never ran is noticed.
  int inputs = -1;
  dyadhost::registerfunction("iterplot", [&](int, mxArray**, int nrhs, mxArray** prhs) {
    inputs = nrhs;
    seen = mxGetScalar(prhs[0]);
  });
  Array mode = str("callback");
  Outcome o = run("hostprobe", 0, {mode.get()});
  EXPECT_CLEAN(o);
  EXPECT_EQ(inputs, 1);
  EXPECT_EQ(seen, 7.0);
  // Also needed because the registered lambda refers to locals of this test, which end with it.
  dyadhost::clearfunctions();
  Outcome u = run("hostprobe", 0, {mode.get()});
  EXPECT_FALSE(u.r.ok);
  EXPECT_EQ(u.r.message, "Undefined function 'iterplot'");
}

TEST(Host, InPlaceWriteChangesTheCallersArray) {
  Array mode = str("inplace");
  Array x = mat(1, 2, {1, 2});
  Outcome o = run("hostprobe", 0, {mode.get(), x.get()});
  EXPECT_CLEAN(o);
  // The command works on the caller's array itself, not on a copy made by the host.
  EXPECT_EQ(at(x.get(), 0, 0), -1.0);
}

TEST(Host, StringsAndFieldsFollowMatlabRules) {
  Array s = str("abcdef");
  char buf[4];
  EXPECT_EQ(mxGetString(s.get(), buf, sizeof buf), 1);  // cut: 3 characters and the zero
  EXPECT_STREQ(buf, "abc");
  char big[16];
  EXPECT_EQ(mxGetString(s.get(), big, sizeof big), 0);
  EXPECT_STREQ(big, "abcdef");
  Array m = mat(1, 1, {1});
  // A numeric array is not text, so the return value is 1, as for a cut string.
  EXPECT_EQ(mxGetString(m.get(), big, sizeof big), 1);
  const char* names[] = {"x"};
  Array st(mxCreateStructMatrix(1, 1, 1, names));
  // Field numbers count from 0, so the field added after x gets 1.
  EXPECT_EQ(mxAddField(st.get(), "y"), 1);
  EXPECT_EQ(mxGetFieldNumber(st.get(), "y"), 1);
  EXPECT_EQ(mxGetFieldByNumber(st.get(), 0, 5), nullptr);
  EXPECT_EQ(mxGetPr(st.get()), nullptr);
}
