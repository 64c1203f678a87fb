// Estimator mixture records for estimation: the mixture reader and its
// views, and the record forms of estimation.
#include "estimaterecords.h"

#include <cmath>
#include <cstring>

#include "datasource.h"
#include "factorrecords.h"
#include "learnrecords.h"

namespace dyad {

namespace {
const char* const BADMIX = "invalid mixture: a factor-based estimator mixture is expected";
const char* const BADSTATES = "invalid mixture: states does not match Facs and coms";
const char* const BADRUN = "invalid mixture: its states do not fit its components and factors";
}  // namespace
const MixMessages STEPFAULTS{BADMIX, BADSTATES, BADSTATES};
const MixMessages RUNFAULTS{BADRUN, BADRUN, BADRUN};
const MixMessages MIXFAULTS{"invalid mixture", "invalid mixture", "invalid states of a mixture"};
const MixMessages ALTFAULTS{"invalid alternative mixture", "invalid alternative mixture",
                            "invalid alternative mixture"};

namespace {

const char* const BADCOMS = "invalid mixture: coms names a factor that is not used";
const char* const BADMAPPING = "invalid mixture: states.mapping names a component outside coms";
const char* const SMALLWORK = "invalid mixture: states.workspace is smaller than a factor's LD";
const char* const MANYFACS = "Runtime error in mixupdt, MAXFAC exceeded, see mexlib.\n";
const char* const USAGE = "blendlearn(Mix,frg[,ndat])";

// Where each written array sits in the write set the reader binds it from.
constexpr std::size_t DFCS = writable::indexof(writable::MIXTURE, MIX_DFCS);
constexpr std::size_t COMLLS = writable::indexof(writable::STATES, ST_COMLLS);
constexpr std::size_t MIXLL = writable::indexof(writable::STATES, ST_MIXLL);
constexpr std::size_t COMWGS = writable::indexof(writable::STATES, ST_COMWGS);
constexpr std::size_t FACWGS = writable::indexof(writable::STATES, ST_FACWGS);
constexpr std::size_t FACEPS = writable::indexof(writable::STATES, ST_FACEPS);
constexpr std::size_t NRESULTS = std::size(writable::STATES);
// The factor readers the views use (factorview, flattenstats) write a
// factor's LD and dfm.
static_assert(writable::FACTOR[0].pos == FAC_LD.pos && writable::FACTOR[1].pos == FAC_DFM.pos);

bool single(const mxArray* s) { return s && mxIsStruct(s) && numel(s) == 1; }

std::size_t extentof(writable::Extent e, std::size_t ncom, std::size_t nfac) {
  return e == writable::PERCOMPONENT ? ncom : e == writable::PERFACTOR ? nfac : 1;
}

}  // namespace

MixtureRecord::MixtureRecord(const mxArray* mix) : mix_(const_cast<mxArray*>(mix)) {
  facs_ = field(mix, MIX_FACS);
  coms_ = field(mix, MIX_COMS);
  for (std::size_t i = 0; i < std::size(counts_); ++i)
    counts_[i] = field(mix, writable::MIXTURE[i].field);
  states_ = field(mix, MIX_STATES);
  for (std::size_t i = 0; i < NRESULTS; ++i) results_[i] = field(states_, writable::STATES[i].field);
  used_ = field(states_, ST_FACS);
  mapping_ = field(states_, ST_MAPPING);
  workspace_ = field(states_, ST_WORKSPACE);
  dfm0_ = field(states_, ST_DFM0);
  dfcs0_ = field(states_, ST_DFCS0);
}

// The per-record results bound into a step's or a run's view, each a real
// array of at least its extent (ncom, nfac or 1 elements), checked in the
// write set's order.
template <class View>
void MixtureRecord::results(std::size_t ncom, std::size_t nfac, const char* message,
                            View& to) const {
  double* out[NRESULTS];
  for (std::size_t i = 0; i < NRESULTS; ++i) {
    const mxArray* a = results_[i];
    if (!a || !isrealdouble(a) || numel(a) < extentof(writable::STATES[i].extent, ncom, nfac))
      fail(message);
    out[i] = mxGetPr(a);
  }
  to.comlls = out[COMLLS];
  to.mixll = out[MIXLL];
  to.comwgs = out[COMWGS];
  to.facwgs = out[FACWGS];
  to.faceps = out[FACEPS];
}

StepView MixtureRecord::step() const {
  const MixMessages& m = STEPFAULTS;
  mxArray* dfcsa = counts_[DFCS];
  if (!mix_ || !mxIsStruct(mix_) || mxIsEmpty(mix_) || !facs_ || !mxIsCell(facs_) ||
      !isrealdouble(coms_) || !isrealdouble(dfcsa) || !states_ || !mxIsStruct(states_) ||
      mxIsEmpty(states_))
    fail(m.record);
  if (!isrealdouble(used_)) fail(m.states);
  StepView s;
  const std::size_t v = numel(used_);
  if (v >= MAXFAC) fail(MANYFACS);
  // Every index is checked to lie inside its array, so the step reads and
  // writes only where it may.
  const std::size_t nfac = numel(facs_), ncom = rows(coms_), nf = cols(coms_);
  const double* facs = mxGetPr(used_);
  if (!isrealdouble(workspace_)) fail(m.states);
  s.factor.resize(v);
  for (std::size_t k = 0; k < v; ++k) {
    if (!(facs[k] >= 1.0 && facs[k] <= static_cast<double>(nfac) && facs[k] == std::trunc(facs[k])))
      fail(m.states);
    if (k > 0 && !(facs[k] > facs[k - 1])) fail(m.states);
    s.factor[k] = factorview(mxGetCell(facs_, static_cast<mwIndex>(facs[k]) - 1));
    const std::size_t r = static_cast<std::size_t>(s.factor[k].r);
    if (numel(workspace_) < r * r) fail(SMALLWORK);
  }
  const double* coms = mxGetPr(coms_);
  for (std::size_t i = 0; i < ncom * nf; ++i)
    if (positionof(facs, v, std::trunc(coms[i])) == v) fail(BADCOMS);
  if (numel(dfcsa) < ncom) fail(m.counts);
  const std::size_t top = v ? static_cast<std::size_t>(facs[v - 1]) : 0;  // largest factor index
  results(ncom, top, m.states, s);
  if (!mapping_ || !mxIsCell(mapping_) || numel(mapping_) < top) fail(m.states);
  s.users.resize(v);
  s.nusers.resize(v);
  for (std::size_t k = 0; k < v; ++k) {
    const mxArray* u = mxGetCell(mapping_, static_cast<mwIndex>(facs[k]) - 1);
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

RunView MixtureRecord::run() const {
  const MixMessages& m = RUNFAULTS;
  if (!facs_ || !coms_ || !states_ || !mxIsStruct(states_)) fail(m.record);
  RunView r;
  r.ncom = static_cast<int>(rows(coms_));
  r.nfac = static_cast<int>(numel(facs_));
  results(static_cast<std::size_t>(r.ncom), static_cast<std::size_t>(r.nfac), m.states, r);
  return r;
}

MixParts MixtureRecord::parts(const MixMessages& m, bool withstates) const {
  if (!mix_ || !mxIsStruct(mix_) || mxIsEmpty(mix_)) fail(m.record);
  mxArray* dfcsa = counts_[DFCS];
  if (!facs_ || !mxIsCell(facs_) || !isrealdouble(coms_) || !isrealdouble(dfcsa)) fail(m.record);
  MixParts p;
  p.facs = facs_;
  p.nfac = numel(facs_);
  p.ncom = rows(coms_);
  p.nf = cols(coms_);
  p.dfcs = mxGetPr(dfcsa);
  p.ndfcs = numel(dfcsa);
  if (p.ndfcs < p.ncom) fail(m.counts);
  if (!withstates) return p;
  if (!isrealdouble(used_)) fail(m.states);
  p.used = mxGetPr(used_);
  p.v = numel(used_);
  for (std::size_t k = 0; k < p.v; ++k)
    if (!(p.used[k] >= 1.0 && p.used[k] <= static_cast<double>(p.nfac))) fail(m.states);
  if (isrealdouble(dfm0_)) { p.dfm0 = mxGetPr(dfm0_); p.ndfm0 = numel(dfm0_); }
  if (isrealdouble(dfcs0_)) { p.dfcs0 = mxGetPr(dfcs0_); p.ndfcs0 = numel(dfcs0_); }
  return p;
}

FadeView MixtureRecord::fade(const MixtureRecord* alt) const {
  const MixParts p = parts(MIXFAULTS);
  // The alternative: its factors and dfcs (its states are not needed).
  MixParts a;
  if (alt) {
    a = alt->parts(ALTFAULTS, false);
    if (a.ndfcs < p.ncom || a.nfac < p.v) fail(ALTFAULTS.record);
  }
  FadeView f;
  f.dfcs = p.dfcs;
  f.ncom = p.ncom;
  f.factor.resize(p.v);
  if (alt) {
    f.altdfcs = a.dfcs;
    f.target.resize(p.v);
  }
  // Alternative factors by position in states.facs.
  for (std::size_t k = 0; k < p.v; ++k) {
    f.factor[k] = flattenstats(p.factor(k));
    if (alt) f.target[k] = flattentarget(mxGetCell(a.facs, static_cast<mwIndex>(k)), f.factor[k].r);
  }
  return f;
}

template <class Leaf>
void MixtureRecord::visitwrites(unsigned parts, Leaf leaf) const {
  if (!single(mix_)) return;
  if (parts & writes::COUNTS)
    for (const writable::Entry& e : writable::MIXTURE) leaf(mix_, e.field);
  if (!(parts & (writes::FACTORS | writes::RECORD)) || !single(states_)) return;
  if (parts & writes::RECORD)
    for (const writable::Entry& e : writable::STATES) leaf(states_, e.field);
  if (!(parts & writes::FACTORS) || !facs_ || !mxIsCell(facs_) || !isrealdouble(used_)) return;
  const std::size_t nfac = numel(facs_), v = numel(used_);
  const double* u = mxGetPr(used_);
  // A factor named twice is visited once: a second replacement would
  // leave the first one's data to a writer that has already bound it.
  std::vector<bool> seen(nfac, false);
  for (std::size_t k = 0; k < v; ++k) {
    if (!(u[k] >= 1.0 && u[k] <= static_cast<double>(nfac))) continue;
    const std::size_t i = static_cast<std::size_t>(u[k]) - 1;
    if (seen[i]) continue;
    seen[i] = true;
    mxArray* fac = mxGetCell(facs_, static_cast<mwIndex>(i));
    if (!single(fac)) continue;
    for (const Field& f : writable::FACTOR) leaf(fac, f);
  }
}

void ownwrites(mxArray* Mix, unsigned parts) {
  MixtureRecord(Mix).visitwrites(parts, [](mxArray* s, const Field& f) { ownleaf(s, f); });
}

void keepwrites(const mxArray* Mix, unsigned parts, Rollback& rb) {
  MixtureRecord(Mix).visitwrites(parts, [&rb](mxArray* s, const Field& f) { rb.keep(field(s, f)); });
}

long long mixupdt(mxArray* Mix, int status, bool skip) {
  MixStep step(MixtureRecord(Mix).step(), datasource());
  step.skipmissing(skip);
  step.update(status);
  return step.skipped();
}

namespace {

// Forgetting of the read mixture rec toward alt (or null).
void fade(const MixtureRecord& rec, double lambda, double mu, const mxArray* alt) {
  const MixtureRecord a(alt);
  fademixture(rec.fade(alt ? &a : nullptr), lambda, mu);
}

}  // namespace

void mixfade(mxArray* mix, double lambda, double mu, const mxArray* alt) {
  fade(MixtureRecord(mix), lambda, mu, alt);
}

ArrayPtr weightsmatrix(const std::vector<double>& w, std::size_t ncom) {
  std::size_t n = ncom ? w.size() / ncom : 0;
  ArrayPtr W = newmatrix(ncom, n);
  if (!w.empty()) std::memcpy(mxGetPr(W.get()), w.data(), w.size() * sizeof(double));
  return W;
}

void mixeststep(mxArray* Mix, const RunSpec& run, const mxArray* alt) {
  dataglobals();
  const MixtureRecord rec(Mix);
  MixStep step(rec.step(), datasource());
  step.skipmissing(run.skipmissing);
  step.update(run.status);
  if (run.skipped) *run.skipped += step.skipped();
  if (run.weights) {
    RunView one = rec.run();
    run.weights->assign(one.comwgs, one.comwgs + one.ncom);
  }
  if (forgets(run)) fade(rec, run.frg, run.frg, alt);
}

void mixestrun(mxArray* Mix, const mxArray* ndat, const RunSpec& asked, const mxArray* alt) {
  int last = dataopen(Mix, ndat);
  // The mixture is read and checked once; every record then runs on the
  // resolved step (its arrays change only in value during the run).
  const MixtureRecord rec(Mix);
  RunTotals totals(rec.run());
  MixStep step(rec.step(), datasource());
  const MixtureRecord a(alt);
  RunSpec run = asked;
  if (forgets(run)) run.fadeof = [&rec, &a, alt] { return rec.fade(alt ? &a : nullptr); };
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

double forgetting(const mxArray* frg) {
  const double rate = isrealdouble(frg) && numel(frg) == 1 ? mxGetPr(frg)[0] : NAN;
  if (!(rate > 0 && rate <= 1)) fail("invalid forgetting");
  return rate;
}

void mixestimate(mxArray* mix, double frg, const mxArray* ndat, const mxArray* alt,
                 std::vector<double>* weights, MissingOption* missing) {
  RunSpec run;
  run.frg = frg;
  run.weights = weights;
  if (missing) {
    run.skipmissing = missing->skip;
    run.skipped = &missing->skipped;
  }
  const bool onestep =
      !ndat || (isrealdouble(ndat) && numel(ndat) > 0 && std::trunc(mxGetPr(ndat)[0]) == 1.0);
  if (onestep)
    mixeststep(mix, run, alt);
  else
    mixestrun(mix, ndat, run, alt);
}

}  // namespace dyad
