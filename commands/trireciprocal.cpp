// trireciprocal: the LD factor of the inverse of an LD factor's matrix.
#include "ld/ldalgebra.h"
#include "mex/boundary.h"

DYAD_COMMAND(trireciprocal) {
  if (nrhs != 1) dyad::fail("one input argument required in trireciprocal");
  if (nlhs > 2) dyad::fail("one or two output arguments required in trireciprocal");
  if (nlhs < 2) {
    plhs[0] = dyad::ldreciprocal(prhs[0]).release();
    return;
  }
  dyad::LDPair p = dyad::ldreciprocal(prhs[0], dyad::split);
  plhs[0] = p.L.release();
  plhs[1] = p.D.release();
}
