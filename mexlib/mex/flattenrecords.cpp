#include "flattenrecords.h"

#include <cmath>

#include "factorrecords.h"
#include "records.h"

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

// The totals of the used factors; sd0 may be null when only the current
// total is wanted.
void totals(const MixParts& p, double* sd, double* sd0) {
  double s = 0.0, s0 = 0.0;
  for (std::size_t k = 0; k < p.v; ++k) {
    s += dfmof(factorat(p, k));
    if (!sd0) continue;
    std::size_t f = static_cast<std::size_t>(p.used[k]) - 1;
    if (f >= p.ndfm0) fail(BADSTATES);
    s0 += p.dfm0[f];
  }
  *sd = s;
  if (sd0) *sd0 = s0;
}

double sum(const double* v, std::size_t n) {
  double s = 0.0;
  for (std::size_t i = 0; i < n; ++i) s += v[i];
  return s;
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
    if (A >= sd) fail("invalid factor flattenning rate");
    lambda = (sd0 - A) / (sd - A);
    if (!(lambda > 0.0 && lambda <= 1.0)) failf("invalid factor flattenning rate %f", lambda);
  }
  if (muin) {
    mu = *muin;
  } else {
    double C = alt ? sum(a.dfcs, a.ndfcs) : 0.1 * static_cast<double>(p.ncom);
    double S = sum(p.dfcs, p.ndfcs), S0 = sum(p.dfcs0, p.ndfcs0);
    if (C >= S) fail("invalid dfcs flattenning rate");
    mu = (S0 - C) / (S - C);
    if (!(mu > 0.0 && mu < 1.0)) failf("invalid dfcs flattenning rate %f", mu);
  }
  // Alternative factors by factor index.
  for (std::size_t k = 0; k < p.v; ++k) {
    std::size_t f = static_cast<std::size_t>(p.used[k]) - 1;
    checkflattenable(factorat(p, k), alt ? mxGetCell(a.facs, static_cast<mwIndex>(f)) : nullptr);
  }
  for (std::size_t i = 0; i < p.ndfcs; ++i)
    p.dfcs[i] = (1.0 - mu) * (alt ? a.dfcs[i] : 0.1) + mu * p.dfcs[i];
  for (std::size_t k = 0; k < p.v; ++k) {
    std::size_t f = static_cast<std::size_t>(p.used[k]) - 1;
    factorwiden(factorat(p, k), alt ? mxGetCell(a.facs, static_cast<mwIndex>(f)) : nullptr, lambda);
  }
  // The mixture is a copy: a rate that corrupts it is refused.
  for (std::size_t i = 0; i < p.ndfcs; ++i)
    if (!(p.dfcs[i] >= 0.0 && std::isfinite(p.dfcs[i])))
      fail("invalid dfcs flattenning rate: the flattened dfcs would be negative");
  for (std::size_t k = 0; k < p.v; ++k)
    if (!statsusable(factorat(p, k)))
      fail("invalid factor flattenning rate: the flattened statistics would be negative");
}

ArrayPtr widenstart(mxArray* mix, double n, double N, double frg) {
  if (n == 1.0) fail("invalid number of passes: n = 1 leaves no pass to flatten toward");
  double effective = frg >= 1.0 ? N : frg * (1.0 - std::pow(frg, N)) / (1.0 - frg);
  MixParts p = partsof(mix, false);
  double sd, sd0;
  totals(p, &sd, &sd0);
  double K = static_cast<double>(p.ncom * p.nf), ncom = static_cast<double>(p.ncom);
  double lambda = (sd0 - 0.1 * K) / (sd - 0.1 * K);
  double mu = (sum(p.dfcs0, p.ndfcs0) - 0.1 * ncom) / (sum(p.dfcs, p.ndfcs) - 0.1 * ncom);
  mixwiden(mix, &lambda, &mu, nullptr);
  ArrayPtr state = newcell(1, 6);
  double inc = 1.0 / (n - 1.0);
  setcell(state.get(), 0, newscalar(0.0));
  setcell(state.get(), 1, newscalar(0.0));
  setcell(state.get(), 2, newscalar(inc));
  setcell(state.get(), 3, newscalar(inc));
  setcell(state.get(), 4, newscalar(effective));
  setcell(state.get(), 5, deepcopy(mix));
  return state;
}

void widenstep(mxArray* mix, mxArray* state) {
  if (numel(state) < 6) fail(BADSTATE);
  double s[5];
  for (int i = 0; i < 5; ++i) s[i] = scalar(mxGetCell(state, static_cast<mwIndex>(i)), BADSTATE);
  const mxArray* ref = mxGetCell(state, 5);
  if (!ref || !mxIsStruct(ref)) fail(BADSTATE);
  double A = s[0], C = s[1], B = s[2], E = s[3];
  double lambda = (B + A) / (A + 1.0), mu = (E + C) / (C + 1.0);
  mixwiden(mix, &lambda, &mu, ref);
  setcell(state, 0, newscalar(A + B));
  setcell(state, 1, newscalar(C + E));
}

}  // namespace dyad
