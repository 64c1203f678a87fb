// termscore: vll = termscore(Fac [, Fac0]): the log-normaliser of a factor,
// or its difference from that of Fac0.
#include "mex/learnrecords.h"
#include "mex/boundary.h"

DYAD_COMMAND(termscore) {
  if (nrhs != 1 && nrhs != 2) dyad::fail("use: vll = termscore(Fac,Fac0)");
  plhs[0] = dyad::newscalar(dyad::factorscore(prhs[0], nrhs == 2 ? prhs[1] : nullptr)).release();
}
