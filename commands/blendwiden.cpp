// blendwiden: Mix = blendwiden(Mix[, frate[, crate[, Alt]]]): the mixture
// flattened (toward Alt when given); a rate not given or empty is computed.
#include <cmath>

#include "mex/boundary.h"
#include "mex/shared.h"
#include "mex/estimaterecords.h"

namespace {

bool given(int nrhs, const mxArray* prhs[], int i) {
  return nrhs > i && prhs[i] && !mxIsEmpty(prhs[i]);
}

}  // namespace

DYAD_COMMAND(blendwiden) {
  using namespace dyad;
  if (nlhs == 0) fail("update in-place is not more available: write Mix = blendwiden(Mix, ...)");
  if (nrhs < 1 || nrhs > 4) fail("use: blendwiden(Mix[, frate[, crate[, Alt]]])");
  // The result shares every part of the input that flattening does not
  // write (mex/shared.h).
  ArrayPtr mix = sharedcopy(prhs[0]);
  double lambda = 0.0, mu = 0.0;
  const bool gl = given(nrhs, prhs, 1), gm = given(nrhs, prhs, 2);
  if (gl) lambda = onescalar(prhs[1], "invalid factor flattenning rate");
  if (gm) mu = onescalar(prhs[2], "invalid dfcs flattenning rate");
  if (gl && !std::isfinite(lambda)) fail("invalid factor flattenning rate");
  if (gm && !std::isfinite(mu)) fail("invalid dfcs flattenning rate");
  const mxArray* alt = given(nrhs, prhs, 3) ? prhs[3] : nullptr;
  MixtureRecord rec(mix.get());
  rec.own(writes::ALL);
  mixwiden(rec, gl ? &lambda : nullptr, gm ? &mu : nullptr, alt);
  plhs[0] = mix.release();
}
