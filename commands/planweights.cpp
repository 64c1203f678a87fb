// planweights: proposes the user's component weights from the loss of
// every component run by itself.
#include <cmath>
#include <string>
#include <vector>

#include "mex/boundary.h"
#include "mex/designrecords.h"
#include "model/design/weights.h"

namespace {

// The modelled channels in position order: states.xxx, or states.predicted
// in a mixture that had to be rearranged.
const mxArray* recordchannels(const mxArray* states) {
  const mxArray* x = dyad::field(states, "xxx");
  if (!x) x = dyad::field(states, "predicted");
  if (!x) dyad::fail("aMix.states has no field xxx");
  if (!dyad::isrealdouble(x)) dyad::fail("aMix.states.xxx must be a real matrix");
  return x;
}

// A channel (truncated toward zero) that must lie in 1..s.
int channel(double v, int s, const std::string& what) {
  if (!(v >= 1.0 && v < static_cast<double>(s) + 1.0))
    dyad::failf("%s = %g is not a channel of the data record (1..%d)", what.c_str(), v, s);
  return static_cast<int>(v);
}

}  // namespace

DYAD_COMMAND(planweights) {
  if (nrhs < 2) dyad::fail("not enough arguments");
  if (nlhs > 1) dyad::fail("planweights gives one output, ufc");
  const mxArray* aMix = prhs[0];
  const mxArray* aMixu = prhs[1];

  const mxArray* dfcs = dyad::needfieldbyname(aMix, "dfcs", "aMix");
  std::size_t ncom = dyad::numel(dfcs);
  if (ncom == 0) dyad::fail("aMix.dfcs is empty: the mixture has no components");
  if (ncom > 0x7fffffff) dyad::fail("aMix.dfcs: too many components");
  const mxArray* states = dyad::needfieldbyname(aMix, "states", "aMix");
  if (!mxIsStruct(states) || mxIsEmpty(states)) dyad::fail("aMix.states must be a structure");
  const mxArray* xxx = recordchannels(states);
  const mxArray* strc = dyad::needreal(states, "strc", "aMix.states");
  const mxArray* ideal = dyad::needreal(states, "idealchns", "aMix.states");
  std::size_t dsz = dyad::rows(strc) > dyad::cols(strc) ? dyad::rows(strc) : dyad::cols(strc);
  if (dyad::rows(strc) != 2 || dsz > 100000)
    dyad::fail("aMix.states.strc must be a real matrix of 2 rows, one column per state position");
  int d = static_cast<int>(dsz);
  std::size_t s = dyad::numel(xxx);
  if (s >= dsz || s > dyad::cols(strc))
    dyad::failf("aMix.states.xxx has %zu entries: a data record needs fewer than the %d state "
                "positions of strc",
                s, d);
  int si = static_cast<int>(s);

  // Positions whose channel is among idealchns take a divergence term.
  std::vector<char> flags(s + 1, 0);
  const double* ic = mxGetPr(ideal);
  for (std::size_t k = 0; k < dyad::numel(ideal); ++k)
    flags[static_cast<std::size_t>(
        channel(ic[k], si, "aMix.states.idealchns(" + std::to_string(k + 1) + ")"))] = 1;
  const double* sc = mxGetPr(strc);

  const mxArray* ustates = dyad::needfieldbyname(aMixu, "states", "aMixu");
  if (!mxIsStruct(ustates) || mxIsEmpty(ustates)) dyad::fail("aMixu.states must be a structure");
  const mxArray* comconst = dyad::needreal(ustates, "comconst", "aMixu.states");
  if (dyad::numel(comconst) < ncom)
    dyad::failf("aMixu.states.comconst has %zu elements, fewer than the %zu components",
                dyad::numel(comconst), ncom);
  const mxArray* comkern = dyad::needfieldbyname(ustates, "comkern", "aMixu.states");
  if (!mxIsCell(comkern) || dyad::numel(comkern) < ncom)
    dyad::failf("aMixu.states.comkern must be a cell of at least %zu kernels", ncom);
  // The tenth field has no name of its own: its number of columns is the
  // length of the result.
  if (mxGetNumberOfFields(ustates) < 10)
    dyad::fail("aMixu.states has no tenth field (its columns give the length of ufc)");
  const mxArray* tenth = dyad::field(ustates, 9);
  std::size_t nout = tenth ? dyad::cols(tenth) : 0;
  if (nout < ncom)
    dyad::failf("the tenth field of aMixu.states has %zu columns, fewer than the %zu components",
                nout, ncom);

  dyad::WeightsProblem P;
  P.ncom = static_cast<int>(ncom);
  P.d = d;
  P.s = si;
  P.nout = static_cast<int>(nout);
  dyad::DesignMixture M = dyad::readdesignmix(aMix, P.ncom, si, d, "aMix");
  P.mix = &M;
  std::vector<dyad::DesignFactor> ideals(s);
  P.ideal.assign(s, nullptr);
  for (int i = 1; i <= si; ++i) {
    double ch = sc[static_cast<std::size_t>(2 * (i - 1))];
    int k = channel(ch, si, "aMix.states.strc(1, " + std::to_string(i) + ")");
    if (flags[static_cast<std::size_t>(k)]) {
      ideals[static_cast<std::size_t>(i - 1)] = dyad::readidealfactor(aMixu, i, d, "aMixu");
      P.ideal[static_cast<std::size_t>(i - 1)] = &ideals[static_cast<std::size_t>(i - 1)];
    }
  }
  std::size_t dd = dsz * dsz;
  P.kernels.resize(ncom);
  for (std::size_t c = 0; c < ncom; ++c) {
    const mxArray* K = mxGetCell(comkern, static_cast<mwIndex>(c));
    if (!K || !dyad::isrealdouble(K) || dyad::rows(K) != dsz || dyad::cols(K) != dsz)
      dyad::failf("aMixu.states.comkern{%zu} must be a real %d x %d matrix", c + 1, d, d);
    const double* k = mxGetPr(K);
    P.kernels[c].assign(k, k + dd);
  }
  const double* q0 = mxGetPr(comconst);
  P.qold.assign(q0, q0 + ncom);

  dyad::WeightsResult R = dyad::proposeweights(P);
  if (R.diverged) mexPrintf("iter: %i \n", R.iterations);
  dyad::ArrayPtr ufc = dyad::newmatrix(1, nout);
  double* u = mxGetPr(ufc.get());
  for (std::size_t c = 0; c < nout; ++c) u[c] = R.ufc[c];
  plhs[0] = ufc.release();
}
