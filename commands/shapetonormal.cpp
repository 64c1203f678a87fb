// shapetonormal: the canonical form of a point-form matrix ARX component.
#include "mex/formsrecords.h"
#include "mex/boundary.h"

DYAD_COMMAND(shapetonormal) {
  // The component is the first input; no counts are checked, and with no
  // output asked for nothing is returned.
  if (nrhs < 1) dyad::fail("matrix ARX component in point form expected");
  dyad::ArrayPtr K = dyad::shapetonormal(prhs[0]);
  if (nlhs >= 1) plhs[0] = K.release();
}
