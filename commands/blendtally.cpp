// blendtally: evaluation of a fixed estimator mixture on data. The update
// step runs with status 1 (predictions and weights only) at the current
// TIME, or over many records with the run totals; nothing is learnt.
#include <cmath>
#include <vector>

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
  // The in-place form works on a copy too, written into the caller's array
  // only once the whole run has succeeded; nothing is returned then.
  ArrayPtr own = deepcopy(prhs[0]);
  mxArray* mix = own.get();
  RunSpec run;
  run.status = 1;
  std::vector<double> weights;
  if (nlhs >= 2) run.weights = &weights;
  if (nrhs == 1)
    mixeststep(mix, run);
  else
    // faceps keeps its value: no filtration error is computed.
    mixestrun(mix, prhs[1], run);
  if (nlhs == 0) {
    writeinplace(const_cast<mxArray*>(prhs[0]), mix);
    warninplace();
    return;
  }
  // [Mix, W]: W holds the component weights of every record of the run.
  ArrayPtr W = nlhs >= 2 ? weightsmatrix(weights, rows(field(mix, MIX_COMS))) : ArrayPtr();
  plhs[0] = own.release();
  if (W) plhs[1] = W.release();
}
