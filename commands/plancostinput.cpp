// plancostinput: adds the ideal factor of an input position to one
// component's loss kernel.
#include "mex/boundary.h"
#include "mex/designrecords.h"
#include "model/design/riccati.h"

DYAD_COMMAND(plancostinput) {
  if (nrhs < 8) dyad::fail("not enough inputs in call to plancostinput: use [LD, lin, cst] = plancostinput(LD, lin, cst, c, i, Mix, aMixu, d)");
  if (nlhs == 0) return;
  if (nlhs > 3) dyad::fail("at most three outputs: LD, lin, cst");
  dyad::KernelArgs k = dyad::readkernelargs(prhs[0], prhs[1], prhs[2], prhs[3], prhs[4], prhs[7]);
  // The system's own factor at the input position takes no part, but the
  // mixture must still name one there.
  dyad::checkmixentry(prhs[5], k.c, k.i, "Mix");
  dyad::DesignFactor I = dyad::readidealfactor(prhs[6], k.i, k.d, "aMixu");
  dyad::KernelWork work;
  dyad::ricinput(mxGetPr(k.LD.get()), mxGetPr(k.lin.get()), mxGetPr(k.cst.get()), k.c, k.i, I, k.d,
                 k.ldlin, work);
  dyad::returnkernel(k, nlhs, plhs);
}
