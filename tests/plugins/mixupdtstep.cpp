// A plug-in for testing the mixture step, which has no command of its own:
// Mix = mixupdtstep(Mix, status, first, count) runs count steps on a copy
// of Mix at the samples first, first + 1, ... of the global DATA.
#include "../unit/alldyad.h"

DYAD_COMMAND(mixupdtstep) {
  if (nrhs != 4) dyad::fail("use: Mix = mixupdtstep(Mix, status, first, count)");
  int status = dyad::toint(dyad::scalar(prhs[1], "status"), "status");
  int first = dyad::toint(dyad::scalar(prhs[2], "first"), "first");
  int count = dyad::toint(dyad::scalar(prhs[3], "count"), "count");
  dyad::ArrayPtr mix = dyad::deepcopy(prhs[0]);
  dyad::dataglobals();
  for (int s = 0; s < count; ++s) {
    dyad::itime = first + s;
    dyad::mixupdt(mix.get(), status);
  }
  plhs[0] = mix.release();
}
