// trifrompoint: LD statistics from least-squares point estimates.
#include "ld/ldalgebra.h"
#include "mex/boundary.h"

DYAD_COMMAND(trifrompoint) {
  if (nrhs != 4) dyad::fail("four input arguments required in trifrompoint");
  if (nlhs != 1 && nlhs != 2) dyad::fail("one or two output arguments required in trifrompoint");
  double dfm = dyad::scalar(prhs[3], "dfm must be a real number");
  if (nlhs == 1) {
    plhs[0] = dyad::pointtold(prhs[0], prhs[1], prhs[2], dfm).release();
    return;
  }
  dyad::LDPair p = dyad::pointtold(prhs[0], prhs[1], prhs[2], dfm, dyad::split);
  plhs[0] = p.L.release();
  plhs[1] = p.D.release();
}
