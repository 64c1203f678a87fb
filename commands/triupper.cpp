// triupper: the UD factor of weighted rows.
#include "ld/ldalgebra.h"
#include "mex/boundary.h"

DYAD_COMMAND(triupper) {
  if (nrhs != 2) dyad::fail("2 input arguments required");
  if (nlhs > 2) dyad::fail("too many output arguments in triupper");
  const char* bad = "E and W must be real matrices";
  dyad::doubles(prhs[0], bad);
  dyad::doubles(prhs[1], bad);
  std::size_t m = dyad::rows(prhs[0]), ncol = dyad::cols(prhs[0]);
  // W weights the rows of E on its diagonal: it must be m x m.
  if (dyad::rows(prhs[1]) != m || dyad::cols(prhs[1]) != m) dyad::fail(" uncorrect dimensions");
  if (m > 0x7fffffff || ncol > 0x7fffffff) dyad::fail(" uncorrect dimensions");
  dyad::ArrayPtr E = dyad::deepcopy(prhs[0]), W = dyad::deepcopy(prhs[1]);
  dyad::ArrayPtr U = dyad::newmatrix(m, ncol), D = dyad::newmatrix(m, m);
  dyad::udbuild(mxGetPr(E.get()), mxGetPr(W.get()), mxGetPr(U.get()), mxGetPr(D.get()),
                static_cast<int>(ncol), static_cast<int>(m));
  plhs[0] = U.release();
  if (nlhs == 2) plhs[1] = D.release();
}
