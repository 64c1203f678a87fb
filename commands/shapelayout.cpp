// shapelayout: the regressors of the factors of a projected mixture placed
// on one common target structure.
#include "mex/boundary.h"
#include "mex/projectrecords.h"

DYAD_COMMAND(shapelayout) {
  if (nrhs < 3) dyad::fail("3 inputs required");
  if (nlhs > 1) dyad::fail("one output required");
  plhs[0] = dyad::shapelayout(prhs[0], prhs[1], prhs[2]).release();
}
