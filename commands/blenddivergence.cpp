// blenddivergence: a pairwise divergence matrix between the components of
// a mixture, accumulated over records of DATA. Neither the mixture nor
// TIME changes.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/interrupt.h"
#include "mex/datasource.h"
#include "mex/boundary.h"
#include "mex/estimaterecords.h"
#include "mex/learnrecords.h"

namespace {

const char* const USAGE = "use: D = blenddivergence(Mix, n)";
const char* const BADMIX = "invalid mixture: coms must name factors of Facs";

}  // namespace

DYAD_COMMAND(blenddivergence) {
  using namespace dyad;
  if (nrhs < 2 || !mxIsStruct(prhs[0])) fail(USAGE);
  // n is an end position that is compared with TIME, not a number of records; any fraction is
  // dropped.
  double n = std::trunc(scalar(prhs[1], USAGE));
  if (std::isnan(n)) fail(USAGE);
  dataglobals();
  double T = std::trunc(*TIME);
  const mxArray* mix = prhs[0];
  const mxArray* facs = field(mix, MIX_FACS);
  const mxArray* coms = field(mix, MIX_COMS);
  const mxArray* states = field(mix, MIX_STATES);
  if (!facs || !mxIsCell(facs) || !coms || !states) fail(BADMIX);
  const double* cm = doubles(coms, BADMIX);
  std::size_t ncom = rows(coms), nf = cols(coms), nfac = numel(facs);
  // The condition is negated so that a NaN entry fails too. The accumulation below uses these
  // entries as indices into ell without checking them again.
  for (std::size_t i = 0; i < ncom * nf; ++i)
    if (!(std::trunc(cm[i]) >= 1 && std::trunc(cm[i]) <= static_cast<double>(nfac))) fail(BADMIX);
  double t0 = std::trunc(scalar(needfield(states, ST_MAXTD, BADMIX), BADMIX)) + 1;
  if (std::isnan(t0)) fail(BADMIX);

  // The trial updates go to scratch of the command's own, never to the
  // caller's workspace: the input is only read.
  const mxArray* used = needfield(states, ST_FACS, BADMIX);
  const double* uf = doubles(used, BADMIX);
  // One buffer serves every used factor, so it takes the largest r * r: factors with r = 3 and r =
  // 6 give 36.
  std::size_t need = 1;
  for (std::size_t i = 0; i < numel(used); ++i) {
    double f = std::trunc(uf[i]);
    if (!(f >= 1 && f <= static_cast<double>(nfac))) fail(BADMIX);
    FactorView fv = factorview(mxGetCell(facs, static_cast<std::size_t>(f) - 1));
    need = std::max(need, static_cast<std::size_t>(fv.r) * static_cast<std::size_t>(fv.r));
  }
  Scratch<double> work(need);

  ArrayPtr D = newmatrix(ncom, ncom);
  double* d = mxGetPr(D.get());
  Scratch<double> ell(nfac), q(ncom);
  InterruptPoll poll(256);
  // Written as a negation so that a NaN TIME also warns; the loop below then makes no pass and D
  // stays zero.
  if (!(T < n)) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "no records to accumulate: TIME (%.0f) is not before n (%.0f); the divergences are 0",
                  T, n);
    warnid("dyad:blenddivergence:norecords", text);
  }
  // TIME sets only the number of passes, while the samples start at t0. With TIME = 3, n = 10 and
  // a maxtd of 2, seven passes read samples 3 to 9.
  for (double r = 0; T + r < n; r += 1) {
    poll();
    double t = t0 + r;
    // Tested while t is still a double, before the narrowing to int.
    if (!(t >= 1 && t <= static_cast<double>(N_DATA)))
      failf("data pointer outside limits: TIME = %.0f, DATA has %d samples", t, N_DATA);
    itime = static_cast<int>(t);
    facsforecast(mix, ell.data(), nfac, work.data(), work.size());
    for (std::size_t c = 0; c < ncom; ++c) {
      double s = 0;
      // Factor numbers count from 1 and coms is stored by columns, so row c is read with stride
      // ncom.
      for (std::size_t j = 0; j < nf; ++j) s += ell[static_cast<std::size_t>(cm[c + j * ncom]) - 1];
      q[c] = s;
    }
    for (std::size_t a = 0; a < ncom; ++a) {
      // The row's component gives the weight, so D is not symmetric: q = {0, -1} adds 1 to D(1,2)
      // and about -0.37 to D(2,1).
      double e = std::exp(q[a]);
      for (std::size_t b = 0; b < ncom; ++b)
        if (a != b) d[a + b * ncom] += e * (q[a] - q[b]);
    }
  }
  plhs[0] = D.release();
}
