// shapedelta: the elements of a that are not among those of b, in the order
// of a.
#include "mex/boundary.h"
#include "mex/projectrecords.h"

DYAD_COMMAND(shapedelta) {
  if (nlhs != 1) dyad::fail("one output required!");
  if (nrhs != 2) dyad::fail("two inputs required!");
  plhs[0] = dyad::shapedelta(prhs[0], prhs[1]).release();
}
