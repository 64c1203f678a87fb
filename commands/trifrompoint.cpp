// trifrompoint: LD statistics from least-squares point estimates.
#include "ld/ldalgebra.h"
#include "mex/boundary.h"
#include "mex/ldarrays.h"

// The inputs come as Eth, Cth, cove, dfm. The last is read first, so a bad dfm is reported ahead
// of a bad matrix.
DYAD_COMMAND(trifrompoint) {
  if (nrhs != 4) dyad::fail("four input arguments required in trifrompoint");
  if (nlhs != 1 && nlhs != 2) dyad::fail("one or two output arguments required in trifrompoint");
  double dfm = dyad::scalar(prhs[3], "dfm must be a real number");
  dyad::MatView Eth = dyad::matview(prhs[0], "Eth must be a real matrix");
  dyad::MatView Cth = dyad::matview(prhs[1], "Cth must be a real matrix");
  dyad::MatView cove = dyad::matview(prhs[2], "cove must be a real matrix");
  dyad::Matrix LD = dyad::pointtold(Eth, Cth, cove, dfm);
  if (nlhs == 1) {
    plhs[0] = dyad::writematrix(LD).release();
    return;
  }
  // With two outputs the same LD is split, so L and D carry what the single output holds in one
  // matrix.
  dyad::LDFactors p = dyad::ldsplit(LD.view());
  plhs[0] = dyad::writematrix(p.L).release();
  plhs[1] = dyad::writematrix(p.D).release();
}
