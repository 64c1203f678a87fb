// tritopoint: least-squares point estimates from LD statistics.
#include <cmath>

#include "ld/ldalgebra.h"
#include "mex/boundary.h"
#include "mex/ldarrays.h"

DYAD_COMMAND(tritopoint) {
  if (nrhs != 3) dyad::fail("three input arguments required in tritopoint");
  // Exactly three outputs are demanded, so plhs[0] to plhs[2] can be filled without guards.
  if (nlhs != 3) dyad::fail("three output arguments required in tritopoint");
  double dfm = dyad::scalar(prhs[1], "dfm must be a real number");
  const char* badny = "ny must be a number of outputs";
  // The fraction is dropped before the conversion to int, so 2.7 counts as 2 outputs.
  int ny = dyad::toint(std::trunc(dyad::scalar(prhs[2], badny)), badny);
  dyad::PointStats p = dyad::ldtopoint(dyad::matview(prhs[0], dyad::NOTSQUARE), dfm, ny);
  plhs[0] = dyad::writematrix(p.Eth).release();
  plhs[1] = dyad::writematrix(p.Cth).release();
  plhs[2] = dyad::writematrix(p.cove).release();
}
