// trireshape: LD <-> split form, and the LD factor on a changed structure.
#include "ld/ldalgebra.h"
#include "mex/boundary.h"
#include "mex/ldarrays.h"

namespace {

// LD := L + D, the diagonal summed as (L_ii + D_ii) - 1.
dyad::ArrayPtr join(const mxArray* L, const mxArray* D) {
  const char* bad = "L and D must be real matrices of the same size";
  dyad::MatView l = dyad::matview(L, bad);
  dyad::MatView d = dyad::matview(D, bad);
  // One running index e addresses L, D and the result alike, so their sizes must agree.
  if (l.rows != d.rows || l.cols != d.cols) dyad::fail(bad);
  std::size_t m = l.rows, n = l.cols;
  dyad::ArrayPtr LD = dyad::newmatrix(m, n);
  double* r = mxGetPr(LD.get());
  for (std::size_t e = 0; e < m * n; ++e) r[e] = l.data[e] + d.data[e];
  // The unit diagonal of L was added in as well and is taken off again: L_ii = 1 and D_ii = 3 sum
  // to 4 and leave 3. Storage is by columns, so the diagonal lies at i + i * m; a matrix that is
  // not square stops at its shorter side.
  for (std::size_t i = 0; i < m && i < n; ++i) r[i + i * m] -= 1.0;
  return LD;
}

}  // namespace

// The number of inputs picks the operation: one splits an LD, two join L and D, three move LD from
// one structure to another. Each case checks nlhs for itself, as the permitted number of outputs
// differs.
DYAD_COMMAND(trireshape) {
  const char* toomany = "too many output arguments in trireshape";
  switch (nrhs) {
    case 1: {
      if (nlhs > 2) dyad::fail(toomany);
      dyad::LDFactors p = dyad::ldsplit(dyad::matview(prhs[0], dyad::NOTSQUARE));
      plhs[0] = dyad::writematrix(p.L).release();
      if (nlhs == 2) plhs[1] = dyad::writematrix(p.D).release();
      return;
    }
    case 2:
      if (nlhs > 1) dyad::fail(toomany);
      plhs[0] = join(prhs[0], prhs[1]).release();
      return;
    case 3:
      if (nlhs != 1) dyad::fail("one output argument required, usage: LD = trireshape(LD, strs, strt)");
      plhs[0] = dyad::ldreshape(prhs[0], prhs[1], prhs[2]).release();
      return;
    default:
      dyad::fail("one to three input arguments required in trireshape");
  }
}
