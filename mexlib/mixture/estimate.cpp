// Estimation of a factor-based mixture over data: the run loop, its totals
// and the command form of blendlearn.
#include "estimate.h"

#include <cmath>
#include <cstring>

#include "../data/data.h"
#include "../forms/forms.h"
#include "build.h"
#include "flatten.h"
#include "update.h"

namespace dyad {

namespace {

const char* const USAGE = "blendlearn(Mix,frg[,ndat])";
const char* const BADSTATES = "invalid mixture: its states do not fit its components and factors";

// A per-record field of states: a real double array of at least n values.
double* statesfield(mxArray* states, const Field& k, std::size_t n) {
  mxArray* a = field(states, k);
  if (!a || !isrealdouble(a) || numel(a) < n) fail(BADSTATES);
  return mxGetPr(a);
}

}  // namespace

RunTotals::RunTotals(mxArray* Mix) {
  const mxArray* facs = field(Mix, MIX_FACS);
  const mxArray* coms = field(Mix, MIX_COMS);
  mxArray* states = field(Mix, MIX_STATES);
  if (!facs || !coms || !states || !mxIsStruct(states)) fail(BADSTATES);
  ncom_ = static_cast<int>(rows(coms));
  nfac_ = static_cast<int>(numel(facs));
  std::size_t nc = static_cast<std::size_t>(ncom_), nf = static_cast<std::size_t>(nfac_);
  comlls_ = statesfield(states, ST_COMLLS, nc);
  mixll_ = statesfield(states, ST_MIXLL, 1);
  comwgs_ = statesfield(states, ST_COMWGS, nc);
  facwgs_ = statesfield(states, ST_FACWGS, nf);
  faceps_ = statesfield(states, ST_FACEPS, nf);
  sum_.reset(2 * nc + 2 * nf + 1);
}

void RunTotals::add() {
  double* s = sum_.data();
  for (int c = 0; c < ncom_; ++c) {
    s[c] += comlls_[c];
    s[ncom_ + c] += comwgs_[c];
  }
  double* f = s + 2 * ncom_;
  for (int i = 0; i < nfac_; ++i) {
    f[i] += facwgs_[i];
    f[nfac_ + i] += faceps_[i] * faceps_[i];
  }
  f[2 * nfac_] += *mixll_;
}

void RunTotals::write(bool witheps) {
  const double* s = sum_.data();
  std::size_t nc = static_cast<std::size_t>(ncom_), nf = static_cast<std::size_t>(nfac_);
  std::memcpy(comlls_, s, nc * sizeof(double));
  std::memcpy(comwgs_, s + nc, nc * sizeof(double));
  std::memcpy(facwgs_, s + 2 * nc, nf * sizeof(double));
  if (witheps) std::memcpy(faceps_, s + 2 * nc + nf, nf * sizeof(double));
  *mixll_ = s[2 * nc + 2 * nf];
}

void mixeststep(mxArray* Mix, const RunSpec& run) {
  dataglobals();
  mixupdt(Mix, run.status);
  if (run.status == 0 && run.frg < 1) mixfade(Mix, run.frg, run.frg, run.alt);
}

void mixestrun(mxArray* Mix, const mxArray* ndat, const RunSpec& run) {
  int last = dataopen(Mix, ndat);
  RunTotals totals(Mix);
  bool forget = run.status == 0 && run.frg < 1;
  // The mixture is checked and resolved once; every record then runs on
  // the resolved step (its arrays change only in value during the run).
  MixStep step(Mix);
  *TIME = static_cast<double>(maxtd) + 1.0;
  while (*TIME <= static_cast<double>(last)) {
    if (fromdisk)
      datanext();
    else
      itime = static_cast<int>(*TIME);
    step.update(run.status);
    if (forget) mixfade(Mix, run.frg, run.frg, run.alt);
    if (fromdisk) datastep();
    totals.add();
    *TIME += 1.0;
  }
  totals.write(run.status == 0);
}

void mixest(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs < 2 || !mxIsStruct(prhs[0])) fail(USAGE);
  const mxArray* typefield = field(prhs[0], MIX_TYPE);
  if (!typefield) fail(USAGE);
  int type = toint(std::trunc(scalar(typefield, USAGE)), USAGE);
  if (type > 100) fail("predictor cannot be estimated");
  ArrayPtr own;
  mxArray* mix = nullptr;
  if (type == 21) {
    if (nlhs > 0) {
      own = deepcopy(prhs[0]);
      mix = own.get();
    } else {
      // The in-place form: the caller's array is estimated.
      mix = const_cast<mxArray*>(prhs[0]);
    }
  } else {
    if (nlhs == 0) fail("by in place, mix must by of type 21");
    own = mix2mix(prhs[0], 21);
    mix = own.get();
  }
  const mxArray* ndat = nrhs > 2 ? prhs[2] : nullptr;
  bool onestep = nrhs == 2;
  if (!onestep && isrealdouble(ndat) && numel(ndat) > 0 && std::trunc(mxGetPr(ndat)[0]) == 1.0)
    onestep = true;
  RunSpec run;
  const mxArray* f = prhs[1];
  run.frg = isrealdouble(f) && numel(f) > 0 ? mxGetPr(f)[0] : NAN;
  if (!(run.frg > 0 && run.frg <= 1)) fail("invalid forgetting");
  if (nrhs == 4) run.alt = prhs[3];
  if (onestep)
    mixeststep(mix, run);
  else
    mixestrun(mix, ndat, run);
  // The in-place form also returns the estimated mixture: a copy, so that
  // the output never shares the caller's array.
  plhs[0] = own ? own.release() : deepcopy(mix).release();
}

ArrayPtr mixest(const mxArray* Mix, const mxArray* frg, const mxArray* ndat) {
  const mxArray* in[3] = {Mix, frg, ndat};
  mxArray* out[1] = {nullptr};
  mixest(1, out, 3, in);
  return ArrayPtr(out[0]);
}

}  // namespace dyad
