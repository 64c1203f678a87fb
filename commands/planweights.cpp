// planweights: proposes the user's component weights from the loss of
// every component run by itself.
#include <cstdio>

#include "core/error.h"
#include "mex/boundary.h"
#include "mex/designrecords.h"
#include "model/design/weights.h"

DYAD_COMMAND(planweights) {
  if (nrhs < 2) dyad::fail("not enough arguments");
  if (nlhs > 1) dyad::fail("planweights gives one output, ufc");
  dyad::WeightsInputs in;
  dyad::readweights(prhs[0], prhs[1], in);
  dyad::WeightsResult R = dyad::proposeweights(in.problem);
  // A constant passed 1e30: a warning (not a bare printed line) whose
  // identifier says what the number counts, so it can be turned off.
  if (R.diverged) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "iter: %i (the iterations run until a kernel constant passed 1e30; the "
                  "weights come from the constants reached)",
                  R.iterations);
    dyad::warnid(":iterationsuntildivergence", text);
  }
  dyad::ArrayPtr ufc = dyad::newmatrix(1, R.ufc.size());
  double* u = mxGetPr(ufc.get());
  for (std::size_t c = 0; c < R.ufc.size(); ++c) u[c] = R.ufc[c];
  plhs[0] = ufc.release();
}
