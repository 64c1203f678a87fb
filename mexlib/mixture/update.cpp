#include "update.h"

#include <cmath>
#include <cstring>

#include "../mex/datasource.h"
#include "../mex/learnrecords.h"
#include "../ld/dydr.h"
#include "../math/logsumexp.h"
#include "../math/specfun.h"
#include "build.h"

namespace dyad {

namespace {

const char* const BADMIX = "invalid mixture: a factor-based estimator mixture is expected";
const char* const BADCOMS = "invalid mixture: coms names a factor that is not used";
const char* const BADSTATES = "invalid mixture: states does not match Facs and coms";
const char* const BADMAPPING = "invalid mixture: states.mapping names a component outside coms";

// Half the natural logarithm of pi, to six decimal places, as the step has
// always used it.
const double HALFLNPI = 0.572365;

// A real double field of states with at least n elements.
double* statesrow(const mxArray* states, const Field& k, std::size_t n) {
  mxArray* a = field(states, k);
  if (!isrealdouble(a) || numel(a) < n) fail(BADSTATES);
  return mxGetPr(a);
}

// Position of factor index x in the ascending used factors, or v.
std::size_t positionof(const double* facs, std::size_t v, double x) {
  std::size_t lo = 0, hi = v;
  while (lo < hi) {
    std::size_t mid = (lo + hi) / 2;
    if (facs[mid] < x) lo = mid + 1;
    else hi = mid;
  }
  return lo < v && facs[lo] == x ? lo : v;
}

}  // namespace

MixStep::MixStep(mxArray* Mix, bool resolve) {
  if (!Mix || !mxIsStruct(Mix) || mxIsEmpty(Mix)) fail(BADMIX);
  mxArray* Facs = field(Mix, MIX_FACS);
  const mxArray* comsa = field(Mix, MIX_COMS);
  mxArray* dfcsa = field(Mix, MIX_DFCS);
  const mxArray* states = field(Mix, MIX_STATES);
  if (!Facs || !mxIsCell(Facs) || !isrealdouble(comsa) || !isrealdouble(dfcsa) ||
      !states || !mxIsStruct(states) || mxIsEmpty(states))
    fail(BADMIX);
  const mxArray* facsa = field(states, ST_FACS);
  if (!isrealdouble(facsa)) fail(BADSTATES);
  std::size_t v = numel(facsa);
  if (v >= MAXFAC) fail("Runtime error in mixupdt, MAXFAC exceeded, see mexlib.\n");

  // Checks: every index is inside its array, so the step below reads and
  // writes only where it may.
  std::size_t nfac = numel(Facs), ncom = rows(comsa), nf = cols(comsa);
  const double* facs = mxGetPr(facsa);
  mxArray* work = field(states, ST_WORKSPACE);
  if (!isrealdouble(work)) fail(BADSTATES);
  // What the step needs of each used factor, found once (by position in
  // facs; v is below MAXFAC, so these tables fit the step's fixed tables).
  for (std::size_t k = 0; k < v; ++k) {
    if (!(facs[k] >= 1.0 && facs[k] <= static_cast<double>(nfac) && facs[k] == std::trunc(facs[k])))
      fail(BADSTATES);
    if (k > 0 && !(facs[k] > facs[k - 1])) fail(BADSTATES);
    view_[k] = factorview(mxGetCell(Facs, static_cast<mwIndex>(facs[k]) - 1));
    if (numel(work) < static_cast<std::size_t>(view_[k].r) * static_cast<std::size_t>(view_[k].r))
      fail("invalid mixture: states.workspace is smaller than a factor's LD");
  }
  const double* coms = mxGetPr(comsa);
  for (std::size_t i = 0; i < ncom * nf; ++i)
    if (positionof(facs, v, std::trunc(coms[i])) == v) fail(BADCOMS);
  if (numel(dfcsa) < ncom) fail(BADSTATES);
  double* dfcs = mxGetPr(dfcsa);
  std::size_t top = v ? static_cast<std::size_t>(facs[v - 1]) : 0;  // largest factor index
  double* comlls = statesrow(states, ST_COMLLS, ncom);
  double* mixll = statesrow(states, ST_MIXLL, 1);
  double* comwgs = statesrow(states, ST_COMWGS, ncom);
  double* facwgs = statesrow(states, ST_FACWGS, top);
  double* faceps = statesrow(states, ST_FACEPS, top);
  const mxArray* mapping = field(states, ST_MAPPING);
  if (!mapping || !mxIsCell(mapping) || numel(mapping) < top) fail(BADSTATES);
  for (std::size_t k = 0; k < v; ++k) {
    const mxArray* u = mxGetCell(mapping, static_cast<mwIndex>(facs[k]) - 1);
    if (!isrealdouble(u)) fail(BADMAPPING);
    users_[k] = mxGetPr(u);
    nusers_[k] = numel(u);
    for (std::size_t j = 0; j < nusers_[k]; ++j)
      if (!(users_[k][j] >= 1.0 && users_[k][j] <= static_cast<double>(ncom))) fail(BADMAPPING);
  }
  // Each factor's data vector is resolved once, and every factor gets its
  // own room for the record's vector (kept from the prediction for the
  // update), its reduced vector and its gains.
  std::size_t total = 0, regressors = 0;
  for (std::size_t k = 0; resolve && k < v; ++k) {
    at_[k] = total;
    total += static_cast<std::size_t>(view_[k].r);
    regressors += static_cast<std::size_t>(view_[k].r) - 1;
  }
  if (resolve) {
    plans_.reset(2 * regressors + total);
    x_.reset(total);
    pivots_.reset(total);
    gains_.reset(total);
    members_.reset(ncom * nf);
    plan_.resize(v);
    std::size_t nu = 0;
    for (std::size_t k = 0; k < v; ++k) {
      userat_[k] = nu;
      nu += nusers_[k];
    }
    userix_.reset(nu);
    for (std::size_t k = 0; k < v; ++k)
      for (std::size_t j = 0; j < nusers_[k]; ++j)
        userix_[userat_[k] + j] = static_cast<std::size_t>(users_[k][j]) - 1;
    for (std::size_t i = 0; i < ncom * nf; ++i) members_[i] = positionof(facs, v, std::trunc(coms[i]));
    for (std::size_t k = 0, q = 0; k < v; ++k) {
      planvector(plan_[k], view_[k].ychn, view_[k].str, view_[k].r, plans_.data() + q);
      q += 3 * static_cast<std::size_t>(view_[k].r) - 2;
    }
    // The update chains: all but their weights stay as they are set here.
    for (std::size_t k = 0; k < v; ++k)
      chains_[k] = ReductionChain{pivots_.data() + at_[k], view_[k].LD,
                                  static_cast<std::size_t>(view_[k].r) + 1, view_[k].r, 0.0,
                                  gains_.data() + at_[k], 0.0};
    // Factors of one channel and structure (as in most mixtures: each
    // component models the same channels) read one data vector: it is
    // filled once per record, by the first of them.
    for (std::size_t k = 0; k < v; ++k) {
      xat_[k] = at_[k];
      fills_[k] = true;
      const FactorView& a = view_[k];
      const std::size_t bytes = 2 * (static_cast<std::size_t>(a.r) - 1) * sizeof(double);
      for (std::size_t j = 0; j < k; ++j) {
        const FactorView& b = view_[j];
        if (b.r == a.r && std::memcmp(&b.ychn, &a.ychn, sizeof a.ychn) == 0 &&
            (bytes == 0 || std::memcmp(b.str, a.str, bytes) == 0)) {
          xat_[k] = xat_[j];
          fills_[k] = false;
          break;
        }
      }
    }
  }
  resolved_ = resolve;
  v_ = v;
  facs_ = facs;
  coms_ = coms;
  ncom_ = ncom;
  nf_ = nf;
  dfcs_ = dfcs;
  ndfcs_ = numel(dfcsa);
  comlls_ = comlls;
  mixll_ = mixll;
  comwgs_ = comwgs;
  facwgs_ = facwgs;
  faceps_ = faceps;
}

void MixStep::update(int status) {
  const std::size_t v = v_, ncom = ncom_, nf = nf_;
  const double* facs = facs_;
  const double* coms = coms_;
  double* dfcs = dfcs_;
  double *comlls = comlls_, *mixll = mixll_, *comwgs = comwgs_, *facwgs = facwgs_,
         *faceps = faceps_;
  const FactorView* view = view_;
  double* x = x_.data();

  // 1. The prior weights: the logarithm of each count, less that of the
  // sum of every entry of dfcs.
  double S = 0.0;
  for (std::size_t c = 0; c < ndfcs_; ++c) S += dfcs[c];
  const double lnS = std::log(S);

  // 2. Factor predictions: the log-normaliser after a trial update by the
  // record, less the one before it. It is formed from the reduced data
  // vector (which the update below reuses) where the trial update takes no
  // unusual branch, else from the trial diagonal itself.
  double tmp[MAXPSI];
  double ll[MAXFAC];
  double dn[MAXPSI];
  PivotGain pg[MAXFAC];
  bool closed[MAXFAC];
  double* pivots = pivots_.data();
  double* gains = gains_.data();
  ReductionChain* chains = chains_;
  // Every factor's reduced vector and the non-logarithmic part of its
  // prediction first, then the logarithms of all: each factor's work is a
  // chain of dependent operations, and the chains of different factors
  // overlap only when they lie close together.
  if (resolved_) {
    for (std::size_t k = 0; k < v; ++k) {
      const FactorView& f = view[k];
      double* xk = x + xat_[k];
      double* ck = pivots + at_[k];
      if (fills_[k]) fillvector(plan_[k], xk);
      ldpivots(f.LD, xk, ck, f.r);
      closed[k] = pivotgainprepare(ck, f.LD, *f.dfm, f.r, pg[k]);
    }
  } else {
    for (std::size_t k = 0; k < v; ++k) {
      const FactorView& f = view[k];
      psifillfactor(f.ychn, f.str, f.r - 1);
      ldpivots(f.LD, PSI, dn, f.r);
      closed[k] = pivotgainprepare(dn, f.LD, *f.dfm, f.r, pg[k]);
    }
  }
  double hbseen = NAN, halfstep = 0.0;  // factors of one dfm in a row share it
  for (std::size_t k = 0; k < v; ++k) {
    if (closed[k]) {
      if (pg[k].rearranged && !(pg[k].hb == hbseen)) {
        hbseen = pg[k].hb;
        halfstep = gammalnhalfstep(hbseen);
      }
      ll[k] = pivotgainvalue(pg[k], halfstep) - HALFLNPI;
      continue;
    }
    // The trial diagonal itself (with the reduction's warnings).
    const FactorView& f = view[k];
    if (resolved_) {
      std::memcpy(tmp, x + xat_[k], static_cast<std::size_t>(f.r) * sizeof(double));
    } else {
      psifillfactor(f.ychn, f.str, f.r - 1);
      std::memcpy(tmp, PSI, static_cast<std::size_t>(f.r) * sizeof(double));
    }
    ldtrialdiag(f.LD, tmp, dn, f.r);
    ll[k] = lognormgain(dn, f.LD, *f.dfm, f.r) - HALFLNPI;
  }
  // 3. Component predictions with their prior weights.
  for (std::size_t c = 0; c < ncom; ++c) {
    double sl = 0.0;
    if (resolved_)
      for (std::size_t j = 0; j < nf; ++j) sl += ll[members_[c + j * ncom]];
    else
      for (std::size_t j = 0; j < nf; ++j) sl += ll[positionof(facs, v, std::trunc(coms[c + j * ncom]))];
    comlls[c] = sl + std::log(dfcs[c]) - lnS;
  }
  // 4. Mixture prediction, the log-sum-exp with the largest term E taken
  // out. The terms are kept (for up to MAXFAC components) for the weights
  // below, which are taken relative to the same maximum unless every
  // component lies below -1e60.
  double ex[MAXFAC];
  const bool keep = ncom <= MAXFAC;
  const ExpTerms lse = expterms(comlls, ncom, keep ? ex : nullptr);
  const double E = lse.max, sum = lse.sum;
  auto writemixll = [&] { *mixll = logsumexp(lse); };
  // 5. Component weights. When every component lies below -1e60 the
  // weights are taken relative to the largest one, so that they do not all
  // underflow. A record for which no weight can be formed (a NaN
  // log-density, or none finite) is refused before any weight is written,
  // so that it cannot spread NaN through the statistics.
  // (H starts from -1e60 where E starts from -1e100: both end at the
  // largest value when it lies above -1e60.)
  double H = E > -1e60 ? E : -1e60;
  if (H == -1e60) {
    double best = -HUGE_VAL;
    for (std::size_t c = 0; c < ncom; ++c)
      if (comlls[c] > best) best = comlls[c];
    if (best > -HUGE_VAL && best < H) H = best;
  }
  const bool reuse = keep && H == E;
  // Reused, the weights are the terms of sum, in its order.
  double wsum = reuse ? sum : 0.0;
  for (std::size_t c = 0; c < ncom && !reuse; ++c) {
    const double e = std::exp(comlls[c] - H);
    if (keep) ex[c] = e;
    wsum += e;
  }
  if (ncom > 0 && !(wsum > 0.0 && wsum <= static_cast<double>(ncom))) {
    writemixll();
    fail("component weights cannot be computed: a component log-density is NaN or none is finite");
  }
  for (std::size_t c = 0; c < ncom; ++c)
    comwgs[c] = (keep ? ex[c] : std::exp(comlls[c] - H)) / wsum;
  // 6. Factor weights (with the indices resolved, in a run).
  for (std::size_t k = 0; k < v; ++k) {
    double w = 0.0;
    if (resolved_)
      for (const std::size_t *u = userix_.data() + userat_[k], *e = u + nusers_[k]; u < e; ++u)
        w += comwgs[*u];
    else
      for (std::size_t j = 0; j < nusers_[k]; ++j)
        w += comwgs[static_cast<std::size_t>(users_[k][j]) - 1];
    facwgs[static_cast<std::size_t>(facs[k]) - 1] = w;
  }
  writemixll();
  // 7. Predictions only.
  if (status != 0) return;
  // 8. Factor updates, 9. Dirichlet counts.
  if (resolved_) {
    // The reductions of all factors side by side: the new diagonals and the
    // gains first, then the rows of L.
    for (std::size_t k = 0; k < v; ++k) chains[k].w = facwgs[static_cast<std::size_t>(facs[k]) - 1];
    ldchains(chains, v);
    for (std::size_t k = 0; k < v; ++k) {
      const FactorView& f = view[k];
      if (k + 1 < v && view[k + 1].r == f.r) {
        // Two factors of one size side by side.
        ldapplygains2(f.LD, view[k + 1].LD, x + xat_[k], x + xat_[k + 1], gains + at_[k],
                      gains + at_[k + 1], f.r);
        ++k;
      } else {
        ldapplygains(f.LD, x + xat_[k], gains + at_[k], f.r);
      }
    }
    for (std::size_t k = 0; k < v; ++k) {
      std::size_t N = static_cast<std::size_t>(facs[k]);
      faceps[N - 1] = chains[k].err;
      *view[k].dfm += facwgs[N - 1];
    }
  } else {
    for (std::size_t k = 0; k < v; ++k) {
      std::size_t N = static_cast<std::size_t>(facs[k]);
      const FactorView& f = view[k];
      psifillfactor(f.ychn, f.str, f.r - 1);
      faceps[N - 1] = ldupdtvec(f.LD, PSI, facwgs[N - 1], f.r);
      *f.dfm += facwgs[N - 1];
    }
  }
  for (std::size_t c = 0; c < ncom; ++c) dfcs[c] += comwgs[c];
}

void mixupdt(mxArray* Mix, int status) {
  MixStep step(Mix, false);
  step.update(status);
}

}  // namespace dyad
