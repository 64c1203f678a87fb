// shapefromnormal: the point-form matrix ARX component of a canonical form.
#include "mex/formsrecords.h"
#include "mex/boundary.h"

DYAD_COMMAND(shapefromnormal) {
  if (nrhs < 1) dyad::fail("canonical form expected");
  plhs[0] = dyad::shapefromnormal(prhs[0]).release();
}
