// Records of the advisory design's preparation and strategy: the advisory
// mixture made from an estimated one (plantarget), the replacement of a
// component's factor by a designed one (putcomfac), and the inputs and
// results of the strategy design (planjoint, planbasic).
//
// Records are read by field name. The advisory mixture's states record,
// as plantarget returns it, holds in this order: modelled, notmodelled,
// xxx, sortcoms, facs, maxtd, strc, outs (a mixture that had to be
// rearranged: modelled, notmodelled, predicted, incondition, zerodelayed,
// comaux, strc, outs). The caller adds comconst, comkern, kern, kernconst
// and idealchns; the strategy design writes comconst, comkern, kern and
// (planjoint) kernconst.
#ifndef DYAD_MEX_TARGETRECORDS_H
#define DYAD_MEX_TARGETRECORDS_H

#include <vector>

#include "mex/boundary.h"
#include "model/design/problem.h"
#include "model/design/riccati.h"
#include "model/design/strategy.h"

namespace dyad {

// [A; B] of two real matrices of one column count, else "incompatible
// dimensions".
ArrayPtr matvcat(const mxArray* A, const mxArray* B);

// The advisory mixture of the mixture Mix (any factor-based or
// component-based type) with the input channels uchns (null or empty:
// none) and the state structure strc (null: the default one). Mix is not
// changed. Prints "inproper order of channels, changing order.\n" when the
// mixture has to be rearranged.
ArrayPtr plantarget(const mxArray* Mix, const mxArray* uchns, const mxArray* strc);

// putcomfac(Mix, c, F): a copy of Mix in which the first factor of
// component c (1-based, in the column order of coms) that models F's
// channel is replaced by F, whose states.pEth is set to the positions of
// its regressors in Mix.states.strc. The factor's slot in Facs is
// replaced, so every component that shares it sees F; Mix and F are not
// changed. One output, three inputs (Mix, c, F), both counts tested.
void putcomfac(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);

// The problem of planjoint (basic false) or planbasic (basic true) from
// its inputs: the advisory mixture aMix, the ideal aMixu, the user's
// weights ufc, the horizon (null or empty: [200, 1]) and the start of the
// mixed kernel (null or 0: from zero; 1: from aMixu.states.kern and
// kernconst). in.problem points into in's own members.
struct StrategyInputs {
  DesignMixture mix;
  std::vector<std::size_t> slots;    // Facs slots (1-based) of the designed factors
  std::vector<DesignFactor> ideals;  // by position 1..s
  StrategyProblem problem;
  StrategyInputs() = default;
  StrategyInputs(const StrategyInputs&) = delete;
  StrategyInputs& operator=(const StrategyInputs&) = delete;
};
// The inputs read for a command that returns `out`, a shared copy of
// aMix (sharedcopy of mex/shared.h) taken before anything of it was read:
// the factors are read through out's own Facs, which is then replaced by a
// duplicate of itself made before that read, so that the levels the read
// converted are not part of the result and the input itself is not read.
void readstrategyshared(mxArray* out, const mxArray* aMixu, const mxArray* ufc,
                        const mxArray* horizon, const mxArray* start, bool basic,
                        StrategyInputs& in);

// The results written into out, a shared copy of aMix (sharedcopy of
// mex/shared.h) that readstrategyshared read: the designed input factors put
// into their components (planjoint) and comconst, comkern, kern and
// (planjoint) kernconst in its states, every array written a fresh one.
void writestrategy(mxArray* out, const StrategyInputs& in, const StrategyResult& R);

// The work of planjoint (basic false) and planbasic (basic true) once
// their usage is checked: the strategy designed from the inputs (aMix,
// aMixu, ufc[, horizon[, start]]), returned as a shared copy of aMix
// (read once) in which only the arrays the design writes are replaced.
ArrayPtr planstrategy(int nrhs, const mxArray* prhs[], bool basic);

}  // namespace dyad

#endif
