// Mixture forgetting and flattening through the own host: clean results,
// the caller's records untouched, refusals by their exact messages.
#include <cmath>

#include "alldyad.h"
#include "libsupport.h"

using namespace dt;

namespace {

// Two components sharing factor 1; counts and dfm grown as after data.
Array mixture() {
  Array f1 = fac(1, mat(2, 1, {1, 1})), f2 = fac(2, mat(2, 1, {1, 1})), f3 = fac(2, mat(2, 1, {2, 1}));
  Array facs(mxCreateCellMatrix(1, 3));
  // release gives up ownership because the cell array takes over the factor and frees it. Keeping
  // both owners would free it twice.
  mxSetCell(facs.get(), 0, f1.release());
  mxSetCell(facs.get(), 1, f2.release());
  mxSetCell(facs.get(), 2, f3.release());
  // The index lists are 1, 2 and 1, 3, counted from 1, so factor 1 appears in both components.
  Array coms = mat(2, 2, {1, 2, 1, 3}), dfcs = mat(1, 2, {2, 3});
  Outcome o = run("blendbuild", 1, {facs.get(), coms.get(), dfcs.get()});
  EXPECT_CLEAN(o);
  // The edits below are made on a deep copy, which does not depend on the outcome o that ends with
  // this function.
  Array m(dyad::deepcopy(o[0]).release());
  mxArray* cell = mxGetFieldByNumber(m.get(), 0, dyad::MIX_FACS.pos);
  // The factors start with dfm 1 and end with 11, 21 and 31. The component counts below go from 2
  // and 3 to 22 and 33. The tests rely on these numbers.
  for (int f = 0; f < 3; ++f) mxGetPr(mxGetField(mxGetCell(cell, f), 0, "dfm"))[0] += 10 * (f + 1);
  mxGetPr(mxGetFieldByNumber(m.get(), 0, dyad::MIX_DFCS.pos))[0] += 20;
  mxGetPr(mxGetFieldByNumber(m.get(), 0, dyad::MIX_DFCS.pos))[1] += 30;
  return m;
}

// Here f counts from 0, unlike the factor numbers stored in the mixture.
double dfmat(const mxArray* mix, int f) {
  return mxGetScalar(mxGetField(mxGetCell(mxGetFieldByNumber(mix, 0, dyad::MIX_FACS.pos), f), 0, "dfm"));
}

}  // namespace

TEST(Blendflatten, CleanCallsLeaveInputsAlone) {
  Array m = mixture(), r = scalar(0.5), n3 = scalar(3), one = scalar(1);
  // One snapshot serves the whole test: it is compared at the very end, after the fading, widening
  // and stepwise calls have all been given the same m.
  std::string snap = dyadhost::serialise(m.get());
  Outcome fade = run("blendfade", 1, {m.get(), r.get()});
  EXPECT_CLEAN(fade);
  // Without an alternative mixture the rest of the weight goes to a flat dfm of 0.1: 0.5 * 11 +
  // 0.5 * 0.1 = 5.55.
  EXPECT_DOUBLE_EQ(dfmat(fade[0], 0), 0.5 * 11 + 0.05);
  Outcome widen = run("blendwiden", 1, {m.get()});
  EXPECT_CLEAN(widen);
  // Computed rates bring the totals back: sum dfm = sum dfm0 = 3.
  EXPECT_NEAR(dfmat(widen[0], 0) + dfmat(widen[0], 1) + dfmat(widen[0], 2), 3.0, 1e-12);
  // The four-argument form starts a sequence and returns its state as the second output. The
  // two-argument form below continues from that state.
  Outcome first = run("blendwidenset", 2, {m.get(), n3.get(), one.get(), one.get()});
  EXPECT_CLEAN(first);
  std::string ssnap = dyadhost::serialise(first[1]);
  Outcome next = run("blendwidenset", 2, {m.get(), first[1]});
  EXPECT_CLEAN(next);
  // The first cell of the new state holds 0.5 after the second call. The state passed in must stay
  // as it was, so a caller can use it again, as the single-output call below does.
  EXPECT_EQ(mxGetScalar(mxGetCell(next[1], 0)), 0.5);
  EXPECT_EQ(dyadhost::serialise(first[1]), ssnap);
  // One output asked: only the mixture slot is filled.
  Outcome single = run("blendwidenset", 1, {m.get(), first[1]});
  EXPECT_CLEAN(single);
  EXPECT_EQ(single.out.size(), 1u);
  EXPECT_EQ(dyadhost::serialise(m.get()), snap);
}

TEST(Blendflatten, Refusals) {
  Array m = mixture(), half = scalar(0.5), zero = scalar(0), n1 = scalar(1), one = scalar(1);
  Array num = scalar(1), text = str("a");
  Array badfac = mixture();
  mxArray* f = mxGetCell(mxGetFieldByNumber(badfac.get(), 0, dyad::MIX_FACS.pos), 2);
  mxDestroyArray(mxGetField(f, 0, "LD"));
  // A 2 x 3 LD is not square. Only the third factor is damaged, so the commands have to check
  // beyond the first one to find it.
  mxSetField(f, 0, "LD", mxCreateDoubleMatrix(2, 3, mxREAL));
  Array badidx = mixture();
  mxArray* st = mxGetFieldByNumber(badidx.get(), 0, dyad::MIX_STATES.pos);
  // The mixture has three factors, so index 9 in its states points past the end.
  mxGetPr(mxGetFieldByNumber(st, 0, dyad::ST_FACS.pos))[2] = 9;
  Array smallalt = mixture();
  mxArray* cell = mxGetFieldByNumber(smallalt.get(), 0, dyad::MIX_FACS.pos);
  // mxSetCell does not free the old cell, so it is destroyed first. The replacement is a deep copy
  // because tiny still owns its output.
  mxDestroyArray(mxGetCell(cell, 1));
  Array e = empty();
  Outcome tiny = run("termcreate", 1, {num.get(), e.get()});
  mxSetCell(cell, 1, dyad::deepcopy(tiny[0]).release());
  // This has the six cells of a state but holds only scalar zeros. Given alone with a mixture it
  // is refused for its contents. With a third argument the call is refused before that, for its
  // form.
  Array badstate(mxCreateCellMatrix(1, 6));
  for (int i = 0; i < 5; ++i) mxSetCell(badstate.get(), i, mxCreateDoubleScalar(0));
  mxSetCell(badstate.get(), 5, mxCreateDoubleScalar(0));
  // Where a call has two faults, the message pins the order of the checks: a zero factor rate with
  // a text weights rate must report the factor rate.
  struct Case {
    const char* cmd;
    int nlhs;
    std::vector<const mxArray*> in;
    const char* message;
  } cases[] = {
      {"blendfade", 0, {m.get(), half.get()}, "in-place changes are not available: write Mix = blendfade(Mix, rate, ...)"},
      {"blendfade", 1, {m.get()}, "use: blendfade(Mix, rate[, rate1])"},
      {"blendfade", 1, {num.get(), half.get()}, "blendfade: the 1st argument is an estimator"},
      {"blendfade", 1, {m.get(), zero.get()}, "invalid factor forgetting rate"},
      {"blendfade", 1, {m.get(), half.get(), text.get()}, "invalid component-weights forgetting rate"},
      {"blendfade", 1, {m.get(), zero.get(), text.get()}, "invalid factor forgetting rate"},
      {"blendfade", 1, {badfac.get(), half.get()}, "invalid LD of a factor"},
      {"blendfade", 1, {badidx.get(), half.get()}, "invalid states of a mixture"},
      {"blendfade", 1, {m.get(), half.get(), half.get(), num.get()}, "invalid alternative mixture"},
      {"blendwiden", 0, {m.get()}, "update in-place is not more available: write Mix = blendwiden(Mix, ...)"},
      {"blendwiden", 1, {}, "use: blendwiden(Mix[, frate[, crate[, Alt]]])"},
      {"blendwiden", 1, {m.get(), half.get(), half.get(), m.get(), m.get()},
       "use: blendwiden(Mix[, frate[, crate[, Alt]]])"},
      {"blendwiden", 1, {num.get()}, "invalid mixture"},
      {"blendwiden", 1, {m.get(), half.get(), half.get(), smallalt.get()},
       "the target factor's LD is smaller than the factor's"},
      {"blendwiden", 1, {badfac.get(), half.get(), half.get()}, "invalid LD of a factor"},
      {"blendwidenset", 0, {m.get(), half.get(), one.get(), one.get()}, "in place changes not allowed: write [Mix, S] = blendwidenset(Mix, ...)"},
      {"blendwidenset", 2, {m.get()}, "invalid call"},
      {"blendwidenset", 2, {m.get(), badstate.get(), one.get()}, "invalid call"},
      {"blendwidenset", 2, {m.get(), n1.get(), one.get(), one.get()},
       "invalid number of passes: n = 1 leaves no pass to flatten toward"},
      {"blendwidenset", 2, {m.get(), badstate.get()}, "invalid flattening state"},
  };
  // Each argument is compared with its own snapshot after the refusal, so a command that changes a
  // record before it finds the fault fails here.
  for (const Case& c : cases) {
    std::vector<std::string> snaps;
    for (const mxArray* x : c.in) snaps.push_back(dyadhost::serialise(x));
    Outcome o = run(c.cmd, c.nlhs, c.in);
    EXPECT_FAILS_WITH(o, c.message);
    for (std::size_t i = 0; i < c.in.size(); ++i) EXPECT_EQ(dyadhost::serialise(c.in[i]), snaps[i]);
  }
}

TEST(Blendflatten, RateMessagesCarryTheRate) {
  Array m = mixture();
  // Fresh counts: mu = 1 is refused with the rate in the message.
  mxArray* st = mxGetFieldByNumber(m.get(), 0, dyad::MIX_STATES.pos);
  // Copying the current counts, 22 and 33, over the starting ones leaves no growth to undo, so the
  // computed rate comes out as 1. With the starting counts left alone, the same call succeeds in
  // the test of clean calls above.
  std::copy(mxGetPr(mxGetFieldByNumber(m.get(), 0, dyad::MIX_DFCS.pos)),
            mxGetPr(mxGetFieldByNumber(m.get(), 0, dyad::MIX_DFCS.pos)) + 2,
            mxGetPr(mxGetFieldByNumber(st, 0, dyad::ST_DFCS0.pos)));
  EXPECT_FAILS_WITH(run("blendwiden", 1, {m.get()}), "invalid dfcs flattenning rate 1.000000");
}
