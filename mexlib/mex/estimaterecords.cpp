// Estimator mixture records for estimation: readers of the step's, the
// run's and forgetting's views, and the record forms of estimation.
#include "estimaterecords.h"

#include <cmath>
#include <cstring>

#include "datasource.h"
#include "factorrecords.h"
#include "formsconvert.h"
#include "learnrecords.h"
#include "records.h"

namespace dyad {

namespace {

const char* const BADMIX = "invalid mixture: a factor-based estimator mixture is expected";
const char* const BADCOMS = "invalid mixture: coms names a factor that is not used";
const char* const BADSTATES = "invalid mixture: states does not match Facs and coms";
const char* const BADMAPPING = "invalid mixture: states.mapping names a component outside coms";
const char* const BADRUN = "invalid mixture: its states do not fit its components and factors";
const char* const USAGE = "blendlearn(Mix,frg[,ndat])";
const char* const FADEMIX = "invalid mixture";
const char* const FADESTATES = "invalid states of a mixture";
const char* const FADEALT = "invalid alternative mixture";

// A real double field of states with at least n elements, or `message`.
double* statesrow(const mxArray* states, const Field& k, std::size_t n, const char* message) {
  mxArray* a = field(states, k);
  if (!a || !isrealdouble(a) || numel(a) < n) fail(message);
  return mxGetPr(a);
}

}  // namespace

StepView stepview(mxArray* Mix) {
  if (!Mix || !mxIsStruct(Mix) || mxIsEmpty(Mix)) fail(BADMIX);
  mxArray* Facs = field(Mix, MIX_FACS);
  const mxArray* comsa = field(Mix, MIX_COMS);
  mxArray* dfcsa = field(Mix, MIX_DFCS);
  const mxArray* states = field(Mix, MIX_STATES);
  if (!Facs || !mxIsCell(Facs) || !isrealdouble(comsa) || !isrealdouble(dfcsa) || !states ||
      !mxIsStruct(states) || mxIsEmpty(states))
    fail(BADMIX);
  const mxArray* facsa = field(states, ST_FACS);
  if (!isrealdouble(facsa)) fail(BADSTATES);
  StepView s;
  const std::size_t v = numel(facsa);
  if (v >= MAXFAC) fail("Runtime error in mixupdt, MAXFAC exceeded, see mexlib.\n");
  // Checks: every index is inside its array, so the step reads and writes
  // only where it may.
  const std::size_t nfac = numel(Facs), ncom = rows(comsa), nf = cols(comsa);
  const double* facs = mxGetPr(facsa);
  mxArray* work = field(states, ST_WORKSPACE);
  if (!isrealdouble(work)) fail(BADSTATES);
  s.factor.resize(v);
  for (std::size_t k = 0; k < v; ++k) {
    if (!(facs[k] >= 1.0 && facs[k] <= static_cast<double>(nfac) && facs[k] == std::trunc(facs[k])))
      fail(BADSTATES);
    if (k > 0 && !(facs[k] > facs[k - 1])) fail(BADSTATES);
    s.factor[k] = factorview(mxGetCell(Facs, static_cast<mwIndex>(facs[k]) - 1));
    const std::size_t r = static_cast<std::size_t>(s.factor[k].r);
    if (numel(work) < r * r) fail("invalid mixture: states.workspace is smaller than a factor's LD");
  }
  const double* coms = mxGetPr(comsa);
  for (std::size_t i = 0; i < ncom * nf; ++i)
    if (positionof(facs, v, std::trunc(coms[i])) == v) fail(BADCOMS);
  if (numel(dfcsa) < ncom) fail(BADSTATES);
  const std::size_t top = v ? static_cast<std::size_t>(facs[v - 1]) : 0;  // largest factor index
  s.comlls = statesrow(states, ST_COMLLS, ncom, BADSTATES);
  s.mixll = statesrow(states, ST_MIXLL, 1, BADSTATES);
  s.comwgs = statesrow(states, ST_COMWGS, ncom, BADSTATES);
  s.facwgs = statesrow(states, ST_FACWGS, top, BADSTATES);
  s.faceps = statesrow(states, ST_FACEPS, top, BADSTATES);
  const mxArray* mapping = field(states, ST_MAPPING);
  if (!mapping || !mxIsCell(mapping) || numel(mapping) < top) fail(BADSTATES);
  s.users.resize(v);
  s.nusers.resize(v);
  for (std::size_t k = 0; k < v; ++k) {
    const mxArray* u = mxGetCell(mapping, static_cast<mwIndex>(facs[k]) - 1);
    if (!isrealdouble(u)) fail(BADMAPPING);
    s.users[k] = mxGetPr(u);
    s.nusers[k] = numel(u);
    for (std::size_t j = 0; j < s.nusers[k]; ++j)
      if (!(s.users[k][j] >= 1.0 && s.users[k][j] <= static_cast<double>(ncom))) fail(BADMAPPING);
  }
  s.facs = facs;
  s.v = v;
  s.coms = coms;
  s.ncom = ncom;
  s.nf = nf;
  s.dfcs = mxGetPr(dfcsa);
  s.ndfcs = numel(dfcsa);
  return s;
}

RunView runview(mxArray* Mix) {
  const mxArray* facs = field(Mix, MIX_FACS);
  const mxArray* coms = field(Mix, MIX_COMS);
  mxArray* states = field(Mix, MIX_STATES);
  if (!facs || !coms || !states || !mxIsStruct(states)) fail(BADRUN);
  RunView r;
  r.ncom = static_cast<int>(rows(coms));
  r.nfac = static_cast<int>(numel(facs));
  std::size_t nc = static_cast<std::size_t>(r.ncom), nf = static_cast<std::size_t>(r.nfac);
  r.comlls = statesrow(states, ST_COMLLS, nc, BADRUN);
  r.mixll = statesrow(states, ST_MIXLL, 1, BADRUN);
  r.comwgs = statesrow(states, ST_COMWGS, nc, BADRUN);
  r.facwgs = statesrow(states, ST_FACWGS, nf, BADRUN);
  r.faceps = statesrow(states, ST_FACEPS, nf, BADRUN);
  return r;
}

FadeView fadeview(mxArray* mix, const mxArray* alt) {
  // The mixture: its factors, coms and dfcs, and the used factors of its
  // states.
  if (!mix || !mxIsStruct(mix) || mxIsEmpty(mix)) fail(FADEMIX);
  mxArray* facs = field(mix, MIX_FACS);
  const mxArray* coms = field(mix, MIX_COMS);
  mxArray* dfcs = field(mix, MIX_DFCS);
  const mxArray* st = field(mix, MIX_STATES);
  if (!facs || !mxIsCell(facs) || !isrealdouble(coms) || !isrealdouble(dfcs)) fail(FADEMIX);
  const std::size_t nfac = numel(facs), ncom = rows(coms);
  if (numel(dfcs) < ncom) fail(FADEMIX);
  const mxArray* useda = field(st, ST_FACS);
  if (!isrealdouble(useda)) fail(FADESTATES);
  const double* used = mxGetPr(useda);
  const std::size_t v = numel(useda);
  for (std::size_t k = 0; k < v; ++k)
    if (!(used[k] >= 1.0 && used[k] <= static_cast<double>(nfac))) fail(FADESTATES);
  // The alternative: its factors and dfcs (its states are not needed).
  const mxArray* afacs = nullptr;
  const mxArray* adfcs = nullptr;
  if (alt) {
    if (!mxIsStruct(alt) || mxIsEmpty(alt)) fail(FADEALT);
    afacs = field(alt, MIX_FACS);
    const mxArray* acoms = field(alt, MIX_COMS);
    adfcs = field(alt, MIX_DFCS);
    if (!afacs || !mxIsCell(afacs) || !isrealdouble(acoms) || !isrealdouble(adfcs)) fail(FADEALT);
    if (numel(adfcs) < rows(acoms)) fail(FADEALT);
    if (numel(adfcs) < ncom || numel(afacs) < v) fail(FADEALT);
  }
  FadeView f;
  f.dfcs = mxGetPr(dfcs);
  f.ncom = ncom;
  f.factor.resize(v);
  if (alt) {
    f.altdfcs = mxGetPr(adfcs);
    f.target.resize(v);
  }
  // Alternative factors by position in states.facs.
  for (std::size_t k = 0; k < v; ++k) {
    f.factor[k] = flattenstats(mxGetCell(facs, static_cast<mwIndex>(used[k]) - 1));
    if (alt) f.target[k] = flattentarget(mxGetCell(afacs, static_cast<mwIndex>(k)), f.factor[k].r);
  }
  return f;
}

long long mixupdt(mxArray* Mix, int status, bool skip) {
  MixStep step(stepview(Mix), datasource());
  step.skipmissing(skip);
  step.update(status);
  return step.skipped();
}

void mixfade(mxArray* mix, double lambda, double mu, const mxArray* alt) {
  fademixture(fadeview(mix, alt), lambda, mu);
}

ArrayPtr weightsmatrix(const std::vector<double>& w, std::size_t ncom) {
  std::size_t n = ncom ? w.size() / ncom : 0;
  ArrayPtr W = newmatrix(ncom, n);
  if (!w.empty()) std::memcpy(mxGetPr(W.get()), w.data(), w.size() * sizeof(double));
  return W;
}

void mixeststep(mxArray* Mix, const RunSpec& run, const mxArray* alt) {
  dataglobals();
  const long long skipped = mixupdt(Mix, run.status, run.skipmissing);
  if (run.skipped) *run.skipped += skipped;
  if (run.weights) {
    RunView one = runview(Mix);
    run.weights->assign(one.comwgs, one.comwgs + one.ncom);
  }
  if (forgets(run)) mixfade(Mix, run.frg, run.frg, alt);
}

void mixestrun(mxArray* Mix, const mxArray* ndat, const RunSpec& asked, const mxArray* alt) {
  int last = dataopen(Mix, ndat);
  RunTotals totals(runview(Mix));
  // The mixture is checked and resolved once; every record then runs on
  // the resolved step (its arrays change only in value during the run).
  MixStep step(stepview(Mix), datasource());
  RunSpec run = asked;
  if (forgets(run)) run.fadeof = [Mix, alt] { return fadeview(Mix, alt); };
  runrecords(step, totals, datasource(), last, run);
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
  return !ndat || (isrealdouble(ndat) && numel(ndat) > 0 && std::trunc(mxGetPr(ndat)[0]) == 1.0);
}

void mixestimate(mxArray* mix, const mxArray* frg, const mxArray* ndat, const mxArray* alt,
                 std::vector<double>* weights, MissingOption* missing) {
  RunSpec run;
  run.frg = isrealdouble(frg) && numel(frg) == 1 ? mxGetPr(frg)[0] : NAN;
  if (!(run.frg > 0 && run.frg <= 1)) fail("invalid forgetting");
  run.weights = weights;
  if (missing) {
    run.skipmissing = missing->skip;
    run.skipped = &missing->skipped;
  }
  if (isonestep(ndat))
    mixeststep(mix, run, alt);
  else
    mixestrun(mix, ndat, run, alt);
}

ArrayPtr mixest(const mxArray* Mix, const mxArray* frg, const mxArray* ndat,
                MissingOption* missing) {
  int type = estimationtype(Mix);
  ArrayPtr own = type == rtype::MIXTURE ? deepcopy(Mix) : mix2mix(Mix, rtype::MIXTURE);
  mixestimate(own.get(), frg, ndat, nullptr, nullptr, missing);
  return own;
}

}  // namespace dyad
