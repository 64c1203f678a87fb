// Estimator mixture records for estimation: the readers that bind the
// step, the run totals and forgetting of model/mixture to a record's
// arrays (every field by name, every check before anything is written),
// and the record forms of one step, a run and blendlearn.
#ifndef DYAD_MEX_ESTIMATERECORDS_H
#define DYAD_MEX_ESTIMATERECORDS_H

#include <vector>

#include "args.h"
#include "boundary.h"
#include "../model/mixture/fade.h"
#include "../model/mixture/run.h"
#include "../model/mixture/step.h"

namespace dyad {

// The view of the type-21 mixture Mix that the step reads and writes,
// pointing into Mix's arrays (valid while they are not replaced). Refuses
// a malformed record: "invalid mixture: a factor-based estimator mixture
// is expected", "invalid mixture: states does not match Facs and coms",
// "invalid mixture: coms names a factor that is not used", "invalid
// mixture: states.mapping names a component outside coms", a workspace
// smaller than a factor's LD, more used factors than MAXFAC - 1, and every
// refusal of a factor record.
StepView stepview(mxArray* Mix);

// The per-record results of Mix (sizes agree with coms and Facs), or
// "invalid mixture: its states do not fit its components and factors".
RunView runview(mxArray* Mix);

// What forgetting of mix toward alt (or null) writes and reads, with the
// refusals of mixfade.
FadeView fadeview(mxArray* mix, const mxArray* alt);

// One step of recursive quasi-Bayes estimation of the type-21 mixture Mix,
// in place, for the data record at the current sample (the data source
// bound by the caller through dataglobals); see MixStep::update. A
// malformed record is refused before any field is written. With skip,
// data vectors holding NaN or Inf are skipped (MixStep::skipmissing);
// returns the number of factor records skipped.
long long mixupdt(mxArray* Mix, int status, bool skip = false);

// Forgetting in place: dfcs(c) = (1 - mu)*a(c) + mu*dfcs(c) for every
// component, a(c) = alt.dfcs(c) or 0.1; then every used factor is forgotten
// with rate lambda toward the alternative's factor at the same position in
// states.facs (or toward flat statistics when alt is null). Every record is
// checked before anything changes.
void mixfade(mxArray* mix, double lambda, double mu, const mxArray* alt);

// The ncom x records matrix of the weights a run kept.
ArrayPtr weightsmatrix(const std::vector<double>& w, std::size_t ncom);

// One step at the current TIME on the estimator mixture Mix (in place),
// with forgetting as in run toward alt (or null), and missing values as
// run says; run.fadeof is not used.
void mixeststep(mxArray* Mix, const RunSpec& run, const mxArray* alt = nullptr);

// A run over the records selected by ndat (see dataopen) on Mix (in
// place), forgetting toward alt (or null); the totals are written into
// states (faceps only when status is 0). run.fadeof is not used.
void mixestrun(mxArray* Mix, const mxArray* ndat, const RunSpec& run, const mxArray* alt = nullptr);

// The type of a mixture to estimate; anything but a mixture record is
// refused with the usage of blendlearn, a predictor with its message.
int estimationtype(const mxArray* Mix);
// Whether ndat asks for one step at TIME (null, or a first value of 1).
bool isonestep(const mxArray* ndat);
// Estimation of the type-21 mixture mix in place with forgetting frg (a
// rate in (0, 1]) toward alt (or null): one step or the run ndat selects.
// With weights, the component weights of every record are appended to it.
// With missing, data vectors holding NaN or Inf are treated as it says,
// and the factor records skipped are added to its count.
void mixestimate(mxArray* mix, const mxArray* frg, const mxArray* ndat, const mxArray* alt,
                 std::vector<double>* weights = nullptr, MissingOption* missing = nullptr);
// An estimated copy of Mix (converted to type 21 when it is of another
// estimator type): Mix = blendlearn(Mix, frg, ndat), missing values as in
// mixestimate.
ArrayPtr mixest(const mxArray* Mix, const mxArray* frg, const mxArray* ndat,
                MissingOption* missing = nullptr);

}  // namespace dyad

#endif
