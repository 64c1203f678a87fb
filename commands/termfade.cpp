// termfade: Fac = termfade(Fac, lambda [, Fac0]): the factor's statistics
// forgotten with rate lambda (toward Fac0 when given).
#include "mex/factorrecords.h"
#include "mex/boundary.h"

DYAD_COMMAND(termfade) {
  if (nlhs == 0) dyad::fail("in-place changes are not available: write Fac = termfade(Fac, lambda, ...)");
  if (nrhs != 2 && nrhs != 3) dyad::fail("termfade needs 2 or 3 arguments");
  const double lambda = dyad::onescalar(prhs[1], "invalid factor forgetting rate");
  dyad::ArrayPtr fac = dyad::deepcopy(prhs[0]);
  if (!dyad::isestimator(fac.get())) dyad::fail("termfade works with estimators");
  if (!(lambda > 0.0 && lambda <= 1.0)) dyad::fail("invalid factor forgetting rate");
  dyad::factorfade(fac.get(), lambda, nrhs == 3 ? prhs[2] : nullptr);
  plhs[0] = fac.release();
}
