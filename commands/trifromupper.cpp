// trifromupper: the LD factor of the matrix a UD factor stands for.
#include "ld/ldalgebra.h"
#include "mex/boundary.h"
#include "mex/ldarrays.h"

DYAD_COMMAND(trifromupper) {
  if (nrhs != 1) dyad::fail("one input argument required in trifromupper");
  if (nlhs > 2) dyad::fail("too many output arguments in trifromupper");
  dyad::Matrix LD = dyad::ldrefactor(dyad::matview(prhs[0], dyad::NOTSQUARE));
  if (nlhs < 2) {
    plhs[0] = dyad::writematrix(LD).release();
    return;
  }
  dyad::LDFactors p = dyad::ldsplit(LD.view());
  plhs[0] = dyad::writematrix(p.L).release();
  plhs[1] = dyad::writematrix(p.D).release();
}
