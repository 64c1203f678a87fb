/*
 * Pulls a mixture's statistics in place toward an alternative mixture or built-in flat values, at
 * given rates or at rates computed from totals. The inner widen checks the alternative, settles
 * both rates, gathers pointers to the used factors' statistics and hands them to widenmixture. For
 * repeated passes widenstart must come first, since widenstep reads and updates the state cell it
 * returns.
 */
#include "flattenrecords.h"

#include <vector>

#include "factorrecords.h"
#include "../model/mixture/widen.h"

namespace dyad {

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
    // used holds 1-based factor numbers, and p.dfm0 is indexed by factor, not by k: if used[0] is
    // 3, the first used factor is paired with p.dfm0[2].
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
    if (a) w.target[k] = flattentarget(mxGetCell(a->facs, static_cast<mwIndex>(f)), w.factor[k].r);
  }
  return w;
}

// Flattening of the read mixture p toward alt (or null).
void widen(const MixParts& p, const double* lambdain, const double* muin, const mxArray* alt) {
  MixParts a;
  if (alt) {
    a = MixtureRecord(alt).parts(ALTFAULTS, !lambdain);
    if (a.ndfcs < p.ndfcs) fail(ALTFAULTS.record);
    // widenview indexes the alternative's cells by p's factor numbers, so each must exist there.
    for (std::size_t k = 0; k < p.v; ++k)
      if (p.used[k] > static_cast<double>(a.nfac)) fail(ALTFAULTS.record);
  }
  // The rates: the totals are read (and refused) before the factors are.
  double lambda = lambdain ? *lambdain : 0.0, mu = muin ? *muin : 0.0;
  // A null pointer asks for a computed rate; a pointer to 0 is a given rate, used as 0.
  if (!lambdain) {
    // A defaults to 0.1 per used factor, so 0.4 for four; an alternative replaces it with its own
    // dfm total.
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

ArrayPtr statecell(const WidenSchedule& s, const mxArray* ref) {
  ArrayPtr state = newcell(1, 6);
  setcell(state.get(), 0, newscalar(s.A));
  setcell(state.get(), 1, newscalar(s.C));
  setcell(state.get(), 2, newscalar(s.B));
  setcell(state.get(), 3, newscalar(s.E));
  setcell(state.get(), 4, newscalar(s.effective));
  // The reference is a copy, so later passes that change mix leave it alone.
  setcell(state.get(), 5, deepcopy(ref));
  return state;
}

}  // namespace

void dftotals(const mxArray* mix, double* sd, double* sd0) {
  totals(MixtureRecord(mix).parts(MIXFAULTS), sd, sd0);
}

void mixwiden(mxArray* mix, const double* lambdain, const double* muin, const mxArray* alt) {
  widen(MixtureRecord(mix).parts(MIXFAULTS), lambdain, muin, alt);
}

ArrayPtr widenstart(mxArray* mix, double n, double N, double frg) {
  WidenSchedule s = widenschedule(n, N, frg);
  MixParts p = MixtureRecord(mix).parts(MIXFAULTS);
  double sd, sd0;
  totals(p, &sd, &sd0);
  WidenRates r = widenstartrates(sd, sd0, widentotal(p.dfcs, p.ndfcs), widentotal(p.dfcs0, p.ndfcs0),
                                 p.ncom, p.nf);
  widen(p, &r.lambda, &r.mu, nullptr);
  // The state is built after widen has run; built earlier, it would keep the unflattened mixture
  // as reference.
  return statecell(s, mix);
}

void widenstep(mxArray* mix, mxArray* state) {
  if (numel(state) < 6) fail(BADSTATE);
  double v[5];
  for (int i = 0; i < 5; ++i) v[i] = scalar(mxGetCell(state, static_cast<mwIndex>(i)), BADSTATE);
  const mxArray* ref = mxGetCell(state, 5);
  if (!ref || !mxIsStruct(ref)) fail(BADSTATE);
  WidenSchedule s{v[0], v[1], v[2], v[3], v[4]};  // A, C, B, E, effective
  WidenRates r = widensteprates(s);
  mixwiden(mix, &r.lambda, &r.mu, ref);
  // The accumulators advance only after the flattening went through, so a failing pass leaves
  // state as it was. B, E, effective and the reference keep their values from widenstart.
  widenadvance(s);
  setcell(state, 0, newscalar(s.A));
  setcell(state, 1, newscalar(s.C));
}

}  // namespace dyad
