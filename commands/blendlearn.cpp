// blendlearn: Mix = blendlearn(Mix, frg[, ndat[, Alt]]): recursive
// estimation of a mixture; with no output a type-21 mixture is estimated in
// place.
#include "forms/forms.h"
#include "mex/boundary.h"
#include "mixture/estimate.h"

DYAD_COMMAND(blendlearn) {
  using namespace dyad;
  if (nrhs < 2 || !mxIsStruct(prhs[0])) fail("blendlearn(Mix,frg[,ndat])");
  const int type = estimationtype(prhs[0]);
  ArrayPtr own;
  mxArray* mix = nullptr;
  if (type == rtype::MIXTURE) {
    if (nlhs > 0) {
      own = deepcopy(prhs[0]);
      mix = own.get();
    } else {
      // The in-place form: the caller's array is estimated.
      mix = const_cast<mxArray*>(prhs[0]);
    }
  } else {
    if (nlhs == 0) fail("by in place, mix must by of type 21");
    own = mix2mix(prhs[0], rtype::MIXTURE);
    mix = own.get();
  }
  mixestimate(mix, prhs[1], nrhs > 2 ? prhs[2] : nullptr, nrhs == 4 ? prhs[3] : nullptr);
  // The in-place form also returns the estimated mixture: a copy, so that
  // the output never shares the caller's array.
  plhs[0] = own ? own.release() : deepcopy(mix).release();
}
