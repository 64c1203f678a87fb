// blendlearn: [Mix, W] = blendlearn(Mix, frg[, ndat[, Alt]]): recursive
// estimation of a mixture, with the component weights of every record;
// with no output a type-21 mixture is estimated in place.
#include <vector>

#include "forms/forms.h"
#include "mex/boundary.h"
#include "mixture/estimate.h"

DYAD_COMMAND(blendlearn) {
  using namespace dyad;
  if (nrhs < 2 || !mxIsStruct(prhs[0])) fail("blendlearn(Mix,frg[,ndat])");
  const int type = estimationtype(prhs[0]);
  if (type != rtype::MIXTURE && nlhs == 0) fail("by in place, mix must by of type 21");
  // Also the in-place form works on a copy: it is written into the
  // caller's array only once the whole run has succeeded.
  ArrayPtr own = type == rtype::MIXTURE ? deepcopy(prhs[0]) : mix2mix(prhs[0], rtype::MIXTURE);
  std::vector<double> weights;
  mixestimate(own.get(), prhs[1], nrhs > 2 ? prhs[2] : nullptr, nrhs == 4 ? prhs[3] : nullptr,
              nlhs >= 2 ? &weights : nullptr);
  if (nlhs == 0) {
    writeinplace(const_cast<mxArray*>(prhs[0]), own.get());
    warninplace();
  }
  // [Mix, W]: W holds the component weights of every record of the run.
  ArrayPtr W = nlhs >= 2 ? weightsmatrix(weights, rows(field(own.get(), MIX_COMS))) : ArrayPtr();
  // The in-place form also returns the estimated mixture (as ans), which
  // never shares the caller's array.
  plhs[0] = own.release();
  if (W) plhs[1] = W.release();
}
