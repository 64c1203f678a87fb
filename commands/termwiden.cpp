// termwiden: Fac = termwiden(Fac, lambda [, Fac0]): the factor flattened
// with rate lambda (toward Fac0 when given); with no output the first
// input is changed in place.
#include "factor/flatten.h"
#include "mex/boundary.h"

DYAD_COMMAND(termwiden) {
  if (nrhs != 2 && nrhs != 3) dyad::fail("invalid number of argumensts");
  const double lambda =
      dyad::scalar(prhs[1], "invalid factor flattening rate: a number is expected");
  const mxArray* target = nrhs == 3 ? prhs[2] : nullptr;
  if (nlhs == 0) {
    // In place: every check is made before the caller's record changes.
    mxArray* fac = const_cast<mxArray*>(prhs[0]);
    dyad::checkflattenable(fac, target);
    dyad::factorwiden(fac, target, lambda);
    return;
  }
  dyad::ArrayPtr fac = dyad::deepcopy(prhs[0]);
  dyad::factorwiden(fac.get(), target, lambda);
  plhs[0] = fac.release();
}
