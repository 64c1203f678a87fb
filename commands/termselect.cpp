// termselect: the factor structure search on LD statistics.
#include "mex/boundary.h"
#include "mex/selectrecords.h"
#include "model/select/structsearch.h"

DYAD_COMMAND(termselect) {
  dyad::SelectCall call = dyad::readselect(nlhs, nrhs, prhs);
  const dyad::structsearch::Outcome out =
      dyad::structsearch::search(call.full, call.settings, dyad::printnotice);
  // The first output is made even when nlhs is 0, since a MEX call may still set plhs[0]; the
  // other two are built only when asked for.
  plhs[0] = dyad::regressorrow(out.rgr).release();
  if (nlhs >= 2) plhs[1] = dyad::bestlistarray(call.full, out).release();
  if (nlhs >= 3) plhs[2] = dyad::infostruct(out).release();
}
