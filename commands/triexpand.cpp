// triexpand: the full matrix L'DL of an LD factor.
#include "ld/ldalgebra.h"
#include "mex/boundary.h"
#include "mex/ldarrays.h"

DYAD_COMMAND(triexpand) {
  if (nrhs != 1) dyad::fail("one input argument required in triexpand");
  if (nlhs > 1) dyad::fail("too many output arguments in triexpand");
  dyad::MatView LD = dyad::matview(prhs[0], "LD must be a real matrix");
  plhs[0] = dyad::writematrix(dyad::ldexpand(LD)).release();
}
