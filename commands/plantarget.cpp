// plantarget: prepares an estimated mixture for the advisory design.
#include "mex/boundary.h"
#include "mex/targetrecords.h"

DYAD_COMMAND(plantarget) {
  if (nrhs < 1) dyad::fail("use: aMix = plantarget(Mix, uchns, strc)");
  if (nlhs > 1) dyad::fail("plantarget gives one output, aMix");
  plhs[0] = dyad::plantarget(prhs[0], nrhs > 1 ? prhs[1] : nullptr, nrhs > 2 ? prhs[2] : nullptr)
                .release();
}
