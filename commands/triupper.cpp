// triupper: the UD factor of weighted rows.
#include <cstring>

#include "ld/ldalgebra.h"
#include "ld/matrix.h"
#include "mex/boundary.h"
#include "mex/ldarrays.h"

DYAD_COMMAND(triupper) {
  if (nrhs != 2) dyad::fail("2 input arguments required");
  if (nlhs > 2) dyad::fail("too many output arguments in triupper");
  const char* bad = "E and W must be real matrices";
  dyad::MatView E = dyad::matview(prhs[0], bad);
  dyad::MatView W = dyad::matview(prhs[1], bad);
  std::size_t m = E.rows, ncol = E.cols;
  // W weights the rows of E on its diagonal: it must be m x m.
  if (W.rows != m || W.cols != m) dyad::fail(" uncorrect dimensions");
  if (m > 0x7fffffff || ncol > 0x7fffffff) dyad::fail(" uncorrect dimensions");
  // The reduction destroys its copies of E and W.
  dyad::Matrix e(m, ncol), w(m, m);
  if (E.size()) std::memcpy(e.ptr(), E.data, E.size() * sizeof(double));
  if (W.size()) std::memcpy(w.ptr(), W.data, W.size() * sizeof(double));
  dyad::ArrayPtr U = dyad::newmatrix(m, ncol), D = dyad::newmatrix(m, m);
  dyad::udbuild(e.ptr(), w.ptr(), mxGetPr(U.get()), mxGetPr(D.get()), static_cast<int>(ncol),
                static_cast<int>(m));
  plhs[0] = U.release();
  if (nlhs == 2) plhs[1] = D.release();
}
