// shapematch: tf = shapematch(A, B): 1 when A and B have the same shape
// (cells and structures compared element by element), else 0.
#include "mex/structs.h"
#include "mex/boundary.h"

DYAD_COMMAND(shapematch) {
  if (nrhs < 2) dyad::fail("two input arguments required in shapematch");
  plhs[0] = dyad::newscalar(dyad::dimeq(prhs[0], prhs[1]) ? 1.0 : 0.0).release();
}
