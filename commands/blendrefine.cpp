// blendrefine: iterative estimation by passes of blendlearn over the same
// data, flattened between passes by the schedule of blendwidenset, with the
// noise scale of every factor held at its value in the given prior.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "mex/args.h"
#include "mex/formsconvert.h"
#include "mex/boundary.h"
#include "mex/datasource.h"
#include "mex/estimaterecords.h"
#include "mex/factorrecords.h"

namespace {

const char* const USAGE = "use: [Mix, mll] = blendrefine(Mix, frg, ndat, niter)";
constexpr const char* BADFAC = "invalid mixture: every factor needs LD and dfm";
constexpr dyad::FactorMessages REFINETEXTS = dyad::FactorMessages::all(BADFAC);

// The debug level: the global DEBUG truncated toward zero, 0 when it is
// absent or empty.
double debuglevel() {
  const mxArray* d = dyad::getglobal("DEBUG");
  if (!d || mxIsEmpty(d)) return 0;
  if (!(mxIsNumeric(d) || mxIsLogical(d)) || mxIsComplex(d))
    dyad::fail("the global DEBUG must be a number");
  return std::trunc(mxGetScalar(d));
}

// Factor i of the mixture, whose LD(1, 1) and dfm are read and written in
// place.
dyad::FactorReader factor(const mxArray* mix, std::size_t i) {
  mxArray* facs = dyad::field(mix, dyad::MIX_FACS);
  if (!facs || !mxIsCell(facs) || i >= dyad::numel(facs)) dyad::fail(BADFAC);
  return dyad::FactorReader(mxGetCell(facs, i), REFINETEXTS);
}

double& noise(const dyad::FactorReader& f) { return *f.numberat(dyad::FAC_LD, BADFAC); }

// One pass: an estimated copy of the prior (of type 21, see estimatorof),
// as Mix = blendlearn(Mix, frg, ndat) gives it.
dyad::ArrayPtr estimated(const mxArray* prior, const mxArray* frg, const mxArray* ndat,
                         dyad::MissingOption* missing) {
  dyad::ArrayPtr own = dyad::deepcopy(prior);
  dyad::mixestimate(dyad::MixtureRecord(own.get()), dyad::forgetting(frg), ndat, nullptr, nullptr,
                    missing);
  return own;
}

// One call of the flattening schedule: the first (with n, N and frg) when
// *state is empty, else its continuation; *state becomes the new state.
dyad::ArrayPtr widen(const mxArray* P, int n, int N, const mxArray* frg, dyad::ArrayPtr* state) {
  dyad::ArrayPtr next = dyad::deepcopy(P);
  if (!*state) {
    *state = dyad::widenstart(dyad::MixtureRecord(next.get()), n, N, dyad::scalar(frg, "invalid call"));
  } else {
    dyad::ArrayPtr s = dyad::deepcopy(state->get());
    dyad::widenstep(dyad::MixtureRecord(next.get()), s.get());
    *state = std::move(s);
  }
  return next;
}

// Calls the host function iterplot(P, prior, pass, itime) with no output.
// The data source is finished first: the function sees TIME and DATA as
// published after the pass, and whatever it does to them, the next pass
// binds them afresh instead of reading storage the host may have freed.
void monitor(mxArray* P, const mxArray* prior, int pass) {
  dyad::ArrayPtr k = dyad::newscalar(pass);
  dyad::ArrayPtr t = dyad::newscalar(dyad::itime);
  dyad::datafinish();
  mxArray* in[4] = {P, const_cast<mxArray*>(prior), k.get(), t.get()};
  dyad::callhost("iterplot", 4, in);
}

// The values as a 1 x n row.
dyad::ArrayPtr rowof(const std::vector<double>& v) {
  dyad::ArrayPtr r = dyad::newmatrix(1, v.size());
  std::copy(v.begin(), v.end(), mxGetPr(r.get()));
  return r;
}

// The pass count niter: a whole number from 1 on, 1 when not given.
int passcount(int npos, const mxArray* const prhs[]) {
  double niter = 1;
  if (npos > 3) {
    if (!dyad::isrealdouble(prhs[3]) || dyad::numel(prhs[3]) == 0) dyad::fail("niter must be a number");
    niter = std::trunc(mxGetPr(prhs[3])[0]);
  }
  if (!(niter >= 1)) dyad::fail("niter must be at least 1");
  if (niter > 2147483647.0) dyad::fail("niter is too large");
  return static_cast<int>(niter);
}

// The input as an estimator mixture of type 21 (a copy, or its
// conversion), kept for its construction-time counts.
dyad::ArrayPtr estimatorof(const mxArray* in) {
  const mxArray* type = mxIsStruct(in) ? dyad::field(in, dyad::MIX_TYPE) : nullptr;
  if (type && dyad::isrealdouble(type) && dyad::numel(type) > 0 && mxGetPr(type)[0] == dyad::rtype::MIXTURE)
    return dyad::deepcopy(in);
  return dyad::mix2mix(in, dyad::rtype::MIXTURE);
}

// The noise ratio LD(1,1) / dfm of every factor, used or not.
std::vector<double> noiseratios(const mxArray* mix) {
  mxArray* facs = dyad::field(mix, dyad::MIX_FACS);
  if (!facs || !mxIsCell(facs)) dyad::fail(BADFAC);
  std::vector<double> ratio(dyad::numel(facs));
  for (std::size_t i = 0; i < ratio.size(); ++i) {
    const dyad::FactorReader f = factor(mix, i);
    ratio[i] = noise(f) / *f.dfm();
  }
  return ratio;
}

// Sets the noise statistic of every factor back to its ratio to dfm.
void holdnoise(mxArray* mix, const std::vector<double>& ratio) {
  for (std::size_t i = 0; i < ratio.size(); ++i) {
    const dyad::FactorReader f = factor(mix, i);
    noise(f) = *f.dfm() * ratio[i];
  }
}

// A pass that fits the data worse than the one before is told once per
// call, with the fall; the cause is not known here.
void tellfall(int k, double lastll, double ll, bool* warned) {
  if (k == 1 || !(ll < lastll) || *warned) return;
  *warned = true;
  char text[200];
  std::snprintf(text, sizeof text,
                "the log-likelihood fell from pass %d to pass %d by %.6g (from %.6g to %.6g)", k - 1,
                k, lastll - ll, lastll, ll);
  dyad::warnid("dyad:blendrefine:llfalls", text);
}

// The construction-time counts dfcs0 and dfm0 of M0 copied into the
// states of mix.
void keepcounts(mxArray* mix, const mxArray* M0) {
  using namespace dyad;
  mxArray* states = needfield(mix, MIX_STATES, "invalid mixture states");
  const mxArray* states0 = needfield(M0, MIX_STATES, "invalid mixture states");
  setfield(states, ST_DFCS0, deepcopy(needfield(states0, ST_DFCS0, "invalid mixture states")));
  setfield(states, ST_DFM0, deepcopy(needfield(states0, ST_DFM0, "invalid mixture states")));
}

}  // namespace

DYAD_COMMAND(blendrefine) {
  using namespace dyad;
  // Check the arguments.
  if (nrhs < 1) fail(USAGE);
  MissingOption missing;
  const int npos = missingoption(nrhs, prhs, &missing);
  ArrayPtr frgdefault = newscalar(0.999999);
  ArrayPtr ndatdefault = newmatrix(0, 0);
  const mxArray* frg = npos > 1 ? prhs[1] : frgdefault.get();
  const mxArray* ndat = npos > 2 ? prhs[2] : ndatdefault.get();
  const int n = passcount(npos, prhs);
  ArrayPtr M0 = estimatorof(prhs[0]);
  double debug = debuglevel();
  const std::vector<double> ratio = noiseratios(M0.get());
  int N = datacount(ndat);

  // Do the passes. The log-likelihood of every pass is kept only when it
  // is asked for and grown as the passes run: a large pass count costs
  // nothing up front.
  std::vector<double> mll;
  ArrayPtr prior;   // the prior of the current pass from pass 2 on
  ArrayPtr state;   // the flattening schedule's state
  double lastll = 0;
  bool warned = false;
  for (int k = 1; k <= n; ++k) {
    const mxArray* from = k == 1 ? M0.get() : prior.get();
    ArrayPtr P = estimated(from, frg, ndat, &missing);
    const mxArray* llfield = field(field(P.get(), MIX_STATES), ST_MIXLL);
    double ll = scalar(llfield, "invalid mixture states");
    if (nlhs == 2) mll.push_back(ll);
    tellfall(k, lastll, ll, &warned);
    lastll = ll;
    if (n == 1) {
      warnmissing(missing.skipped, "update");
      plhs[0] = P.release();
      if (nlhs == 2) plhs[1] = rowof(mll).release();
      return;
    }
    if (debug > 1) monitor(P.get(), from, k);
    ArrayPtr next = widen(P.get(), n, N, frg, &state);
    holdnoise(next.get(), ratio);
    prior = std::move(next);
  }
  // Save back: the last flattened prior with the input's counts. Every
  // pass skips the same records: the count is over all passes.
  keepcounts(prior.get(), M0.get());
  warnmissing(missing.skipped, "update");
  plhs[0] = prior.release();
  if (nlhs == 2) plhs[1] = rowof(mll).release();
}
