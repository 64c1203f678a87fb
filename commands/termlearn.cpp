// termlearn: [Fac, err] = termlearn(Fac, w): a copy of the factor learns
// the data record at TIME with weight w.
#include "mex/datasource.h"
#include "mex/factorrecords.h"
#include "mex/learnrecords.h"
#include "mex/args.h"
#include "mex/boundary.h"

DYAD_COMMAND(termlearn) {
  if (nlhs < 1) dyad::fail("update in-place is not available more");
  if (nrhs < 1) dyad::fail("use: [Fac, err] = termlearn(Fac, w)");
  const double w =
      nrhs >= 2 ? dyad::finitescalar(prhs[1], "invalid weight: a finite number is expected") : 1.0;
  dyad::ArrayPtr F = dyad::deepcopy(prhs[0]);
  dyad::dataglobals();
  const double err = dyad::factorupdt(F.get(), w);
  if (!dyad::statsusable(F.get())) dyad::fail(dyad::UNUSABLEUPDATE);
  dyad::ArrayPtr e = nlhs >= 2 ? dyad::newscalar(err) : dyad::ArrayPtr();
  plhs[0] = F.release();
  if (e) plhs[1] = e.release();
}
