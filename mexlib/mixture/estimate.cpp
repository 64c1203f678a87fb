// Estimation of a factor-based mixture over data: the run loop, its totals
// and the command form of blendlearn.
#include "estimate.h"

#include "../core/interrupt.h"

#include <cmath>
#include <cstring>

#include "../mex/datasource.h"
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
  // The pointer leads into the mixture's own array, not to a copy, so it shows what each later
  // step writes there.
  return mxGetPr(a);
}

}  // namespace

RunTotals::RunTotals(mxArray* Mix) {
  const mxArray* facs = field(Mix, MIX_FACS);
  const mxArray* coms = field(Mix, MIX_COMS);
  mxArray* states = field(Mix, MIX_STATES);
  if (!facs || !coms || !states || !mxIsStruct(states)) fail(BADSTATES);
  ncom_ = static_cast<int>(rows(coms));
  // Counts every factor, used or not, because facwgs and faceps are indexed by factor number.
  nfac_ = static_cast<int>(numel(facs));
  std::size_t nc = static_cast<std::size_t>(ncom_), nf = static_cast<std::size_t>(nfac_);
  comlls_ = statesfield(states, ST_COMLLS, nc);
  mixll_ = statesfield(states, ST_MIXLL, 1);
  comwgs_ = statesfield(states, ST_COMWGS, nc);
  facwgs_ = statesfield(states, ST_FACWGS, nf);
  faceps_ = statesfield(states, ST_FACEPS, nf);
  // Layout: comlls, comwgs, facwgs, squared faceps, then mixll. With 3 components and 4 factors
  // that is 15 values, starting at 0, 3, 6, 10 and 14; add and write must keep the same offsets.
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
    // Squared so that errors of opposite sign do not cancel in the total.
    f[nfac_ + i] += faceps_[i] * faceps_[i];
  }
  f[2 * nfac_] += *mixll_;
}

// Overwrites the fields that add reads, so it must follow the last add; afterwards comwgs() points
// at totals, not at one record's weights.
void RunTotals::write(bool witheps) {
  const double* s = sum_.data();
  std::size_t nc = static_cast<std::size_t>(ncom_), nf = static_cast<std::size_t>(nfac_);
  std::memcpy(comlls_, s, nc * sizeof(double));
  std::memcpy(comwgs_, s + nc, nc * sizeof(double));
  std::memcpy(facwgs_, s + 2 * nc, nf * sizeof(double));
  // A prediction-only step leaves faceps unwritten, so the field then keeps its earlier values.
  if (witheps) std::memcpy(faceps_, s + 2 * nc + nf, nf * sizeof(double));
  *mixll_ = s[2 * nc + 2 * nf];
}

// w must hold whole records of ncom values, which is already column-major order: with ncom 3, 12
// values give a 3 x 4 matrix.
ArrayPtr weightsmatrix(const std::vector<double>& w, std::size_t ncom) {
  std::size_t n = ncom ? w.size() / ncom : 0;
  ArrayPtr W = newmatrix(ncom, n);
  if (!w.empty()) std::memcpy(mxGetPr(W.get()), w.data(), w.size() * sizeof(double));
  return W;
}

void mixeststep(mxArray* Mix, const RunSpec& run) {
  dataglobals();
  mixupdt(Mix, run.status);
  if (run.weights) {
    // Serves only to check and locate comwgs; nothing is summed.
    RunTotals one(Mix);
    run.weights->assign(one.comwgs(), one.comwgs() + one.ncom());
  }
  // The same rate fades counts and factors. With frg 0.99 and no alt, a count of 10 becomes
  // 0.01*0.1 + 0.99*10 = 9.901.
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
  // With maxtd 2 and last 2, TIME starts at 3: the loop is skipped and zero totals are still
  // written.
  if (static_cast<double>(last) < *TIME) warnnorecords(*TIME, last);
  if (run.weights) {
    run.weights->clear();
    // Without this test a negative record count would be converted to an unsigned size.
    if (static_cast<double>(last) >= *TIME)
      run.weights->reserve(static_cast<std::size_t>(static_cast<double>(last) - *TIME + 1.0) *
                           static_cast<std::size_t>(totals.ncom()));
  }
  InterruptPoll poll(1024);  // a pending Ctrl-C is seen within a millisecond
  while (*TIME <= static_cast<double>(last)) {
    poll();
    if (fromdisk)
      datanext();
    else
      itime = static_cast<int>(*TIME);
    step.update(run.status);
    if (forget) mixfade(Mix, run.frg, run.frg, run.alt);
    if (fromdisk) datastep();
    // Must come before the next update, which overwrites these fields.
    totals.add();
    if (run.weights) run.weights->insert(run.weights->end(), totals.comwgs(), totals.comwgs() + totals.ncom());
    *TIME += 1.0;
  }
  totals.write(run.status == 0);
}

int estimationtype(const mxArray* Mix) {
  if (!mxIsStruct(Mix)) fail(USAGE);
  const mxArray* typefield = field(Mix, MIX_TYPE);
  if (!typefield) fail(USAGE);
  int type = toint(std::trunc(scalar(typefield, USAGE)), USAGE);
  if (type > rtype::PREDICTOR) fail("predictor cannot be estimated");
  return type;
}

bool isonestep(const mxArray* ndat) {
  // Only the first value counts, truncated, so 1.9 also means one step; an empty ndat selects a
  // run.
  return !ndat || (isrealdouble(ndat) && numel(ndat) > 0 && std::trunc(mxGetPr(ndat)[0]) == 1.0);
}

void mixestimate(mxArray* mix, const mxArray* frg, const mxArray* ndat, const mxArray* alt,
                 std::vector<double>* weights) {
  RunSpec run;
  // NAN stands for an unusable argument: it fails both comparisons below, so one test refuses it
  // along with rates out of range.
  run.frg = isrealdouble(frg) && numel(frg) == 1 ? mxGetPr(frg)[0] : NAN;
  if (!(run.frg > 0 && run.frg <= 1)) fail("invalid forgetting");
  run.alt = alt;
  run.weights = weights;
  if (isonestep(ndat))
    mixeststep(mix, run);
  else
    mixestrun(mix, ndat, run);
}

ArrayPtr mixest(const mxArray* Mix, const mxArray* frg, const mxArray* ndat) {
  int type = estimationtype(Mix);
  // Estimation writes in place, so it works on a separate mixture and the caller's Mix stays
  // unchanged.
  ArrayPtr own = type == rtype::MIXTURE ? deepcopy(Mix) : mix2mix(Mix, rtype::MIXTURE);
  mixestimate(own.get(), frg, ndat, nullptr);
  return own;
}

}  // namespace dyad
