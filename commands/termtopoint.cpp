// termtopoint: point estimates of a factor in statistics form.
#include "mex/boundary.h"
#include "mex/factorrecords.h"
#include "model/forms/pointform.h"

DYAD_COMMAND(termtopoint) {
  using namespace dyad;
  if (nrhs != 1) fail("one input argument required in termtopoint");
  if (nlhs > 4) fail("too many output arguments in termtopoint");
  constexpr FactorMessages TOPOINT =
      FactorMessages::all("conversion of ARX factor only")
          .but(&FactorMessages::missing, "invalid factor: the fields str, dfm and LD are expected")
          .but(&FactorMessages::dfm, "invalid factor: dfm must be a real number");
  FactorReader Fac(prhs[0], TOPOINT);
  int t = Fac.type();
  // Two type codes pass: a plain FACTOR, or FACTOR with PREDICTOR added to it.
  if (t != rtype::FACTOR && t != rtype::FACTOR + rtype::PREDICTOR) fail(TOPOINT.type);
  Fac.need({FAC_DFM});
  double dfm = *Fac.dfm();
  const mxArray* str = Fac.present(FAC_STR);
  const mxArray* LD = Fac.present(FAC_LD);
  PointStats p;
  // A str with no rows or no columns means no regressors; then only cove is filled, and Eth and
  // Cth stay as PointStats creates them.
  if (rows(str) != 0 && cols(str) != 0) {
    p = topoint(readmatrix(LD, "LD must be a square real matrix"), dfm, 1);
  } else {
    // No regressors: every element of LD scaled by 1/dfm.
    p.cove = readmatrix(LD, "invalid factor: LD must be a real matrix");
    // With dfm 4, an element 2 of LD becomes 0.5.
    double inv = 1.0 / dfm;
    for (double& c : p.cove.v) c *= inv;
  }
  // Every result is built while an ArrayPtr still owns it, so a failure here leaves plhs unset.
  ArrayPtr Eth = writematrix(p.Eth), Cth = writematrix(p.Cth), cove = writematrix(p.cove);
  ArrayPtr d = newscalar(dfm);
  // The first output is set even when nlhs is 0, since MATLAB keeps a slot for ans; the others
  // need the guards below.
  plhs[0] = Eth.release();
  if (nlhs > 1) plhs[1] = Cth.release();
  if (nlhs > 2) plhs[2] = cove.release();
  if (nlhs > 3) plhs[3] = d.release();
}
