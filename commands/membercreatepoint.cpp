// membercreatepoint: C = membercreatepoint(ychns, str): a new point-form
// matrix ARX component with default statistics.
#include "mex/formsrecords.h"
#include "mex/boundary.h"

DYAD_COMMAND(membercreatepoint) {
  if (nrhs != 2) dyad::fail("two input arguments required in call to membercreatepoint");
  if (nlhs > 1) dyad::fail("one output argument required in call to membercreatepoint");
  plhs[0] = dyad::membercreatepoint(prhs[0], prhs[1]).release();
}
