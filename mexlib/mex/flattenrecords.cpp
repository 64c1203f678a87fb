#include "flattenrecords.h"

#include <vector>

#include "factorrecords.h"
#include "records.h"
#include "../model/mixture/widen.h"

namespace dyad {

namespace {

const char* const BADMIX = "invalid mixture";
const char* const BADSTATES = "invalid states of a mixture";
const char* const BADALT = "invalid alternative mixture";
const char* const BADSTATE = "invalid flattening state";

// The parts of a factor-based mixture that flattening and forgetting use,
// checked so that no index leaves its array.
struct MixParts {
  mxArray* facs;  // cell of factors
  std::size_t nfac;
  std::size_t ncom, nf;  // rows and columns of coms
  double* dfcs;
  std::size_t ndfcs;
  const double* used;  // states.facs, 1-based factor indices
  std::size_t v;
  const double* dfm0;
  std::size_t ndfm0;
  const double* dfcs0;
  std::size_t ndfcs0;
};

// The mixture itself is refused with BADMIX or BADSTATES; an alternative
// (alt) with BADALT, and it needs its states only where its own totals are
// taken (needstates).
MixParts partsof(const mxArray* mix, bool alt, bool needstates = true) {
  const char* message = alt ? BADALT : BADMIX;
  if (!mix || !mxIsStruct(mix) || mxIsEmpty(mix)) fail(message);
  MixParts p{};
  p.facs = field(mix, MIX_FACS);
  const mxArray* coms = field(mix, MIX_COMS);
  mxArray* dfcs = field(mix, MIX_DFCS);
  const mxArray* st = field(mix, MIX_STATES);
  if (!p.facs || !mxIsCell(p.facs) || !isrealdouble(coms) || !isrealdouble(dfcs)) fail(message);
  p.nfac = numel(p.facs);
  p.ncom = rows(coms);
  p.nf = cols(coms);
  p.dfcs = mxGetPr(dfcs);
  p.ndfcs = numel(dfcs);
  if (p.ndfcs < p.ncom) fail(message);
  if (!needstates) return p;
  const char* badstates = alt ? BADALT : BADSTATES;
  const mxArray* used = field(st, ST_FACS);
  if (!isrealdouble(used)) fail(badstates);
  p.used = mxGetPr(used);
  p.v = numel(used);
  for (std::size_t k = 0; k < p.v; ++k)
    if (!(p.used[k] >= 1.0 && p.used[k] <= static_cast<double>(p.nfac))) fail(badstates);
  const mxArray* dfm0 = field(st, ST_DFM0);
  const mxArray* dfcs0 = field(st, ST_DFCS0);
  if (isrealdouble(dfm0)) {
    p.dfm0 = mxGetPr(dfm0);
    p.ndfm0 = numel(dfm0);
  }
  if (isrealdouble(dfcs0)) {
    p.dfcs0 = mxGetPr(dfcs0);
    p.ndfcs0 = numel(dfcs0);
  }
  return p;
}

mxArray* factorat(const MixParts& p, std::size_t k) {
  return mxGetCell(p.facs, static_cast<mwIndex>(p.used[k]) - 1);
}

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
    dfm[k] = dfmof(factorat(p, k));
    if (!sd0) continue;
    std::size_t f = static_cast<std::size_t>(p.used[k]) - 1;
    if (f >= p.ndfm0) fail(BADSTATES);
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
    const mxArray* fac = factorat(p, k);
    w.factor[k] = flattenstats(fac);
    w.keepnoise[k] = factortype(fac) == 4.0;
    std::size_t f = static_cast<std::size_t>(p.used[k]) - 1;
    if (a) w.target[k] = flattentarget(mxGetCell(a->facs, static_cast<mwIndex>(f)), w.factor[k].r);
  }
  return w;
}

}  // namespace

void dftotals(const mxArray* mix, double* sd, double* sd0) {
  totals(partsof(mix, false), sd, sd0);
}

void mixwiden(mxArray* mix, const double* lambdain, const double* muin, const mxArray* alt) {
  MixParts p = partsof(mix, false);
  MixParts a{};
  if (alt) {
    a = partsof(alt, true, !lambdain);
    if (a.ndfcs < p.ndfcs) fail(BADALT);
    for (std::size_t k = 0; k < p.v; ++k)
      if (p.used[k] > static_cast<double>(a.nfac)) fail(BADALT);
  }
  // The rates: the totals are read (and refused) before the factors are.
  double lambda, mu;
  if (lambdain) {
    lambda = *lambdain;
  } else {
    double sd, sd0;
    totals(p, &sd, &sd0);
    double A;
    if (alt) {
      totals(a, &A, nullptr);
    } else {
      A = 0.1 * static_cast<double>(p.v);
    }
    lambda = factorwidenrate(sd, sd0, A);
  }
  if (muin) {
    mu = *muin;
  } else {
    double C = alt ? widentotal(a.dfcs, a.ndfcs) : 0.1 * static_cast<double>(p.ncom);
    mu = countwidenrate(widentotal(p.dfcs, p.ndfcs), widentotal(p.dfcs0, p.ndfcs0), C);
  }
  widenmixture(widenview(p, alt ? &a : nullptr), lambda, mu);
}

namespace {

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

ArrayPtr widenstart(mxArray* mix, double n, double N, double frg) {
  WidenSchedule s = widenschedule(n, N, frg);
  MixParts p = partsof(mix, false);
  double sd, sd0;
  totals(p, &sd, &sd0);
  WidenRates r = widenstartrates(sd, sd0, widentotal(p.dfcs, p.ndfcs), widentotal(p.dfcs0, p.ndfcs0),
                                 p.ncom, p.nf);
  mixwiden(mix, &r.lambda, &r.mu, nullptr);
  return statecell(s, mix);
}

void widenstep(mxArray* mix, mxArray* state) {
  if (numel(state) < 6) fail(BADSTATE);
  double v[5];
  for (int i = 0; i < 5; ++i) v[i] = scalar(mxGetCell(state, static_cast<mwIndex>(i)), BADSTATE);
  const mxArray* ref = mxGetCell(state, 5);
  if (!ref || !mxIsStruct(ref)) fail(BADSTATE);
  WidenSchedule s;
  s.A = v[0];
  s.C = v[1];
  s.B = v[2];
  s.E = v[3];
  s.effective = v[4];
  WidenRates r = widensteprates(s);
  mixwiden(mix, &r.lambda, &r.mu, ref);
  widenadvance(s);
  setcell(state, 0, newscalar(s.A));
  setcell(state, 1, newscalar(s.C));
}

}  // namespace dyad
