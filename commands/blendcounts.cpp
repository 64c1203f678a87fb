// blendcounts: the degrees-of-freedom totals of a mixture that flattening
// uses: the sum of dfm of the used factors and of their dfm0.
#include "mex/boundary.h"
#include "mex/estimaterecords.h"

DYAD_COMMAND(blendcounts) {
  using namespace dyad;
  if (nrhs < 1 || !mxIsStruct(prhs[0])) fail("use: [s, s0] = blendcounts(Mix)");
  double s = 0, s0 = 0;
  dftotals(prhs[0], &s, &s0);
  // Both totals are produced, in as many output slots as the host gave.
  plhs[0] = newscalar(s).release();
  if (nlhs > 1) plhs[1] = newscalar(s0).release();
}
