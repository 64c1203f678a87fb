// blendwidenset: [Mix, S] = blendwidenset(Mix, n, N, frg) starts the
// flattening schedule; [Mix, S] = blendwidenset(Mix, S) continues it.
#include <cmath>

#include "mex/boundary.h"
#include "mex/shared.h"
#include "mex/estimaterecords.h"

DYAD_COMMAND(blendwidenset) {
  using namespace dyad;
  if (nlhs == 0) fail("in place changes not allowed: write [Mix, S] = blendwidenset(Mix, ...)");
  if (nrhs < 2) fail("invalid call");
  // The result shares every part of the input that flattening does not
  // write (mex/shared.h); the state's reference mixture is a copy of its
  // own (widenstart).
  ArrayPtr mix = sharedcopy(prhs[0]);
  MixtureRecord rec(mix.get());
  rec.own(writes::ALL);
  ArrayPtr state;
  if (!mxIsCell(prhs[1])) {
    if (nrhs != 4) fail("invalid call");
    const double n = std::trunc(scalar(prhs[1], "invalid call"));
    const double N = scalar(prhs[2], "invalid call");
    const double frg = scalar(prhs[3], "invalid call");
    state = widenstart(rec, n, N, frg);
  } else {
    if (nrhs != 2) fail("invalid call");
    // Continuing replaces the state's accumulators (cells 1 and 2) and
    // only reads the rest, so the state is shared too.
    state = sharedcopy(prhs[1]);
    widenstep(rec, state.get());
  }
  plhs[0] = mix.release();
  if (nlhs > 1) plhs[1] = state.release();
}
