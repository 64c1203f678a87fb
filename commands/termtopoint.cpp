// termtopoint: point estimates of a factor in statistics form.
#include <cmath>

#include "mex/ldarrays.h"
#include "mex/boundary.h"

DYAD_COMMAND(termtopoint) {
  if (nrhs != 1) dyad::fail("one input argument required in termtopoint");
  if (nlhs > 4) dyad::fail("too many output arguments in termtopoint");
  const mxArray* Fac = prhs[0];
  const char* notarx = "conversion of ARX factor only";
  double type = dyad::scalar(dyad::needfield(Fac, dyad::FAC_TYPE, notarx), notarx);
  int t = dyad::toint(std::trunc(type), notarx);
  if (t != dyad::rtype::FACTOR && t != dyad::rtype::FACTOR + dyad::rtype::PREDICTOR) dyad::fail(notarx);
  const char* badfac = "invalid factor: the fields str, dfm and LD are expected";
  double dfm = dyad::scalar(dyad::needfield(Fac, dyad::FAC_DFM, badfac),
                            "invalid factor: dfm must be a real number");
  const mxArray* str = dyad::needfield(Fac, dyad::FAC_STR, badfac);
  const mxArray* LD = dyad::needfield(Fac, dyad::FAC_LD, badfac);
  dyad::PointForm p;
  if (!dyad::matempty(str)) {
    p = dyad::ldtopoint(LD, dfm, 1);
  } else {
    const double* ld = dyad::doubles(LD, "invalid factor: LD must be a real matrix");
    p.Eth = dyad::newmatrix(0, 0);
    p.Cth = dyad::newmatrix(0, 0);
    p.cove = dyad::newmatrix(dyad::rows(LD), dyad::cols(LD));
    double* c = mxGetPr(p.cove.get());
    double inv = 1.0 / dfm;
    for (std::size_t e = 0; e < dyad::numel(LD); ++e) c[e] = ld[e] * inv;
  }
  dyad::ArrayPtr d = dyad::newscalar(dfm);
  plhs[0] = p.Eth.release();
  if (nlhs > 1) plhs[1] = p.Cth.release();
  if (nlhs > 2) plhs[2] = p.cove.release();
  if (nlhs > 3) plhs[3] = d.release();
}
