// shapereduce: a canonical form re-triangularised so that the selected
// channels come last; its trailing equations are their marginal model.
#include "mex/formsrecords.h"
#include "mex/boundary.h"

DYAD_COMMAND(shapereduce) {
  if (nlhs > 1) dyad::fail("one output argument required in shapereduce");
  if (nrhs != 2) dyad::fail("two input arguments needed in shapereduce");
  plhs[0] = dyad::shapereduce(prhs[0], prhs[1]).release();
}
