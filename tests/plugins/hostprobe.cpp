// A plug-in for testing the host and the entry wrapper: its first input
// names what it does.
#include <cstring>

#include "../unit/alldyad.h"

namespace {
void publishtime() {
  dyad::ArrayPtr t = dyad::newscalar(42.0);
  dyad::putglobal("PROBE", t.get());
}
}  // namespace

DYAD_COMMAND(hostprobe) {
  std::string mode = dyad::text(prhs[0], "mode expected");
  if (mode == "leakarray") {
    mxCreateDoubleMatrix(2, 2, mxREAL);
  } else if (mode == "leakblock") {
    mxCalloc(10, 8);
  } else if (mode == "failafterwork") {
    // Arrays and scratch held by owners are released before the error.
    dyad::ArrayPtr a = dyad::newmatrix(3, 3);
    dyad::Scratch<double> s(100);
    plhs[0] = dyad::newscalar(1.0).release();
    dyad::fail("probe failed");
  } else if (mode == "exithook") {
    dyad::atcommandexit(publishtime);
    if (nrhs > 1) dyad::fail("failed after registering");
  } else if (mode == "copy") {
    plhs[0] = dyad::deepcopy(prhs[1]).release();
  } else if (mode == "callback") {
    mxArray* in[1] = {dyad::newscalar(7.0).release()};
    mexCallMATLAB(0, nullptr, 1, in, "iterplot");
    mxDestroyArray(in[0]);
  } else if (mode == "inplace") {
    mxGetPr(prhs[1])[0] = -1.0;
  } else {
    dyad::fail("unknown mode");
  }
}
