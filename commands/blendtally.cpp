// blendtally: evaluation of a fixed estimator mixture on data. The update
// step runs with status 1 (predictions and weights only) at the current
// TIME, or over many records with the run totals; nothing is learnt.
#include <cmath>
#include <vector>

#include "mex/args.h"
#include "mex/boundary.h"
#include "mex/shared.h"
#include "mex/datasource.h"
#include "mex/estimaterecords.h"

DYAD_COMMAND(blendtally) {
  using namespace dyad;
  if (nrhs < 1) fail("use: Mix = blendtally(Mix[, ndat])");
  const char* const NOTEST = "blendtally for estimator only";
  MissingOption missing;
  const int npos = missingoption(nrhs, prhs, &missing);
  // With an output the result is built from a shared copy taken before the
  // input is read (mex/shared.h); with none the caller's record itself is
  // updated and nothing is copied.
  ArrayPtr own = nlhs > 0 ? sharedcopy(prhs[0]) : ArrayPtr();
  mxArray* mix = nlhs > 0 ? own.get() : const_cast<mxArray*>(prhs[0]);
  const mxArray* type = mxIsStruct(mix) ? field(mix, MIX_TYPE) : nullptr;
  if (!type || toint(std::trunc(scalar(type, NOTEST)), NOTEST) != 21) fail(NOTEST);
  dataglobals();
  // Predictions only: the step writes the per-record fields of states and
  // nothing else (faceps keeps its value: no filtration error is computed).
  // A result still gets the whole write set of its own (mex/estimaterecords.h),
  // so that an in-place blendlearn on it cannot reach the input.
  MixtureRecord rec(mix);
  Rollback rb;
  if (nlhs > 0)
    rec.own(writes::ALL);
  else
    rec.keep(writes::RECORD, rb);
  if (rb.overlapping())
    fail("the mixture cannot be changed in place: two of the arrays it would write share storage "
         "(one was assigned from the other, e.g. Mix.states.comwgs = Mix.states.comlls); use "
         "Mix = blendtally(Mix, ...)");
  RunSpec run;
  run.status = 1;
  run.skipmissing = missing.skip;
  run.skipped = &missing.skipped;
  std::vector<double> weights;
  if (nlhs >= 2) run.weights = &weights;
  if (npos == 1)
    mixeststep(rec, run);
  else
    mixestrun(rec, prhs[1], run);
  if (nlhs == 0) {
    // In place: the record changed whole; a failure above wrote the kept
    // numbers back.
    rb.commit();
    warninplace();
    warnmissing(missing.skipped, "prediction");
    return;
  }
  warnmissing(missing.skipped, "prediction");
  // [Mix, W]: W holds the component weights of every record of the run.
  ArrayPtr W = nlhs >= 2 ? weightsmatrix(weights, rows(field(mix, MIX_COMS))) : ArrayPtr();
  plhs[0] = own.release();
  if (W) plhs[1] = W.release();
}
