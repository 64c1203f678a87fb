// Estimator mixture records for estimation: the mixture reader and its
// views, and the record forms of estimation.
#include "estimaterecords.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "datasource.h"
#include "factorrecords.h"
#include "learnrecords.h"
#include "../model/mixture/widen.h"

namespace dyad {

namespace {

const char* const BADMIX = "invalid mixture: a factor-based estimator mixture is expected";
const char* const BADSTATES = "invalid mixture: states does not match Facs and coms";
const char* const BADRUN = "invalid mixture: its states do not fit its components and factors";

const char* const BADCOMS = "invalid mixture: coms names a factor that is not used";
const char* const BADMAPPING = "invalid mixture: states.mapping names a component outside coms";
const char* const SMALLWORK = "invalid mixture: states.workspace is smaller than a factor's LD";
const char* const MANYFACS = "Runtime error in mixupdt, MAXFAC exceeded, see mexlib.\n";

// Where each written array sits in the write set the reader binds it from.
constexpr std::size_t DFCS = writable::indexof(writable::MIXTURE, MIX_DFCS);
// These positions are constant expressions, so results() can pick each pointer out of its array by
// name while the checks still run in the order the write set lists the arrays.
constexpr std::size_t COMLLS = writable::indexof(writable::STATES, ST_COMLLS);
constexpr std::size_t MIXLL = writable::indexof(writable::STATES, ST_MIXLL);
constexpr std::size_t COMWGS = writable::indexof(writable::STATES, ST_COMWGS);
constexpr std::size_t FACWGS = writable::indexof(writable::STATES, ST_FACWGS);
constexpr std::size_t FACEPS = writable::indexof(writable::STATES, ST_FACEPS);
constexpr std::size_t NRESULTS = std::size(writable::STATES);
// The factor readers the views use (factorview, flattenstats) write a
// factor's LD and dfm.
static_assert(writable::FACTOR[0].pos == FAC_LD.pos && writable::FACTOR[1].pos == FAC_DFM.pos);

// One structure, not a structure array: the write set is replaced or kept by field of a single
// element, so anything else is passed over by visitwrites().
bool single(const mxArray* s) { return s && mxIsStruct(s) && numel(s) == 1; }

// Turns a declared extent into a number of elements: with ncom = 3 and nfac = 5, a per-component
// result needs 3 elements, a per-factor one 5, and the rest need 1.
std::size_t extentof(writable::Extent e, std::size_t ncom, std::size_t nfac) {
  return e == writable::PERCOMPONENT ? ncom : e == writable::PERFACTOR ? nfac : 1;
}

}  // namespace

// A step reports a dfcs that is too short with the same text as bad states, so the counts and
// states entries are equal on purpose of the message, not of the check.
const MixMessages STEPFAULTS{BADMIX, BADSTATES, BADSTATES};
const MixMessages RUNFAULTS{BADRUN, BADRUN, BADRUN};
const MixMessages MIXFAULTS{"invalid mixture", "invalid mixture", "invalid states of a mixture"};
const MixMessages ALTFAULTS{"invalid alternative mixture", "invalid alternative mixture",
                            "invalid alternative mixture"};

// Looks fields up without judging them; a missing one shows up only when a view tests it. The
// const is cast away because the same class serves records that are written and records that are
// only read, so the caller must not write through an alternative.
MixtureRecord::MixtureRecord(const mxArray* mix) : mix_(const_cast<mxArray*>(mix)) {
  facs_ = field(mix, MIX_FACS);
  coms_ = field(mix, MIX_COMS);
  for (std::size_t i = 0; i < std::size(counts_); ++i)
    counts_[i] = field(mix, writable::MIXTURE[i].field);
  states_ = field(mix, MIX_STATES);
  used_ = field(states_, ST_FACS);
}

// Caches the lookups behind found_, which is why the members are mutable: const views can fill
// them on first use. own() later updates the cached pointers in place, so a view made after it
// binds the fresh arrays.
void MixtureRecord::findresults() const {
  if (found_) return;
  for (std::size_t i = 0; i < NRESULTS; ++i) results_[i] = field(states_, writable::STATES[i].field);
  found_ = true;
}

// The per-record results bound into a step's or a run's view, each a real
// array of at least its extent (ncom, nfac or 1 elements), checked in the
// write set's order.
template <class View>
void MixtureRecord::results(std::size_t ncom, std::size_t nfac, const char* message,
                            View& to) const {
  // All arrays are checked before any pointer is stored in the view, so a refusal leaves the view
  // without half of its results.
  findresults();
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

// Checks run from the outer record inward, since each index is used to reach the next array: used
// factors first, then coms against them, then dfcs, the results and the mapping. Nothing is
// written here, so a refusal leaves the record as it was.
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
  const mxArray* workspace = field(states_, ST_WORKSPACE);
  if (!isrealdouble(workspace)) fail(m.states);
  s.factor.resize(v);
  for (std::size_t k = 0; k < v; ++k) {
    // The condition is written as a negated range test so that NaN, which fails every comparison,
    // is refused too. Fractions are refused here, whereas parts() accepts them and truncates.
    if (!(facs[k] >= 1.0 && facs[k] <= static_cast<double>(nfac) && facs[k] == std::trunc(facs[k])))
      fail(m.states);
    // Used factors must be strictly increasing, which rules out duplicates and makes the last
    // entry the largest.
    if (k > 0 && !(facs[k] > facs[k - 1])) fail(m.states);
    s.factor[k] = factorview(mxGetCell(facs_, static_cast<mwIndex>(facs[k]) - 1));
    const std::size_t r = static_cast<std::size_t>(s.factor[k].r);
    // One workspace serves every factor, so it has to hold the largest r x r array; a factor with
    // r = 4 needs 16 elements.
    if (numel(workspace) < r * r) fail(SMALLWORK);
  }
  const double* coms = mxGetPr(coms_);
  // A result of v from positionof means the factor was not found among the used ones. Entries of
  // coms are truncated first, so 3.7 stands for factor 3.
  for (std::size_t i = 0; i < ncom * nf; ++i)
    if (positionof(facs, v, std::trunc(coms[i])) == v) fail(BADCOMS);
  if (numel(dfcsa) < ncom) fail(m.counts);
  // Results and mapping are indexed by factor index, not by position among the used factors. With
  // states.facs = [2 5] they must reach element 5 although v is 2; with no used factors nothing is
  // required.
  const std::size_t top = v ? static_cast<std::size_t>(facs[v - 1]) : 0;  // largest factor index
  results(ncom, top, m.states, s);
  const mxArray* mapping = field(states_, ST_MAPPING);
  if (!mapping || !mxIsCell(mapping) || numel(mapping) < top) fail(m.states);
  s.users.resize(v);
  s.nusers.resize(v);
  for (std::size_t k = 0; k < v; ++k) {
    const mxArray* u = mxGetCell(mapping, static_cast<mwIndex>(facs[k]) - 1);
    if (!isrealdouble(u)) fail(BADMAPPING);
    s.users[k] = mxGetPr(u);
    s.nusers[k] = numel(u);
    // Each user is a 1-based component number and must lie in 1..ncom, because the step uses it to
    // index per-component arrays.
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

// Unlike step(), this asks per-factor results to cover every element of Facs, not just up to the
// largest used index.
RunView MixtureRecord::run() const {
  const MixMessages& m = RUNFAULTS;
  if (!facs_ || !coms_ || !states_ || !mxIsStruct(states_)) fail(m.record);
  RunView r;
  r.ncom = static_cast<int>(rows(coms_));
  r.nfac = static_cast<int>(numel(facs_));
  results(static_cast<std::size_t>(r.ncom), static_cast<std::size_t>(r.nfac), m.states, r);
  return r;
}

// Returns early at two levels, so a caller that needs only the top level never has a record
// refused for its states. Pointers in the result refer to the record's own arrays.
MixParts MixtureRecord::parts(const MixMessages& m, bool withstates, bool initial) const {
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
  // Order and duplicates are not checked here. An entry such as 2.5 passes when Facs has at least
  // 3 elements and names factor 2, as factor() truncates it.
  for (std::size_t k = 0; k < p.v; ++k)
    if (!(p.used[k] >= 1.0 && p.used[k] <= static_cast<double>(p.nfac))) fail(m.states);
  if (!initial) return p;
  const mxArray *dfm0 = field(states_, ST_DFM0), *dfcs0 = field(states_, ST_DFCS0);
  // These are optional at this point: an array of the wrong kind leaves a null pointer and a count
  // of zero, and the code that needs the values has to compare against that count.
  if (isrealdouble(dfm0)) { p.dfm0 = mxGetPr(dfm0); p.ndfm0 = numel(dfm0); }
  if (isrealdouble(dfcs0)) { p.dfcs0 = mxGetPr(dfcs0); p.ndfcs0 = numel(dfcs0); }
  return p;
}

FadeView MixtureRecord::fade(const MixtureRecord* alt) const {
  const MixParts p = parts(MIXFAULTS);
  // The alternative: its factors and dfcs (its states are not needed).
  MixParts a;
  if (alt) {
    a = alt->parts(ALTFAULTS, false);
    // Forgetting pairs factors by position, so the alternative needs at least v factors, whatever
    // the indices in states.facs are. With states.facs = [2 5], the targets are the alternative's
    // factors 1 and 2.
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
    // The factor is bound before its target because the target is read against the factor's own r.
    f.factor[k] = flattenstats(p.factor(k));
    if (alt) f.target[k] = flattentarget(mxGetCell(a.facs, static_cast<mwIndex>(k)), f.factor[k].r);
  }
  return f;
}

template <class Leaf>
void MixtureRecord::visitwrites(unsigned parts, Leaf leaf) const {
  // A malformed part ends the walk quietly instead of failing; refusing is left to the views.
  // own() and keep() share this walk, so they cover the same arrays for the same parts.
  if (!single(mix_)) return;
  if (parts & writes::COUNTS)
    for (std::size_t i = 0; i < std::size(counts_); ++i)
      leaf(mix_, writable::MIXTURE[i].field, &counts_[i]);
  if (!(parts & (writes::FACTORS | writes::RECORD)) || !single(states_)) return;
  if (parts & writes::RECORD) {
    findresults();
    for (std::size_t i = 0; i < NRESULTS; ++i) leaf(states_, writable::STATES[i].field, &results_[i]);
  }
  if (!(parts & writes::FACTORS) || !facs_ || !mxIsCell(facs_) || !isrealdouble(used_)) return;
  const std::size_t nfac = numel(facs_), v = numel(used_);
  const double* u = mxGetPr(used_);
  // A factor named twice is visited once: a second replacement would
  // leave the first one's data to a writer that has already bound it.
  std::vector<bool> seen(nfac, false);
  for (std::size_t k = 0; k < v; ++k) {
    // Entries that name no element of Facs are skipped, which also drops NaN before the cast to an
    // index.
    if (!(u[k] >= 1.0 && u[k] <= static_cast<double>(nfac))) continue;
    const std::size_t i = static_cast<std::size_t>(u[k]) - 1;
    if (seen[i]) continue;
    seen[i] = true;
    mxArray* fac = mxGetCell(facs_, static_cast<mwIndex>(i));
    if (!single(fac)) continue;
    // The record keeps no pointer to a factor's own arrays, so the slot is null and the leaf has
    // to look the field up in the factor.
    for (const Field& f : writable::FACTOR) leaf(fac, f, nullptr);
  }
}

void MixtureRecord::own(unsigned parts) {
  visitwrites(parts, [](mxArray* s, const Field& f, mxArray* const* slot) {
    mxArray* fresh = ownleaf(s, f);
    // The cached pointer must follow the replacement, otherwise later views would still bind, and
    // write to, the array shared with the caller. A null result leaves the slot as it was.
    if (fresh && slot) *const_cast<mxArray**>(slot) = fresh;
  });
}

void MixtureRecord::keep(unsigned parts, Rollback& rb) const {
  visitwrites(parts, [&rb](mxArray* s, const Field& f, mxArray* const* slot) {
    // Where the record caches the array, the cached pointer is used; for factor arrays it is
    // looked up again.
    rb.keep(slot ? *slot : field(s, f));
  });
}

long long mixupdt(mxArray* Mix, int status, bool skip) {
  MixStep step(MixtureRecord(Mix).step(), datasource());
  step.skipmissing(skip);
  step.update(status);
  return step.skipped();
}

void mixfade(const MixtureRecord& mix, double lambda, double mu, const mxArray* alt) {
  const MixtureRecord a(alt);
  fademixture(mix.fade(alt ? &a : nullptr), lambda, mu);
}

// Weights lie record after record, ncom at a time, which is column order already, so one copy
// fills the matrix: 6 weights with ncom = 2 give 2 x 3. The size of w must be a multiple of ncom;
// ncom = 0 gives no columns.
ArrayPtr weightsmatrix(const std::vector<double>& w, std::size_t ncom) {
  std::size_t n = ncom ? w.size() / ncom : 0;
  ArrayPtr W = newmatrix(ncom, n);
  if (!w.empty()) std::memcpy(mxGetPr(W.get()), w.data(), w.size() * sizeof(double));
  return W;
}

// The weights are taken after the update, which writes them into the record, and before
// forgetting. The alternative is read only if the run forgets.
void mixeststep(const MixtureRecord& rec, const RunSpec& run, const mxArray* alt) {
  dataglobals();
  MixStep step(rec.step(), datasource());
  step.skipmissing(run.skipmissing);
  step.update(run.status);
  if (run.skipped) *run.skipped += step.skipped();
  if (run.weights) {
    RunView one = rec.run();
    run.weights->assign(one.comwgs, one.comwgs + one.ncom);
  }
  if (forgets(run)) mixfade(rec, run.frg, run.frg, alt);
}

void mixestrun(const MixtureRecord& rec, const mxArray* ndat, const RunSpec& asked,
               const mxArray* alt) {
  // The data source is opened before the views are built, so faults in the record's data selection
  // are told ahead of those of the step.
  int last = dataopen(rec.array(), ndat);
  // The mixture is checked once; every record then runs on the resolved
  // step (its arrays change only in value during the run).
  RunTotals totals(rec.run());
  MixStep step(rec.step(), datasource());
  const MixtureRecord a(alt);
  RunSpec run = asked;
  // The callback holds references to rec, a and alt, which is sound because all three outlive
  // runrecords. It builds the forgetting view when called, not here.
  if (forgets(run)) run.fadeof = [&rec, &a, alt] { return rec.fade(alt ? &a : nullptr); };
  runrecords(step, totals, datasource(), last, run);
}

double forgetting(const mxArray* frg) {
  // Anything but a single real number becomes NaN, which the negated range test below refuses
  // together with 0, negative rates and rates above 1.
  const double rate = isrealdouble(frg) && numel(frg) == 1 ? mxGetPr(frg)[0] : NAN;
  if (!(rate > 0 && rate <= 1)) fail("invalid forgetting");
  return rate;
}

void mixestimate(const MixtureRecord& mix, double frg, const mxArray* ndat, const mxArray* alt,
                 std::vector<double>* weights, MissingOption* missing) {
  RunSpec run;
  run.frg = frg;
  run.weights = weights;
  if (missing) {
    run.skipmissing = missing->skip;
    run.skipped = &missing->skipped;
  }
  // Only the first value decides: 1, 1.7 and [1 2 3] all mean a single step, while an empty ndat
  // goes to the run.
  const bool onestep =
      !ndat || (isrealdouble(ndat) && numel(ndat) > 0 && std::trunc(mxGetPr(ndat)[0]) == 1.0);
  if (onestep)
    mixeststep(mix, run, alt);
  else
    mixestrun(mix, ndat, run, alt);
}

// ------------------------------------------------------------ flattening

namespace {

const char* const BADSTATE = "invalid flattening state";

double dfmof(const mxArray* fac) {
  const mxArray* d = field(fac, FAC_DFM);
  if (!isrealdouble(d) || mxIsEmpty(d)) fail("invalid dfm of a factor");
  return mxGetPr(d)[0];
}

// The totals of the used factors' dfm and dfm0 (sd0 null when only the
// current total is wanted), each factor's dfm read before its dfm0.
void totals(const MixParts& p, double* sd, double* sd0) {
  std::vector<double> dfm(p.v), dfm0(sd0 ? p.v : 0);
  for (std::size_t k = 0; k < p.v; ++k) {
    dfm[k] = dfmof(p.factor(k));
    if (!sd0) continue;
    // dfm0 is indexed by factor index, while dfm[k] goes by position: for used = [2 5] the
    // elements read are dfm0[1] and dfm0[4]. A null dfm0 has a count of zero, so it is refused
    // here.
    std::size_t f = static_cast<std::size_t>(p.used[k]) - 1;
    if (f >= p.ndfm0) fail(MIXFAULTS.states);
    dfm0[k] = p.dfm0[f];
  }
  *sd = widentotal(dfm.data(), dfm.size());
  if (sd0) *sd0 = widentotal(dfm0.data(), dfm0.size());
}

// The view of what flattening changes: every used factor's statistics and,
// with an alternative, the alternative's factor of the same index.
WidenView widenview(const MixParts& p, const MixParts* a) {
  WidenView w;
  w.dfcs = p.dfcs;
  w.ndfcs = p.ndfcs;
  w.factor.resize(p.v);
  w.keepnoise.resize(p.v);
  if (a) {
    w.altdfcs = a->dfcs;
    w.target.resize(p.v);
  }
  for (std::size_t k = 0; k < p.v; ++k) {
    const mxArray* fac = p.factor(k);
    w.factor[k] = flattenstats(fac);
    w.keepnoise[k] = factortype(fac) == 4.0;
    std::size_t f = static_cast<std::size_t>(p.used[k]) - 1;
    // The target is found by factor index, unlike in fade(); widen() has already checked that the
    // alternative has that many factors.
    if (a) w.target[k] = flattentarget(mxGetCell(a->facs, static_cast<mwIndex>(f)), w.factor[k].r);
  }
  return w;
}

// Flattening of the read mixture p toward alt (or null).
void widen(const MixParts& p, const double* lambdain, const double* muin, const mxArray* alt) {
  MixParts a;
  if (alt) {
    // The alternative's states matter only for its dfm total, so they are read only when lambda
    // has to be computed. Every count of p is flattened, hence the alternative must have at least
    // as many, not just ncom.
    a = MixtureRecord(alt).parts(ALTFAULTS, !lambdain);
    if (a.ndfcs < p.ndfcs) fail(ALTFAULTS.record);
    for (std::size_t k = 0; k < p.v; ++k)
      if (p.used[k] > static_cast<double>(a.nfac)) fail(ALTFAULTS.record);
  }
  // The rates: the totals are read (and refused) before the factors are.
  double lambda = lambdain ? *lambdain : 0.0, mu = muin ? *muin : 0.0;
  if (!lambdain) {
    // Without an alternative the target total is that of flat values, 0.1 for each used factor, so
    // 5 factors give 0.5; an alternative replaces it by its own total.
    double sd, sd0, A = 0.1 * static_cast<double>(p.v);
    totals(p, &sd, &sd0);
    if (alt) totals(a, &A, nullptr);
    lambda = factorwidenrate(sd, sd0, A);
  }
  if (!muin) {
    double C = alt ? widentotal(a.dfcs, a.ndfcs) : 0.1 * static_cast<double>(p.ncom);
    mu = countwidenrate(widentotal(p.dfcs, p.ndfcs), widentotal(p.dfcs0, p.ndfcs0), C);
  }
  widenmixture(widenview(p, alt ? &a : nullptr), lambda, mu);
}

// The order of the cells is a contract with widenstep(), which reads them back by position. The
// reference is copied so that later passes, which change the mixture in place, do not move it.
ArrayPtr statecell(const WidenSchedule& s, const mxArray* ref) {
  ArrayPtr state = newcell(1, 6);
  setcell(state.get(), 0, newscalar(s.A));
  setcell(state.get(), 1, newscalar(s.C));
  setcell(state.get(), 2, newscalar(s.B));
  setcell(state.get(), 3, newscalar(s.E));
  setcell(state.get(), 4, newscalar(s.effective));
  setcell(state.get(), 5, deepcopy(ref));
  return state;
}

}  // namespace

void dftotals(const mxArray* mix, double* sd, double* sd0) {
  totals(MixtureRecord(mix).parts(MIXFAULTS, true, true), sd, sd0);
}

void mixwiden(const MixtureRecord& mix, const double* lambdain, const double* muin,
              const mxArray* alt) {
  widen(mix.parts(MIXFAULTS, true, true), lambdain, muin, alt);
}

ArrayPtr widenstart(const MixtureRecord& mix, double n, double N, double frg) {
  WidenSchedule s = widenschedule(n, N, frg);
  MixParts p = mix.parts(MIXFAULTS, true, true);
  double sd, sd0;
  // Totals and rates are computed from the values before flattening, so this has to precede
  // widen(). Passing both rates keeps widen() from computing its own.
  totals(p, &sd, &sd0);
  WidenRates r = widenstartrates(sd, sd0, widentotal(p.dfcs, p.ndfcs), widentotal(p.dfcs0, p.ndfcs0),
                                 p.ncom, p.nf);
  widen(p, &r.lambda, &r.mu, nullptr);
  // Taken after widen(), so the stored reference is the flattened mixture and not the one that
  // came in.
  return statecell(s, mix.array());
}

void widenstep(const MixtureRecord& mix, mxArray* state) {
  if (numel(state) < 6) fail(BADSTATE);
  double v[5];
  // All five numbers and the reference are read and checked before the mixture is touched, so a
  // bad state changes nothing.
  for (int i = 0; i < 5; ++i) v[i] = scalar(mxGetCell(state, static_cast<mwIndex>(i)), BADSTATE);
  const mxArray* ref = mxGetCell(state, 5);
  if (!ref || !mxIsStruct(ref)) fail(BADSTATE);
  WidenSchedule s{v[0], v[1], v[2], v[3], v[4]};  // A, C, B, E, effective
  WidenRates r = widensteprates(s);
  mixwiden(mix, &r.lambda, &r.mu, ref);
  // The rates come from the accumulators as they stood before this pass, so advancing waits until
  // the flattening has succeeded; a failure leaves the state ready for the same pass. Only A and C
  // are written back, and the other cells serve every pass unchanged.
  widenadvance(s);
  setcell(state, 0, newscalar(s.A));
  setcell(state, 1, newscalar(s.C));
}

}  // namespace dyad
