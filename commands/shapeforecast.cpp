// shapeforecast: one projected component evaluated at the current time: the
// predicted values, their joint noise covariance and the score of the values
// in condition, as a matrix ARX component on the constant.
#include "mex/boundary.h"
#include "mex/projectrecords.h"

DYAD_COMMAND(shapeforecast) {
  if (nrhs != 3 || nlhs > 1) dyad::fail("invalid number of arguments");
  plhs[0] = dyad::shapeforecast(prhs[0], prhs[1], prhs[2]).release();
}
