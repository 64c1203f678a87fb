// blendtopoint: the point form of a mixture (type 22, or 122 for a
// predictor): every factor with its coefficients, their covariance and the
// noise variance in place of the LD statistics. The conversion is the one
// the estimation commands use in the other direction.
#include <cmath>

#include "core/error.h"
#include "forms/forms.h"
#include "mex/boundary.h"

DYAD_COMMAND(blendtopoint) {
  using namespace dyad;
  if (nrhs != 1 || nlhs > 1) fail("use: Mix = blendtopoint(Mix)");
  const mxArray* mix = prhs[0];
  const char* notmix = "Mix must be a mixture of type 21 to 24 or 121 to 124";
  if (!mxIsStruct(mix) || numel(mix) != 1) fail(notmix);
  // The conversion reads the record's fields in their documented order,
  // in which type is the fourth.
  if (mxGetFieldNumber(mix, "type") != 3) fail(notmix);
  const mxArray* t = field(mix, "type");
  if (!t) fail(notmix);
  double tv = scalar(t, notmix);
  if (!std::isfinite(tv)) fail(notmix);
  int type = static_cast<int>(std::trunc(tv));
  bool predictor = type > 100;
  int base = predictor ? type - 100 : type;
  if (base < 21 || base > 24) fail(notmix);
  plhs[0] = mix2mix(mix, predictor ? 122 : 22).release();
}
