// termcreatepoint: F = termcreatepoint(ychn, str [, default]): a new factor.
#include "mex/factorrecords.h"
#include "mex/boundary.h"

DYAD_COMMAND(termcreatepoint) {
  if (nrhs != 2 && nrhs != 3) dyad::fail("use: termcreate(ychn, str, default)");
  plhs[0] = dyad::termcreatepoint(prhs[0], prhs[1], nrhs == 3 ? prhs[2] : nullptr).release();
}
