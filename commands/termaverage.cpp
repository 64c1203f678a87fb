// termaverage: the weighted combination of two factors' statistics.
#include <cmath>

#include "mex/factorrecords.h"
#include "mex/boundary.h"

DYAD_COMMAND(termaverage) {
  if (nrhs != 2 && nrhs != 3) dyad::fail("termaverage needs 2 arguments");
  if (nlhs > 1) dyad::fail("too many output arguments in termaverage");
  double w1 = 1.0, w2 = 1.0;
  if (nrhs == 3) {
    const double* w = dyad::doubles(prhs[2], "invalid weights");
    std::size_t k = dyad::numel(prhs[2]);
    if (k == 2) {
      w1 = w[0];
      w2 = w[1];
    } else if (k == 1) {
      w1 = w[0];
      w2 = 1.0 - w[0];
    } else {
      dyad::fail("invalid weights");
    }
    if (!std::isfinite(w1) || !std::isfinite(w2)) dyad::fail("invalid weights");
  }
  const char* const NEGATIVE = "invalid weights: the averaged statistics would be negative";
  if (nlhs == 0) {
    // In place: the result is made on a copy and written into the
    // caller's record only when it is complete.
    dyad::ArrayPtr Fac = dyad::deepcopy(prhs[0]);
    dyad::factoraverage(Fac.get(), prhs[0], prhs[1], w1, w2);
    if (!dyad::statsusable(Fac.get())) dyad::fail(NEGATIVE);
    dyad::writeinplace(const_cast<mxArray*>(prhs[0]), Fac.get());
    dyad::warninplace();
    return;
  }
  if (!mxIsStruct(prhs[0]))
    dyad::fail("invalid factor: a structure with the fields dfm and LD is expected");
  dyad::ArrayPtr Fac = dyad::deepcopy(prhs[0]);
  dyad::factoraverage(Fac.get(), prhs[0], prhs[1], w1, w2);
  if (!dyad::statsusable(Fac.get())) dyad::fail(NEGATIVE);
  plhs[0] = Fac.release();
}
