// planweights: proposes the user's component weights from the loss of
// every component run by itself.
#include "mex/boundary.h"
#include "mex/designrecords.h"
#include "model/design/weights.h"

DYAD_COMMAND(planweights) {
  if (nrhs < 2) dyad::fail("not enough arguments");
  if (nlhs > 1) dyad::fail("planweights gives one output, ufc");
  dyad::WeightsInputs in;
  dyad::readweights(prhs[0], prhs[1], in);
  dyad::WeightsResult R = dyad::proposeweights(in.problem);
  if (R.diverged) mexPrintf("iter: %i \n", R.iterations);
  dyad::ArrayPtr ufc = dyad::newmatrix(1, R.ufc.size());
  double* u = mxGetPr(ufc.get());
  for (std::size_t c = 0; c < R.ufc.size(); ++c) u[c] = R.ufc[c];
  plhs[0] = ufc.release();
}
