// trifromupper: the LD factor of the matrix a UD factor stands for.
#include "ld/ldalgebra.h"
#include "mex/boundary.h"

DYAD_COMMAND(trifromupper) {
  if (nrhs != 1) dyad::fail("one input argument required in trifromupper");
  if (nlhs > 2) dyad::fail("too many output arguments in trifromupper");
  if (nlhs < 2) {
    plhs[0] = dyad::ldrefactor(prhs[0]).release();
    return;
  }
  dyad::LDPair p = dyad::ldrefactor(prhs[0], dyad::split);
  plhs[0] = p.L.release();
  plhs[1] = p.D.release();
}
