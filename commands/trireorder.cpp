// trireorder: moves one variable of an LD factor to the front.
#include <cmath>
#include <cstring>

#include "core/limits.h"
#include "ld/ldalgebra.h"
#include "mex/boundary.h"
#include "mex/ldarrays.h"

DYAD_COMMAND(trireorder) {
  if (nrhs != 2) dyad::fail("two input arguments required in trireorder");
  if (nlhs != 1) dyad::fail("one or two output arguments required in trireorder");
  dyad::MatView LD = dyad::matview(prhs[0], dyad::NOTSQUARE);
  if (!LD.square()) dyad::fail(dyad::NOTSQUARE);
  // The limit itself is refused: with MAXPSI at 500, the largest matrix accepted has 499 rows.
  if (LD.rows >= MAXPSI) dyad::fail("trireorder(36): MAXPSI exceeded, see mexlib\n");
  const char* badk = "k must be a number";
  // A fractional k is cut toward zero, so 2.9 moves variable 2.
  int k = dyad::toint(std::trunc(dyad::scalar(prhs[1], badk)), badk);
  dyad::ArrayPtr E = dyad::newmatrix(LD.rows, LD.cols);
  double* e = mxGetPr(E.get());
  // ldtofront changes its array in place, so it works on this copy and the input stays intact.
  if (LD.size()) std::memcpy(e, LD.data, LD.size() * sizeof(double));
  dyad::ldtofront(e, static_cast<int>(LD.rows), k);
  plhs[0] = E.release();
}
