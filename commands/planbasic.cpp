// planbasic: the Riccati recursion of the loss kernels of an advisory
// mixture over a horizon (a mixture without inputs: only the kernels).
#include "mex/boundary.h"
#include "mex/targetrecords.h"

DYAD_COMMAND(planbasic) {
  if (nrhs < 3) dyad::fail(dyad::UFCMESSAGE);
  if (nlhs > 1) dyad::fail("planbasic gives one output, aMix");
  plhs[0] = dyad::planstrategy(nrhs, prhs, true).release();
}
