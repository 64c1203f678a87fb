// triupperlearn: adds one weighted vector to a UD factor.
#include <cstring>
#include <vector>

#include "ld/dydr.h"
#include "mex/boundary.h"
#include "mex/ldarrays.h"

DYAD_COMMAND(triupperlearn) {
  if (nlhs == 0) dyad::fail("in-place changes are not available: write UD = triupperlearn(UD, x, w)");
  if (nrhs != 3) dyad::fail("three input arguments required in triupperlearn");
  if (nlhs > 1) dyad::fail("too many output arguments in triupperlearn");
  const char* bad = "Invalid inputs into triupperlearn";
  dyad::MatView UD = dyad::matview(prhs[0], bad);
  dyad::MatView x = dyad::matview(prhs[1], bad);
  double w = dyad::scalar(prhs[2], bad);
  std::size_t n = UD.cols;
  // Only the number of elements of x is compared, so a row and a column both pass. The bound on n
  // keeps the cast to int below exact.
  if (UD.rows != n || x.size() != n || n > 0x7fffffff) dyad::fail(bad);
  dyad::ArrayPtr R = dyad::newmatrix(n, n);
  double* ud = mxGetPr(R.get());
  if (n) std::memcpy(ud, UD.data, n * n * sizeof(double));
  // The vector is copied like UD, so nothing done to it during the update can reach the caller's
  // x.
  std::vector<double> v(x.data, x.data + n);
  int sn = static_cast<int>(n);
  // The same buffer is passed for both matrix arguments, so the updated factor ends up in R.
  dyad::udupdtset(ud, ud, v.data(), &w, sn, sn, 1);
  plhs[0] = R.release();
}
