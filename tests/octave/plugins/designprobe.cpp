// A test-only plug-in for the Octave tests of the advisory design: reaches
// the library operations that no command exposes on their own.
//
//   y = designprobe('digammaseries', x)          element by element
//   [dst, lin] = designprobe('ricdelay', src, lin, s)
//       src d x d, lin 1 x (d-1): the time shift of one kernel
//   [ufc, q, iterations, diverged] = designprobe('weights', aMix, aMixu)
//       planweights with the constants it reached and its step count
//   R = designprobe('records', basic, aMix, aMixu, ufc)
//       what planjoint (basic 0) or planbasic (basic 1) costs the host
//       without the recursion: its inputs read as the command reads them
//       and its result record written (zero kernels and constants, and
//       for planjoint zero designed factors of unit variance); the floor
//       of the command's fixed cost (bench/bench_design_control.m)
#include <cstring>
#include <string>

#include "math/digammaseries.h"
#include "mex/boundary.h"
#include "mex/designrecords.h"
#include "mex/shared.h"
#include "mex/targetrecords.h"
#include "model/design/riccati.h"
#include "model/design/weights.h"

namespace {

dyad::ArrayPtr row(const std::vector<double>& v) {
  dyad::ArrayPtr a = dyad::newmatrix(1, v.size());
  if (!v.empty()) std::memcpy(mxGetPr(a.get()), v.data(), v.size() * sizeof(double));
  return a;
}

}  // namespace

DYAD_COMMAND(designprobe) {
  if (nrhs < 1) dyad::fail("an operation name is expected");
  std::string op = dyad::text(prhs[0], "an operation name is expected");
  if (op == "digammaseries") {
    if (nrhs < 2) dyad::fail("an argument is expected");
    const double* x = dyad::doubles(prhs[1], "a real matrix is expected");
    dyad::ArrayPtr y = dyad::newmatrix(dyad::rows(prhs[1]), dyad::cols(prhs[1]));
    for (std::size_t i = 0; i < dyad::numel(prhs[1]); ++i)
      mxGetPr(y.get())[i] = dyad::digammaseries(x[i]);
    plhs[0] = y.release();
  } else if (op == "ricdelay") {
    if (nrhs < 4) dyad::fail("use: designprobe('ricdelay', src, lin, s)");
    const double* src = dyad::doubles(prhs[1], "src must be a real matrix");
    std::size_t d = dyad::rows(prhs[1]);
    if (d == 0 || dyad::cols(prhs[1]) != d) dyad::fail("src must be square");
    dyad::doubles(prhs[2], "lin must be a real matrix");
    if (dyad::numel(prhs[2]) != d - 1) dyad::fail("lin must hold d-1 values");
    int s = dyad::readindex(prhs[3], "s");
    dyad::ArrayPtr dst = dyad::newmatrix(d, d), lin = dyad::deepcopy(prhs[2]);
    dyad::ricdelay(src, mxGetPr(lin.get()), mxGetPr(dst.get()), s, static_cast<int>(d), 1);
    plhs[0] = dst.release();
    if (nlhs > 1) plhs[1] = lin.release();
  } else if (op == "weights") {
    if (nrhs < 3) dyad::fail("use: designprobe('weights', aMix, aMixu)");
    dyad::WeightsInputs in;
    dyad::readweights(prhs[1], prhs[2], in);
    dyad::WeightsResult R = dyad::proposeweights(in.problem);
    plhs[0] = row(R.ufc).release();
    if (nlhs > 1) plhs[1] = row(R.q).release();
    if (nlhs > 2) plhs[2] = dyad::newscalar(R.iterations).release();
    if (nlhs > 3) plhs[3] = dyad::newscalar(R.diverged ? 1.0 : 0.0).release();
  } else if (op == "records") {
    if (nrhs < 5) dyad::fail("use: designprobe('records', basic, aMix, aMixu, ufc)");
    const bool basic = dyad::scalar(prhs[1], "basic must be 0 or 1") != 0.0;
    dyad::ArrayPtr out = dyad::sharedcopy(prhs[2]);
    dyad::StrategyInputs in;
    dyad::readstrategyshared(out.get(), prhs[3], prhs[4], nullptr, nullptr, basic, in);
    const dyad::StrategyProblem& P = in.problem;
    const std::size_t nc = static_cast<std::size_t>(P.ncom);
    const std::size_t dd = static_cast<std::size_t>(P.d) * static_cast<std::size_t>(P.d);
    dyad::StrategyResult R;
    R.comkern.assign(nc, std::vector<double>(dd, 0.0));
    R.comconst.assign(nc, 0.0);
    R.kern.assign(dd, 0.0);
    if (!basic)
      for (int c = 1; c <= P.ncom; ++c) {
        if (P.ufc[static_cast<std::size_t>(c - 1)] == 0.0) continue;
        for (int i = P.no + 1; i <= P.s; ++i) {
          dyad::DesignedFactor F;
          F.c = c;
          F.i = i;
          F.eth.assign(static_cast<std::size_t>(P.d - i), 0.0);
          F.cove = 1.0;
          R.designed.push_back(F);
        }
      }
    dyad::writestrategy(out.get(), in, R);
    plhs[0] = out.release();
  } else {
    dyad::fail("unknown operation");
  }
}
