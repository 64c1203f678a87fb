// blendfade: Mix = blendfade(Mix, rate[, rate1[, Alt]]): the mixture's
// statistics forgotten (toward Alt when given).
#include <cmath>

#include "mex/boundary.h"
#include "mex/shared.h"
#include "mex/estimaterecords.h"

DYAD_COMMAND(blendfade) {
  using namespace dyad;
  if (nlhs == 0) fail("in-place changes are not available: write Mix = blendfade(Mix, rate, ...)");
  if (nrhs < 2 || nrhs > 4) fail("use: blendfade(Mix, rate[, rate1])");
  // The result shares every part of the input that forgetting does not
  // write (mex/shared.h).
  ArrayPtr mix = sharedcopy(prhs[0]);
  if (!mxIsStruct(mix.get())) fail("blendfade: the 1st argument is an estimator");
  const mxArray* t = field(mix.get(), MIX_TYPE);
  if (!isrealdouble(t) || mxIsEmpty(t) || std::trunc(mxGetPr(t)[0]) != rtype::MIXTURE)
    fail("blendfade is designed for mixture estimator only");
  const char* badrate = "invalid factor forgetting rate";
  const char* badrate1 = "invalid component-weights forgetting rate";
  // The factor rate is checked in full before the component rate is read.
  const double rate = onescalar(prhs[1], badrate);
  if (!(rate > 0.0 && rate <= 1.0)) fail(badrate);
  const double rate1 = nrhs > 2 ? onescalar(prhs[2], badrate1) : rate;
  if (!(rate1 > 0.0 && rate1 <= 1.0)) fail(badrate1);
  MixtureRecord rec(mix.get());
  rec.own(writes::ALL);
  mixfade(rec, rate, rate1, nrhs == 4 ? prhs[3] : nullptr);
  plhs[0] = mix.release();
}
