// blendbuild: a factor-based mixture from factors and component rows, or a
// component-based mixture from components.
#include "mex/boundary.h"
#include "mex/mixturebuild.h"

DYAD_COMMAND(blendbuild) {
  if (nrhs != 2 && nrhs != 3) dyad::fail("two or three input arguments required in blendbuild");
  if (nlhs > 2) dyad::fail("one or two output arguments required in blendbuild");
  if (nrhs == 2) {
    plhs[0] = dyad::blendbuildcomponents(prhs[0], prhs[1]).release();
    return;
  }
  double maxtd = 0.0;
  dyad::ArrayPtr mix = dyad::blendbuildfactors(prhs[0], prhs[1], prhs[2], &maxtd);
  dyad::checkfactorsofcomponents(mix.get());
  dyad::ArrayPtr td;
  if (nlhs == 2) td = dyad::newscalar(maxtd);
  plhs[0] = mix.release();
  if (td) plhs[1] = td.release();
}
