// feedsample: psi = feedsample(Fac) or psi = feedsample(str): the data
// vector of a factor, or the regressors of a structure, at TIME.
#include "mex/datasource.h"
#include "mex/boundary.h"

DYAD_COMMAND(feedsample) {
  using namespace dyad;
  if (nrhs < 1) fail("use: psi = feedsample(Fac) or psi = feedsample(str)");
  const mxArray* A = prhs[0];
  if (!mxIsNumeric(A) && !mxIsStruct(A)) fail("a factor or a regressor structure is expected");
  dataglobals();
  const int len = psiassemble(A, true);
  ArrayPtr r = newmatrix(1, static_cast<std::size_t>(len));
  double* p = mxGetPr(r.get());
  for (int k = 0; k < len; ++k) p[k] = PSI[k];
  plhs[0] = r.release();
}
