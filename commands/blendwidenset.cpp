// blendwidenset: [Mix, S] = blendwidenset(Mix, n, N, frg) starts the
// flattening schedule; [Mix, S] = blendwidenset(Mix, S) continues it.
#include <cmath>

#include "mex/boundary.h"
#include "mixture/flatten.h"

DYAD_COMMAND(blendwidenset) {
  using namespace dyad;
  if (nlhs == 0) fail("in place changes not allowed");
  if (nrhs < 2) fail("invalid call");
  ArrayPtr mix = deepcopy(prhs[0]);
  ArrayPtr state;
  if (!mxIsCell(prhs[1])) {
    if (nrhs != 4) fail("invalid call");
    const double n = std::trunc(scalar(prhs[1], "invalid call"));
    const double N = scalar(prhs[2], "invalid call");
    const double frg = scalar(prhs[3], "invalid call");
    state = widenstart(mix.get(), n, N, frg);
  } else {
    if (nrhs != 2) fail("invalid call");
    state = deepcopy(prhs[1]);
    widenstep(mix.get(), state.get());
  }
  plhs[0] = mix.release();
  if (nlhs > 1) plhs[1] = state.release();
}
