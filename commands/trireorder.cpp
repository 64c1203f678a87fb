// trireorder: moves one variable of an LD factor to the front.
#include <cmath>

#include "data/data.h"
#include "ld/ldalgebra.h"
#include "mex/boundary.h"

DYAD_COMMAND(trireorder) {
  if (nrhs != 2) dyad::fail("two input arguments required in trireorder");
  if (nlhs != 1) dyad::fail("one or two output arguments required in trireorder");
  const char* bad = "LD must be a square real matrix";
  dyad::doubles(prhs[0], bad);
  if (dyad::rows(prhs[0]) != dyad::cols(prhs[0])) dyad::fail(bad);
  if (dyad::rows(prhs[0]) >= MAXPSI) dyad::fail("trireorder(36): MAXPSI exceeded, see mexlib\n");
  const char* badk = "k must be a number";
  int k = dyad::toint(std::trunc(dyad::scalar(prhs[1], badk)), badk);
  dyad::ArrayPtr E = dyad::deepcopy(prhs[0]);
  dyad::ldtofront(E.get(), k);
  plhs[0] = E.release();
}
