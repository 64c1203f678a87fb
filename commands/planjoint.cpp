// planjoint: the Riccati recursion of the loss kernels of an advisory
// mixture over a horizon, with the input factors designed.
#include "mex/boundary.h"
#include "mex/targetrecords.h"

DYAD_COMMAND(planjoint) {
  if (nrhs < 3) dyad::fail(dyad::UFCMESSAGE);
  if (nlhs > 1) dyad::fail("planjoint gives one output, aMix");
  plhs[0] = dyad::planstrategy(nrhs, prhs, false).release();
}
