// termaverage: the weighted combination of two factors' statistics.
#include "factor/average.h"
#include "mex/boundary.h"

DYAD_COMMAND(termaverage) {
  if (nrhs != 2 && nrhs != 3) dyad::fail("termaverage needs 2 arguments");
  if (nlhs > 1) dyad::fail("too many output arguments in termaverage");
  double w1 = 1.0, w2 = 1.0;
  if (nrhs == 3) {
    const double* w = dyad::doubles(prhs[2], "invalid weights");
    std::size_t k = dyad::numel(prhs[2]);
    if (k == 2) {
      w1 = w[0];
      w2 = w[1];
    } else if (k == 1) {
      w1 = w[0];
      w2 = 1.0 - w[0];
    } else {
      dyad::fail("invalid weights");
    }
  }
  if (nlhs == 0) {
    // In place: the caller's record is changed.
    mxArray* Fac = const_cast<mxArray*>(prhs[0]);
    dyad::factoraverage(Fac, prhs[0], prhs[1], w1, w2);
    return;
  }
  if (!mxIsStruct(prhs[0]))
    dyad::fail("invalid factor: a structure with the fields dfm and LD is expected");
  dyad::ArrayPtr Fac = dyad::deepcopy(prhs[0]);
  dyad::factoraverage(Fac.get(), prhs[0], prhs[1], w1, w2);
  plhs[0] = Fac.release();
}
