// planbasic: the Riccati recursion of the loss kernels of an advisory
// mixture over a horizon (a mixture without inputs: only the kernels).
#include "mex/boundary.h"
#include "mex/shared.h"
#include "mex/targetrecords.h"
#include "model/design/strategy.h"

DYAD_COMMAND(planbasic) {
  if (nrhs < 3) dyad::fail(dyad::UFCMESSAGE);
  if (nlhs > 1) dyad::fail("planbasic gives one output, aMix");
  // The result is a shared copy of aMix, read once: only the arrays the
  // design writes are replaced.
  dyad::ArrayPtr out = dyad::sharedcopy(prhs[0]);
  dyad::StrategyInputs in;
  dyad::readstrategyshared(out.get(), prhs[1], prhs[2], nrhs > 3 ? prhs[3] : nullptr,
                           nrhs > 4 ? prhs[4] : nullptr, true, in);
  in.problem.onfallback = [] { mexPrintf("ufc not set correctly\n"); };
  dyad::StrategyResult R = dyad::designstrategy(in.problem);
  dyad::writestrategy(out.get(), in, R);
  plhs[0] = out.release();
}
