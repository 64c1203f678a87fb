// blendtally: evaluation of a fixed estimator mixture on data. The update
// step runs with status 1 (predictions and weights only) at the current
// TIME, or over many records with the run totals; nothing is learnt.
#include <cmath>

#include "mex/boundary.h"
#include "mixture/estimate.h"
#include "mixture/update.h"

DYAD_COMMAND(blendtally) {
  using namespace dyad;
  if (nrhs < 1) fail("use: Mix = blendtally(Mix[, ndat])");
  const char* const NOTEST = "blendtally for estimator only";
  const mxArray* type = mxIsStruct(prhs[0]) ? field(prhs[0], MIX_TYPE) : nullptr;
  if (!type || toint(std::trunc(scalar(type, NOTEST)), NOTEST) != 21) fail(NOTEST);
  dataglobals();
  ArrayPtr own;
  mxArray* mix = nullptr;
  if (nlhs > 0) {
    own = deepcopy(prhs[0]);
    mix = own.get();
  } else {
    // The in-place form: the caller's array is updated, nothing returned.
    mix = const_cast<mxArray*>(prhs[0]);
  }
  RunSpec run;
  run.status = 1;
  if (nrhs == 1)
    mixeststep(mix, run);
  else
    // faceps keeps its value: no filtration error is computed.
    mixestrun(mix, prhs[1], run);
  if (own) plhs[0] = own.release();
}
