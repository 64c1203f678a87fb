// termforecast: lls = termforecast(Mix): every used factor's predictive
// log-density of the data record at TIME.
#include "mex/datasource.h"
#include "mex/learnrecords.h"
#include "mex/boundary.h"

DYAD_COMMAND(termforecast) {
  if (nrhs < 1) dyad::fail("use: lls = termforecast(Mix)");
  dyad::dataglobals();
  plhs[0] = dyad::facsforecast(prhs[0]).release();
}
