// shapemembernormal: the canonical form of a cell row of point-form factors,
// with the chain-order flag as an optional second output.
#include "mex/formsrecords.h"
#include "mex/boundary.h"

DYAD_COMMAND(shapemembernormal) {
  if (nrhs < 1) dyad::fail("one input required");
  int chain = 0;
  dyad::ArrayPtr K = dyad::shapemembernormal(prhs[0], &chain);
  dyad::ArrayPtr flag;
  if (nlhs >= 2) flag = dyad::newscalar(chain);
  plhs[0] = K.release();
  if (nlhs >= 2) plhs[1] = flag.release();
}
