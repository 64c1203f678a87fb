// termlearnplus: [Fac, e2] = termlearnplus(Fac, alpha, e, zeta[, 'Missing',
// m]): a copy of the factor learns the data record at TIME with
// probability alpha.
#include "mex/datasource.h"
#include "mex/factorrecords.h"
#include "mex/learnrecords.h"
#include "mex/args.h"
#include "mex/boundary.h"

DYAD_COMMAND(termlearnplus) {
  if (nlhs < 1) dyad::fail("update in-place is not available more: write Fac = termlearnplus(Fac, ...)");
  if (nrhs < 1) dyad::fail("use: [Fac, e2] = termlearnplus(Fac, alpha, e, zeta)");
  dyad::MissingOption missing;
  const int npos = dyad::missingoption(nrhs, prhs, &missing);
  const double alpha =
      npos >= 2 ? dyad::finitescalar(prhs[1], "invalid probability: a finite number is expected")
                : 1.0;
  const double e =
      npos >= 3 ? dyad::finitescalar(prhs[2], "invalid prediction error: a finite number is expected")
                : 1.0;
  const double zeta =
      npos >= 4 ? dyad::finitescalar(prhs[3], "invalid zeta: a finite number is expected") : 2.0;
  dyad::ArrayPtr F = dyad::deepcopy(prhs[0]);
  dyad::dataglobals();
  // A record whose data vector is not finite, skipped, leaves the factor
  // as it was; e2 is e^2 either way (it is made from the given e).
  double e2 = e * e;
  if (missing.skip && !dyad::factorcomplete(F.get())) {
    missing.skipped = 1;
  } else {
    e2 = dyad::factorlearnplus(F.get(), alpha, e, zeta);
    if (!dyad::statsusable(F.get())) dyad::fail(dyad::UNUSABLEUPDATE);
  }
  dyad::warnmissing(missing.skipped, "update");
  dyad::ArrayPtr out = nlhs >= 2 ? dyad::newscalar(e2) : dyad::ArrayPtr();
  plhs[0] = F.release();
  if (out) plhs[1] = out.release();
}
