// blendproject: a mixture projected into a predictor of chosen channels given
// chosen channels in condition (type 122).
#include "mex/boundary.h"
#include "mex/projectrecords.h"

DYAD_COMMAND(blendproject) {
  if (nrhs < 1 || nrhs > 3 || nlhs > 1) dyad::fail("use: Pro = blendproject(Mix, pchns, cchns)");
  plhs[0] = dyad::mix2pro(prhs[0], nrhs > 1 ? prhs[1] : nullptr, nrhs > 2 ? prhs[2] : nullptr).release();
}
