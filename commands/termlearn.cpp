// termlearn: [Fac, err] = termlearn(Fac, w[, 'Missing', m]): a copy of the
// factor learns the data record at TIME with weight w.
#include "mex/datasource.h"
#include "mex/factorrecords.h"
#include "mex/learnrecords.h"
#include "mex/args.h"
#include "mex/boundary.h"

DYAD_COMMAND(termlearn) {
  if (nlhs < 1) dyad::fail("update in-place is not available more: write Fac = termlearn(Fac, ...)");
  if (nrhs < 1) dyad::fail("use: [Fac, err] = termlearn(Fac, w)");
  dyad::MissingOption missing;
  const int npos = dyad::missingoption(nrhs, prhs, &missing);
  const double w =
      npos >= 2 ? dyad::finitescalar(prhs[1], "invalid weight: a finite number is expected") : 1.0;
  dyad::ArrayPtr F = dyad::deepcopy(prhs[0]);
  dyad::dataglobals();
  double err = 0.0;
  // A record whose data vector is not finite, skipped, leaves the factor
  // as it was (err 0, as for weight 0).
  if (missing.skip && !dyad::factorcomplete(F.get())) {
    missing.skipped = 1;
  } else {
    err = dyad::factorupdt(F.get(), w);
    if (!dyad::statsusable(F.get())) dyad::fail(dyad::UNUSABLEUPDATE);
  }
  dyad::warnmissing(missing.skipped, "update");
  dyad::ArrayPtr e = nlhs >= 2 ? dyad::newscalar(err) : dyad::ArrayPtr();
  plhs[0] = F.release();
  if (e) plhs[1] = e.release();
}
