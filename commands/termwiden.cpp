// termwiden: Fac = termwiden(Fac, lambda [, Fac0]): the factor flattened
// with rate lambda (toward Fac0 when given); with no output the first
// input is changed in place.
#include <cmath>

#include "mex/factorrecords.h"
#include "mex/boundary.h"

DYAD_COMMAND(termwiden) {
  if (nrhs != 2 && nrhs != 3) dyad::fail("invalid number of argumensts");
  const char* const BADRATE = "invalid factor flattening rate: a number is expected";
  const char* const NEGATIVE = "invalid factor flattening rate: the flattened statistics would be negative";
  const double lambda = dyad::onescalar(prhs[1], BADRATE);
  if (!std::isfinite(lambda)) dyad::fail(BADRATE);
  const mxArray* target = nrhs == 3 ? prhs[2] : nullptr;
  dyad::checkflattenable(prhs[0], target);
  // Also in place the result is made on a copy, and written into the
  // caller's record only when it is complete.
  dyad::ArrayPtr fac = dyad::deepcopy(prhs[0]);
  dyad::factorwiden(fac.get(), target, lambda);
  if (!dyad::statsusable(fac.get())) dyad::fail(NEGATIVE);
  if (nlhs == 0) {
    dyad::writeinplace(const_cast<mxArray*>(prhs[0]), fac.get());
    dyad::warninplace();
    return;
  }
  plhs[0] = fac.release();
}
