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

MixStep::MixStep(StepView view, DataSource& src) : mix_(std::move(view)), src_(src) {
  layout();
  resolvevectors();
  resolveindices();
  groupupdates();
}

// Every factor's room for the record's vectors, its reduced entries and
// the per-record work, sized once.
void MixStep::layout() {
  const std::size_t v = mix_.v;
  slots_.resize(v);
  ll_.resize(v);
  prepared_.resize(v);
  closed_.resize(v);
  gap_.assign(v, 0);
  terms_.resize(mix_.ncom);
  redat_.resize(v);
  int rmax = 1;
  std::size_t total = 0, square = 0;
  for (const FactorView& f : mix_.factor) {
    const std::size_t r = static_cast<std::size_t>(f.r);
    rmax = f.r > rmax ? f.r : rmax;
    total += r;
    square += r * r;
  }
  trialx_.resize(static_cast<std::size_t>(rmax));
  trialdiag_.resize(static_cast<std::size_t>(rmax));
  vectors_.assign(total, 0.0);
  pivots_.assign(total, 0.0);
  gains_.assign(total, 0.0);
  red_.assign(square, 0.0);
  chains_.resize(v);
  std::size_t at = 0, redat = 0;
  for (std::size_t k = 0; k < v; ++k) {
    const FactorView& f = mix_.factor[k];
    Slot& s = slots_[k];
    s.LD = f.LD;
    s.dfm = f.dfm;
    s.r = f.r;
    s.entry = static_cast<std::size_t>(mix_.facs[k]) - 1;
    s.x = vectors_.data() + at;
    s.pivots = pivots_.data() + at;
    redat_[k] = redat;
    s.red = red_.data() + redat;
    s.pivotsof = smallpivots(f.r);
    s.alone = f.r <= LARGE ? smallupdates(f.r, 1) : nullptr;
    anylarge_ = anylarge_ || f.r > LARGE;
    // The update chain of a large factor: all but its weight stays as set
    // here.
    chains_[k] = ReductionChain{s.pivots, f.LD, static_cast<std::size_t>(f.r) + 1, f.r, 0.0,
                                gains_.data() + at, 0.0};
    at += static_cast<std::size_t>(f.r);
    redat += static_cast<std::size_t>(f.r) * static_cast<std::size_t>(f.r);
  }
}

// Each factor's data vector is resolved once. Factors of one channel and
// structure (as in most mixtures: each component models the same
// channels) read one data vector: it is filled once per record, by the
// first of them.
void MixStep::resolvevectors() {
  const std::size_t v = mix_.v;
  std::size_t ints = 0;
  for (const FactorView& f : mix_.factor) ints += 3 * static_cast<std::size_t>(f.r) - 2;
  planints_.assign(ints, 0);
  plans_.resize(v);
  for (std::size_t k = 0, q = 0; k < v; ++k) {
    const FactorView& a = mix_.factor[k];
    Slot& s = slots_[k];
    planvector(plans_[k], a.ychn, a.str, a.r, planints_.data() + q);
    q += 3 * static_cast<std::size_t>(a.r) - 2;
    s.plan = &plans_[k];
    s.filler = k;
    const std::size_t bytes = 2 * (static_cast<std::size_t>(a.r) - 1) * sizeof(double);
    for (std::size_t j = 0; j < k; ++j) {
      const FactorView& b = mix_.factor[j];
      if (b.r == a.r && std::memcmp(&b.ychn, &a.ychn, sizeof a.ychn) == 0 &&
          (bytes == 0 || std::memcmp(b.str, a.str, bytes) == 0)) {
        s.x = slots_[j].x;
        s.plan = nullptr;
        s.filler = j;
        break;
      }
    }
  }
}

// The components' factors as positions in facs, and each factor's users
// as 0-based component indices.
void MixStep::resolveindices() {
  const std::size_t v = mix_.v, ncom = mix_.ncom, nf = mix_.nf;
  members_.resize(ncom * nf);
  for (std::size_t i = 0; i < ncom * nf; ++i)
    members_[i] = positionof(mix_.facs, v, std::trunc(mix_.coms[i]));
  std::size_t nu = 0;
  for (std::size_t k = 0; k < v; ++k) nu += mix_.nusers[k];
  users_.resize(nu);
  for (std::size_t k = 0, at = 0; k < v; ++k) {
    Slot& s = slots_[k];
    s.users = users_.data() + at;
    s.nusers = mix_.nusers[k];
    for (std::size_t j = 0; j < s.nusers; ++j)
      users_[at + j] = static_cast<std::size_t>(mix_.users[k][j]) - 1;
    at += s.nusers;
  }
}

// The small factors' updates ordered by size, and cut into groups of at
// most SMALLGROUP factors of one size: the kernel of a group runs their
// chains side by side. A factor's values do not depend on its neighbours,
// so the order changes nothing but the speed.
void MixStep::groupupdates() {
  updates_.clear();
  groups_.clear();
  std::vector<int> sizes;  // each group's size
  for (int r = 1; r <= LARGE; ++r) {
    std::size_t inrun = 0;
    for (Slot& s : slots_) {
      if (s.r != r) continue;
      if (inrun == 0) {
        groups_.push_back(UpdateGroup{updates_.size(), nullptr});
        sizes.push_back(r);
      }
      s.update = updates_.size();
      SmallUpdate u;
      u.LD = s.LD;
      u.c = s.pivots;
      u.red = s.red;
      updates_.push_back(u);
      inrun = inrun + 1 == static_cast<std::size_t>(SMALLGROUP) ? 0 : inrun + 1;
    }
  }
  for (std::size_t g = 0; g < groups_.size(); ++g) {
    const std::size_t end = g + 1 < groups_.size() ? groups_[g + 1].first : updates_.size();
    groups_[g].run = smallupdates(sizes[g], static_cast<int>(end - groups_[g].first));
  }
}

void MixStep::update(int status) {
  bool done = false;
  const char* left = predict(status, done);
  if (done) return;
  weigh(left);
  if (status != 0) return;
  learn(left);
}

// Every factor's data vector, reduced data vector and the non-logarithmic
// part of its prediction first, then the logarithms of all: each factor's
// work is a chain of dependent operations, and the chains of different
// factors overlap only when they lie close together. When missing values
// are skipped, a factor whose vector is not finite is marked in gap and
// left out from here on. Returns the factors left out of this record, or
// null when there are none (a complete record takes the path it takes
// without skipping); done is set when the record carries no evidence.
const char* MixStep::predict(int status, bool& done) {
  const std::size_t v = mix_.v;
  Slot* slots = slots_.data();
  PivotGain* pg = prepared_.data();
  char* closed = closed_.data();
  DataSource& src = src_;
  if (!skip_) {
    for (std::size_t k = 0; k < v; ++k) {
      const Slot& s = slots[k];
      if (s.plan) src.fillvector(*s.plan, s.x);
      if (s.pivotsof)
        s.pivotsof(s.LD, s.x, s.pivots, s.red);
      else
        ldpivots(s.LD, s.x, s.pivots, s.red, s.r);
      closed[k] = pivotgainprepare(s.pivots, s.LD, *s.dfm, s.r, pg[k]);
    }
    factorvalues(nullptr);
    return nullptr;
  }
  char* gap = gap_.data();
  std::size_t ngaps = 0;
  for (std::size_t k = 0; k < v; ++k) {
    const Slot& s = slots[k];
    gap[k] = s.plan ? !src.fillvectorfinite(*s.plan, s.x) : gap[s.filler];
    if (gap[k]) {
      ++ngaps;
      closed[k] = 0;  // the left-out factors are met on the rare path below
      continue;
    }
    ldpivots(s.LD, s.x, s.pivots, s.red, s.r);
    closed[k] = pivotgainprepare(s.pivots, s.LD, *s.dfm, s.r, pg[k]);
  }
  const char* left = ngaps ? gap : nullptr;
  if (left) {
    skipped_ += static_cast<long long>(ngaps);
    if (!anyevidence(left)) {
      noevidence(status);
      done = true;
      return left;
    }
  }
  factorvalues(left);
  return left;
}

// The factor predictions: the log-normaliser after a trial update by the
// record, less the one before it. It is formed from the reduced data
// vector (which the update reuses) where the trial update takes no
// unusual branch, else from the trial diagonal itself.
void MixStep::factorvalues(const char* left) {
  const PivotGain* pg = prepared_.data();
  const char* closed = closed_.data();
  double* ll = ll_.data();
  double hbseen = NAN, halfstep = 0.0;  // factors of one dfm in a row share it
  for (std::size_t k = 0; k < mix_.v; ++k) {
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
    const Slot& s = slots_[k];
    std::memcpy(trialx_.data(), s.x, static_cast<std::size_t>(s.r) * sizeof(double));
    ldtrialdiag(s.LD, trialx_.data(), trialdiag_.data(), s.r);
    ll[k] = lognormgain(trialdiag_.data(), s.LD, *s.dfm, s.r) - HALFLNPI;
  }
}

// The component log-densities with their prior weights (the logarithm of
// each count less that of the sum of every entry of dfcs), the mixture's
// log-density, and the component and factor weights.
void MixStep::weigh(const char* left) {
  const std::size_t ncom = mix_.ncom, nf = mix_.nf;
  const double* dfcs = mix_.dfcs;
  double *comlls = mix_.comlls, *comwgs = mix_.comwgs, *facwgs = mix_.facwgs;
  const double* ll = ll_.data();
  double S = 0.0;
  for (std::size_t c = 0; c < mix_.ndfcs; ++c) S += dfcs[c];
  const double lnS = std::log(S);
  for (std::size_t c = 0; c < ncom; ++c) {
    double sl = 0.0;
    for (std::size_t j = 0; j < nf; ++j) sl += ll[members_[c + j * ncom]];
    comlls[c] = sl + std::log(dfcs[c]) - lnS;
  }
  // The mixture's log-density, the log-sum-exp with the largest term E
  // taken out. The terms are kept for the weights below, which are taken
  // relative to the same maximum unless every component lies below -1e60.
  double* ex = terms_.data();
  const ExpTerms lse = expterms(comlls, ncom, ex);
  const double E = lse.max, sum = lse.sum;
  // The component weights. When every component lies below -1e60 the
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
    *mix_.mixll = logsumexp(lse);
    fail("component weights cannot be computed: a component log-density is NaN or none is finite");
  }
  for (std::size_t c = 0; c < ncom; ++c) comwgs[c] = ex[c] / wsum;
  // Each factor's weight, also where its update reads it.
  SmallUpdate* updates = updates_.data();
  for (std::size_t k = 0; k < mix_.v; ++k) {
    const Slot& s = slots_[k];
    double w = 0.0;
    for (const std::size_t *u = s.users, *e = u + s.nusers; u < e; ++u) w += comwgs[*u];
    if (left && left[k]) w = 0.0;
    facwgs[s.entry] = w;
    if (s.alone)
      updates[s.update].w = w;
    else
      chains_[k].w = w;
  }
  *mix_.mixll = logsumexp(lse);
}

// Every used factor updated with its weight (set by weigh; its filtration
// error into faceps, its weight added to dfm), then the component weights
// added to the counts.
void MixStep::learn(const char* left) {
  const double* facwgs = mix_.facwgs;
  double* faceps = mix_.faceps;
  const SmallUpdate* updates = updates_.data();
  updatekept(left);
  for (std::size_t k = 0; k < mix_.v; ++k) {
    const Slot& s = slots_[k];
    if (left && left[k]) {
      faceps[s.entry] = 0.0;
      continue;
    }
    faceps[s.entry] = s.alone ? updates[s.update].err : chains_[k].err;
    *s.dfm += facwgs[s.entry];
  }
  for (std::size_t c = 0; c < mix_.ncom; ++c) mix_.dfcs[c] += mix_.comwgs[c];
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
  for (std::size_t c = 0; c < mix_.ncom; ++c) {
    mix_.comlls[c] = 0.0;
    mix_.comwgs[c] = 0.0;
  }
  *mix_.mixll = 0.0;
  for (const Slot& s : slots_) {
    mix_.facwgs[s.entry] = 0.0;
    if (status == 0) mix_.faceps[s.entry] = 0.0;
  }
}

// The updates of the factors not left out of the record (gap null: of
// every factor): the factors of at most 8 entries by the kernels of their
// size, side by side in their groups when every factor is kept (each
// chain's values do not depend on its neighbours); a larger factor's
// chain and rows together (ldchainapply), where its columns of L hide its
// chain's latency.
void MixStep::updatekept(const char* gap) {
  const std::size_t v = mix_.v;
  int low = 0;
  if (!gap) {
    for (const UpdateGroup& g : groups_) low += g.run(updates_.data() + g.first);
  } else {
    for (std::size_t k = 0; k < v; ++k)
      if (!gap[k] && slots_[k].alone) low += slots_[k].alone(&updates_[slots_[k].update]);
  }
  warnindefinite(low);
  if (!anylarge_) return;
  for (std::size_t k = 0; k < v; ++k) {
    if (gap && gap[k]) continue;
    if (mix_.factor[k].r > LARGE) ldchainapply(chains_[k], mix_.factor[k].LD, red_.data() + redat_[k]);
  }
}

}  // namespace dyad
