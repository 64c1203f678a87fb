// The one-record quasi-Bayes step of a factor-based estimator mixture.
#include "step.h"

#include <cmath>
#include <cstring>

#include "../../core/error.h"
#include "../../math/logsumexp.h"
#include "../../math/specfun.h"

namespace dyad {

namespace {

// Half the natural logarithm of pi, to six decimal places, as the step
// uses it.
const double HALFLNPI = 0.572365;

}  // namespace

std::size_t positionof(const double* facs, std::size_t v, double x) {
  std::size_t lo = 0, hi = v;
  while (lo < hi) {
    std::size_t mid = (lo + hi) / 2;
    if (facs[mid] < x) lo = mid + 1;
    else hi = mid;
  }
  return lo < v && facs[lo] == x ? lo : v;
}

MixStep::MixStep(StepView view, DataSource& src) : m_(std::move(view)), src_(src) {
  const std::size_t v = m_.v, ncom = m_.ncom, nf = m_.nf;
  ll_.resize(v);
  pg_.resize(v);
  closed_.resize(v);
  ex_.resize(ncom);
  int rmax = 1;
  for (const FactorView& f : m_.factor) rmax = f.r > rmax ? f.r : rmax;
  tmp_.resize(static_cast<std::size_t>(rmax));
  dn_.resize(static_cast<std::size_t>(rmax));
  // Each factor's data vector is resolved once, and every factor gets its
  // own room for the record's vector (kept from the prediction for the
  // update), its reduced vector and its gains.
  at_.resize(v);
  xat_.resize(v);
  fills_.resize(v);
  from_.resize(v);
  gap_.assign(v, 0);
  kept_.reserve(v);
  keptat_.reserve(v);
  userat_.resize(v);
  redat_.resize(v);
  std::size_t total = 0, regressors = 0, square = 0;
  for (std::size_t k = 0; k < v; ++k) {
    const std::size_t r = static_cast<std::size_t>(m_.factor[k].r);
    at_[k] = total;
    redat_[k] = square;
    total += r;
    regressors += r - 1;
    square += r * r;
  }
  red_.assign(square, 0.0);
  plans_.assign(2 * regressors + total, 0);
  x_.assign(total, 0.0);
  pivots_.assign(total, 0.0);
  gains_.assign(total, 0.0);
  members_.resize(ncom * nf);
  plan_.resize(v);
  std::size_t nu = 0;
  for (std::size_t k = 0; k < v; ++k) {
    userat_[k] = nu;
    nu += m_.nusers[k];
  }
  userix_.resize(nu);
  for (std::size_t k = 0; k < v; ++k)
    for (std::size_t j = 0; j < m_.nusers[k]; ++j)
      userix_[userat_[k] + j] = static_cast<std::size_t>(m_.users[k][j]) - 1;
  for (std::size_t i = 0; i < ncom * nf; ++i) members_[i] = positionof(m_.facs, v, std::trunc(m_.coms[i]));
  for (std::size_t k = 0, q = 0; k < v; ++k) {
    const FactorView& f = m_.factor[k];
    planvector(plan_[k], f.ychn, f.str, f.r, plans_.data() + q);
    q += 3 * static_cast<std::size_t>(f.r) - 2;
  }
  for (const FactorView& f : m_.factor) anylarge_ = anylarge_ || f.r > LARGE;
  // The update chains: all but their weights stay as they are set here.
  chains_.resize(v);
  for (std::size_t k = 0; k < v; ++k) {
    const FactorView& f = m_.factor[k];
    chains_[k] = ReductionChain{pivots_.data() + at_[k], f.LD, static_cast<std::size_t>(f.r) + 1, f.r,
                                0.0, gains_.data() + at_[k], 0.0};
  }
  // Factors of one channel and structure (as in most mixtures: each
  // component models the same channels) read one data vector: it is
  // filled once per record, by the first of them.
  for (std::size_t k = 0; k < v; ++k) {
    xat_[k] = at_[k];
    fills_[k] = 1;
    from_[k] = k;
    const FactorView& a = m_.factor[k];
    const std::size_t bytes = 2 * (static_cast<std::size_t>(a.r) - 1) * sizeof(double);
    for (std::size_t j = 0; j < k; ++j) {
      const FactorView& b = m_.factor[j];
      if (b.r == a.r && std::memcmp(&b.ychn, &a.ychn, sizeof a.ychn) == 0 &&
          (bytes == 0 || std::memcmp(b.str, a.str, bytes) == 0)) {
        xat_[k] = xat_[j];
        fills_[k] = 0;
        from_[k] = j;
        break;
      }
    }
  }
}

void MixStep::update(int status) {
  const std::size_t v = m_.v, ncom = m_.ncom, nf = m_.nf;
  const double* facs = m_.facs;
  double* dfcs = m_.dfcs;
  double *comlls = m_.comlls, *mixll = m_.mixll, *comwgs = m_.comwgs, *facwgs = m_.facwgs,
         *faceps = m_.faceps;
  const FactorView* view = m_.factor.data();
  double* x = x_.data();
  DataSource& src = src_;

  // 1. The prior weights: the logarithm of each count, less that of the
  // sum of every entry of dfcs.
  double S = 0.0;
  for (std::size_t c = 0; c < m_.ndfcs; ++c) S += dfcs[c];
  const double lnS = std::log(S);

  // 2. Factor predictions: the log-normaliser after a trial update by the
  // record, less the one before it. It is formed from the reduced data
  // vector (which the update below reuses) where the trial update takes no
  // unusual branch, else from the trial diagonal itself.
  double* tmp = tmp_.data();
  double* dn = dn_.data();
  double* ll = ll_.data();
  PivotGain* pg = pg_.data();
  char* closed = closed_.data();
  double* pivots = pivots_.data();
  double* red = red_.data();
  ReductionChain* chains = chains_.data();
  // Every factor's reduced vector and the non-logarithmic part of its
  // prediction first, then the logarithms of all: each factor's work is a
  // chain of dependent operations, and the chains of different factors
  // overlap only when they lie close together. When missing values are
  // skipped, a factor whose vector is not finite is marked in gap and left
  // out from here on.
  char* gap = gap_.data();
  bool gaps = false;
  if (!skip_) {
    for (std::size_t k = 0; k < v; ++k) {
      const FactorView& f = view[k];
      double* xk = x + xat_[k];
      double* ck = pivots + at_[k];
      if (fills_[k]) src.fillvector(plan_[k], xk);
      ldpivots(f.LD, xk, ck, red + redat_[k], f.r);
      closed[k] = pivotgainprepare(ck, f.LD, *f.dfm, f.r, pg[k]);
    }
  } else {
    for (std::size_t k = 0; k < v; ++k) {
      const FactorView& f = view[k];
      double* xk = x + xat_[k];
      double* ck = pivots + at_[k];
      gap[k] = fills_[k] ? !src.fillvectorfinite(plan_[k], xk) : gap[from_[k]];
      if (gap[k]) {
        gaps = true;
        closed[k] = 0;  // the left-out factors are met on the rare path below
        continue;
      }
      ldpivots(f.LD, xk, ck, red + redat_[k], f.r);
      closed[k] = pivotgainprepare(ck, f.LD, *f.dfm, f.r, pg[k]);
    }
  }
  // The factors left out of this record, or null when there are none (a
  // complete record takes the path it takes without skipping).
  const char* left = gaps ? gap : nullptr;
  if (left) {
    std::size_t ngaps = 0;
    for (std::size_t k = 0; k < v; ++k) ngaps += gap[k] ? 1 : 0;
    skipped_ += static_cast<long long>(ngaps);
    if (!anyevidence(left)) {
      noevidence(status);
      return;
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
    if (left && left[k]) {
      ll[k] = 0.0;  // no evidence: the factor's channel is marginalised out
      continue;
    }
    // The trial diagonal itself (with the reduction's warnings).
    const FactorView& f = view[k];
    std::memcpy(tmp, x + xat_[k], static_cast<std::size_t>(f.r) * sizeof(double));
    ldtrialdiag(f.LD, tmp, dn, f.r);
    ll[k] = lognormgain(dn, f.LD, *f.dfm, f.r) - HALFLNPI;
  }
  // 3. Component predictions with their prior weights.
  for (std::size_t c = 0; c < ncom; ++c) {
    double sl = 0.0;
    for (std::size_t j = 0; j < nf; ++j) sl += ll[members_[c + j * ncom]];
    comlls[c] = sl + std::log(dfcs[c]) - lnS;
  }
  // 4. Mixture prediction, the log-sum-exp with the largest term E taken
  // out. The terms are kept for the weights below, which are taken
  // relative to the same maximum unless every component lies below -1e60.
  double* ex = ex_.data();
  const ExpTerms lse = expterms(comlls, ncom, ex);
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
  const bool reuse = H == E;
  // Reused, the weights are the terms of sum, in its order.
  double wsum = reuse ? sum : 0.0;
  for (std::size_t c = 0; c < ncom && !reuse; ++c) {
    const double e = std::exp(comlls[c] - H);
    ex[c] = e;
    wsum += e;
  }
  if (ncom > 0 && !(wsum > 0.0 && wsum <= static_cast<double>(ncom))) {
    writemixll();
    fail("component weights cannot be computed: a component log-density is NaN or none is finite");
  }
  for (std::size_t c = 0; c < ncom; ++c) comwgs[c] = ex[c] / wsum;
  // 6. Factor weights.
  for (std::size_t k = 0; k < v; ++k) {
    double w = 0.0;
    for (const std::size_t *u = userix_.data() + userat_[k], *e = u + m_.nusers[k]; u < e; ++u)
      w += comwgs[*u];
    facwgs[static_cast<std::size_t>(facs[k]) - 1] = w;
  }
  if (left)
    for (std::size_t k = 0; k < v; ++k)
      if (left[k]) facwgs[static_cast<std::size_t>(facs[k]) - 1] = 0.0;
  writemixll();
  // 7. Predictions only.
  if (status != 0) return;
  // 8. Factor updates: the reductions of all factors side by side, the
  // new diagonals and the gains first, then the rows of L.
  for (std::size_t k = 0; k < v; ++k) chains[k].w = facwgs[static_cast<std::size_t>(facs[k]) - 1];
  if (left || anylarge_) {
    updatekept(left);
  } else {
    ldchains(chains, v);
    applygains();
  }
  for (std::size_t k = 0; k < v; ++k) {
    std::size_t N = static_cast<std::size_t>(facs[k]);
    if (left && left[k]) {
      faceps[N - 1] = 0.0;
      continue;
    }
    faceps[N - 1] = chains[k].err;
    *view[k].dfm += facwgs[N - 1];
  }
  // 9. Dirichlet counts.
  for (std::size_t c = 0; c < ncom; ++c) dfcs[c] += comwgs[c];
}

// The rows of L of every factor by the gains of its chain.
void MixStep::applygains() {
  const FactorView* view = m_.factor.data();
  for (std::size_t k = 0; k < m_.v; ++k)
    ldapplygains(view[k].LD, pivots_.data() + at_[k], red_.data() + redat_[k], gains_.data() + at_[k],
                 view[k].r);
}

// Whether a factor named in coms is not left out of the record.
bool MixStep::anyevidence(const char* gap) const {
  for (const std::size_t k : members_)
    if (!gap[k]) return true;
  return false;
}

// A record in which no component has a factor with a finite data vector
// carries no evidence: its results are 0 (what it adds to the totals of a
// run) and nothing is learnt from it.
void MixStep::noevidence(int status) {
  for (std::size_t c = 0; c < m_.ncom; ++c) {
    m_.comlls[c] = 0.0;
    m_.comwgs[c] = 0.0;
  }
  *m_.mixll = 0.0;
  for (std::size_t k = 0; k < m_.v; ++k) {
    const std::size_t N = static_cast<std::size_t>(m_.facs[k]);
    m_.facwgs[N - 1] = 0.0;
    if (status == 0) m_.faceps[N - 1] = 0.0;
  }
}

// The updates of the factors not left out of the record (gap null: of
// every factor): the chains of the factors of at most 8 entries side by
// side (each chain's values do not depend on its neighbours), then their
// rows of L; a larger factor's chain and rows together, row by row
// (ldchainapply), where its rows hide its chain's latency.
void MixStep::updatekept(const char* gap) {
  const std::size_t v = m_.v;
  kept_.clear();
  keptat_.clear();
  for (std::size_t k = 0; k < v; ++k) {
    if (gap && gap[k]) continue;
    if (m_.factor[k].r > LARGE) {
      ldchainapply(chains_[k], m_.factor[k].LD, red_.data() + redat_[k]);
      continue;
    }
    kept_.push_back(chains_[k]);
    keptat_.push_back(k);
  }
  ldchains(kept_.data(), kept_.size());
  for (std::size_t i = 0; i < kept_.size(); ++i) {
    const std::size_t k = keptat_[i];
    const FactorView& f = m_.factor[k];
    chains_[k].err = kept_[i].err;
    ldapplygains(f.LD, pivots_.data() + at_[k], red_.data() + redat_[k], gains_.data() + at_[k], f.r);
  }
}

}  // namespace dyad
