// triexpand: the full matrix L'DL of an LD factor.
#include "ld/ldalgebra.h"
#include "mex/boundary.h"

DYAD_COMMAND(triexpand) {
  if (nrhs != 1) dyad::fail("one input argument required in triexpand");
  if (nlhs > 1) dyad::fail("too many output arguments in triexpand");
  plhs[0] = dyad::ldexpand(prhs[0]).release();
}
