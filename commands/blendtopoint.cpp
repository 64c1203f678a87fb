// blendtopoint: the point form of a mixture (type 22, or 122 for a
// predictor): every factor with its coefficients, their covariance and the
// noise variance in place of the LD statistics. The conversion is the one
// the estimation commands use in the other direction.
#include <cmath>

#include "core/error.h"
#include "mex/formsconvert.h"
#include "mex/boundary.h"

DYAD_COMMAND(blendtopoint) {
  using namespace dyad;
  if (nrhs != 1 || nlhs > 1) fail("use: Mix = blendtopoint(Mix)");
  const mxArray* mix = prhs[0];
  const char* notmix = "Mix must be a mixture of type 21 to 24 or 121 to 124";
  if (!mxIsStruct(mix) || numel(mix) != 1) fail(notmix);
  const mxArray* t = field(mix, "type");
  if (!t) fail(notmix);
  double tv = scalar(t, notmix);
  if (!std::isfinite(tv)) fail(notmix);
  const int type = toint(std::trunc(tv), notmix);
  bool predictor = type > 100;
  int base = predictor ? type - 100 : type;
  if (base < 21 || base > 24) fail(notmix);
  // The parts the conversion walks through, refused here with messages that
  // name them.
  const bool fbased = mxGetFieldNumber(mix, "Facs") == 0;
  const mxArray* parts = field(mix, fbased ? "Facs" : "Coms");
  if (!parts || !(mxIsStruct(parts) || mxIsCell(parts)) || numel(parts) == 0)
    fail(fbased ? "Mix.Facs must be a cell row of factors"
                : "Mix.Coms must be a cell row of components");
  if (mxIsCell(parts))
    for (std::size_t k = 0; k < numel(parts); ++k) {
      const mxArray* e = mxGetCell(parts, k);
      if (!e || !mxIsStruct(e))
        fail(fbased ? "Mix.Facs must be a cell row of factors"
                    : "Mix.Coms must be a cell row of components");
    }
  if (fbased) {
    const mxArray* coms = field(mix, "coms");
    const char* badcoms = "Mix.coms must name factors of Mix.Facs";
    if (!coms || numel(coms) == 0) fail(badcoms);
    const double* c = doubles(coms, badcoms);
    for (std::size_t k = 0; k < numel(coms); ++k)
      if (!(c[k] >= 1 && c[k] < static_cast<double>(numel(parts)) + 1)) fail(badcoms);
  }
  const mxArray* states = field(mix, "states");
  if (!states || !mxIsStruct(states)) fail("Mix.states must be a structure (see blendbuild)");
  checkdefinite(mix, false);
  plhs[0] = mix2mix(mix, predictor ? 122 : 22).release();
}
