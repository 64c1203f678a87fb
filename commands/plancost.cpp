// plancost: adds the divergence of a system factor from its ideal to one
// component's loss kernel.
#include "mex/boundary.h"
#include "mex/designrecords.h"
#include "model/design/riccati.h"

DYAD_COMMAND(plancost) {
  if (nrhs < 8) dyad::fail("not enough inputs in call to plancost: use [LD, lin, cst] = plancost(LD, lin, cst, c, i, Mix, aMixu, d)");
  if (nlhs == 0) return;
  if (nlhs > 3) dyad::fail("at most three outputs: LD, lin, cst");
  dyad::KernelArgs k = dyad::readkernelargs(prhs[0], prhs[1], prhs[2], prhs[3], prhs[4], prhs[7]);
  dyad::DesignFactor S = dyad::readmixfactor(prhs[5], k.c, k.i, k.d, "Mix");
  dyad::DesignFactor I = dyad::readidealfactor(prhs[6], k.i, k.d, "aMixu");
  dyad::KernelWork work;
  dyad::ricdiverge(mxGetPr(k.LD.get()), mxGetPr(k.lin.get()), mxGetPr(k.cst.get()), k.c, k.i, S, I,
                   k.d, k.ldlin, work);
  dyad::returnkernel(k, nlhs, plhs);
}
