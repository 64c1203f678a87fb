// plancostmean: the expectation of one component's loss kernel over the
// entry that a system factor models.
#include "mex/boundary.h"
#include "mex/designrecords.h"
#include "model/design/riccati.h"

// The arrays held by k are what ricmean works on, through their data pointers, and returnkernel
// then hands them out, so the three steps keep this order.
DYAD_COMMAND(plancostmean) {
  if (nlhs == 0) dyad::fail("In place change is not allowed. Write [LD, lin, cst] = plancostmean(LD, lin, cst, c, i, Mix, d)");
  if (nrhs < 7) dyad::fail("not enough inputs in call to plancostmean: use [LD, lin, cst] = plancostmean(LD, lin, cst, c, i, Mix, d)");
  if (nlhs > 3) dyad::fail("at most three outputs: LD, lin, cst");
  dyad::KernelArgs k = dyad::readkernelargs(prhs[0], prhs[1], prhs[2], prhs[3], prhs[4], prhs[6]);
  // The values c, i and d taken from k pick the factor out of Mix, so the kernel arguments must be
  // read first.
  dyad::DesignFactor S = dyad::readmixfactor(prhs[5], k.c, k.i, k.d, "Mix");
  dyad::KernelWork work;
  dyad::ricmean(mxGetPr(k.LD.get()), mxGetPr(k.lin.get()), mxGetPr(k.cst.get()), k.c, k.i, S, k.d,
                k.ldlin, work);
  dyad::returnkernel(k, nlhs, plhs);
}
