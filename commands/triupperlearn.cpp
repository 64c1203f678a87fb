// triupperlearn: adds one weighted vector to a UD factor.
#include "ld/dydr.h"
#include "mex/boundary.h"

DYAD_COMMAND(triupperlearn) {
  if (nlhs == 0) dyad::fail("in-place changes are not available");
  if (nrhs != 3) dyad::fail("three input arguments required in triupperlearn");
  if (nlhs > 1) dyad::fail("too many output arguments in triupperlearn");
  const char* bad = "Invalid inputs into triupperlearn";
  dyad::doubles(prhs[0], bad);
  const double* x = dyad::doubles(prhs[1], bad);
  double w = dyad::scalar(prhs[2], bad);
  std::size_t n = dyad::cols(prhs[0]);
  if (dyad::rows(prhs[0]) != n || dyad::numel(prhs[1]) != n || n > 0x7fffffff) dyad::fail(bad);
  dyad::ArrayPtr UD = dyad::deepcopy(prhs[0]);
  dyad::Scratch<double> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = x[i];
  double* ud = mxGetPr(UD.get());
  int sn = static_cast<int>(n);
  dyad::udupdtset(ud, ud, v.data(), &w, sn, sn, 1);
  plhs[0] = UD.release();
}
