// termorder: positions = termorder(Facs): the processing position of every
// factor of the cell row Facs.
#include "mex/factorrecords.h"
#include "mex/boundary.h"

DYAD_COMMAND(termorder) {
  using namespace dyad;
  if (nrhs != 1) fail("one input argument required in termorder");
  if (nlhs != 1) fail("one output argument required in termorder");
  const mxArray* c = prhs[0];
  if (!c || !mxIsCell(c)) fail("1st argument is not a cell vector");
  const std::size_t n = numel(c);
  Scratch<const mxArray*> facs(n);
  for (std::size_t j = 0; j < n; ++j) facs[j] = mxGetCell(c, static_cast<mwIndex>(j));
  ArrayPtr pos = newmatrix(1, n);
  termorder(facs.data(), n, mxGetPr(pos.get()));
  plhs[0] = pos.release();
}
