// trireciprocal: the LD factor of the inverse of an LD factor's matrix.
#include "ld/ldalgebra.h"
#include "mex/boundary.h"
#include "mex/ldarrays.h"

DYAD_COMMAND(trireciprocal) {
  if (nrhs != 1) dyad::fail("one input argument required in trireciprocal");
  if (nlhs > 2) dyad::fail("one or two output arguments required in trireciprocal");
  dyad::Matrix R = dyad::ldreciprocal(dyad::matview(prhs[0], dyad::NOTSQUARE));
  if (nlhs < 2) {
    plhs[0] = dyad::writematrix(R).release();
    return;
  }
  dyad::LDFactors p = dyad::ldsplit(R.view());
  plhs[0] = dyad::writematrix(p.L).release();
  plhs[1] = dyad::writematrix(p.D).release();
}
