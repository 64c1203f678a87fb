/*
 * Iterates a kernel recursion for each component on its own until the constants q stop moving,
 * then turns them into 0/1 weights. A sweep takes each kernel through ricdelay into the shared
 * work matrix W, applies one mean step per data entry there, and copies the result back for the
 * next sweep. The starting kernels are therefore overwritten.
 */
#include "model/design/weights.h"

#include <cmath>
#include <cstddef>

#include "core/error.h"

namespace dyad {

WeightsResult proposeweights(WeightsProblem& P) {
  const int ncom = P.ncom, d = P.d, s = P.s;
  if (!P.mix || ncom < 1 || d < 1 || s < 0 || s > d - 1 || P.nout < ncom ||
      P.kernels.size() != static_cast<std::size_t>(ncom) ||
      P.qold.size() != static_cast<std::size_t>(ncom) ||
      P.ideal.size() != static_cast<std::size_t>(s))
    fail("proposeweights: inconsistent problem");
  const std::size_t dd = static_cast<std::size_t>(d) * static_cast<std::size_t>(d);
  for (const auto& K : P.kernels)
    if (K.size() != dd) fail("proposeweights: a kernel of the wrong size");

  std::vector<double> lin(static_cast<std::size_t>(ncom) * static_cast<std::size_t>(d > 1 ? d - 1 : 0), 0.0);
  // Set to zero once only: q and lin carry over from sweep to sweep.
  std::vector<double> q(static_cast<std::size_t>(ncom), 0.0);
  std::vector<double> qold = P.qold;
  std::vector<double> W(dd, 0.0);
  KernelWork work;
  WeightsResult R;

  for (int iter = 1; iter <= P.maxiter; ++iter) {
    R.iterations = iter;
    for (int c = 1; c <= ncom; ++c) {
      std::vector<double>& K = P.kernels[static_cast<std::size_t>(c - 1)];
      ricdelay(K.data(), lin.data() + (c - 1), W.data(), s, d, ncom);
      for (int i = 1; i <= s; ++i) {
        const DesignFactor& S = P.mix->factor(c, i);
        const DesignFactor* I = P.ideal[static_cast<std::size_t>(i - 1)];
        if (I)
          ricmeandiverge(W.data(), lin.data(), q.data(), c, i, S, *I, d, ncom, work,
                         divergeconstant(S, *I));
        else
          ricmean(W.data(), lin.data(), q.data(), c, i, S, d, ncom, work);
      }
      // Row d and column d keep the starting kernel's values.
      for (int k = 0; k < d - 1; ++k)
        for (int j = 0; j < d - 1; ++j) {
          std::size_t e = static_cast<std::size_t>(j) + static_cast<std::size_t>(k) * static_cast<std::size_t>(d);
          K[e] = W[e];
        }
    }
    double qmax = q[0], delta = 0.0;
    for (int c = 0; c < ncom; ++c) {
      if (q[static_cast<std::size_t>(c)] > qmax) qmax = q[static_cast<std::size_t>(c)];
      double dq = std::fabs(qold[static_cast<std::size_t>(c)] - q[static_cast<std::size_t>(c)]);
      if (dq > delta) delta = dq;
    }
    // Relative test on the largest change: with qmax = 200 each constant must have moved by less
    // than 0.002. At least 11 sweeps run before it can succeed.
    bool settled = delta < std::fabs(qmax) * 1e-5 && iter > 10;
    bool diverged = qmax > 1e30;
    qold = q;
    if (diverged) R.diverged = true;
    if (settled || diverged) break;
  }

  // Entries past ncom, when nout is larger, stay 0.
  R.ufc.assign(static_cast<std::size_t>(P.nout), 0.0);
  double qmin = q[0];
  for (int c = 0; c < ncom; ++c)
    if (q[static_cast<std::size_t>(c)] < qmin) qmin = q[static_cast<std::size_t>(c)];
  // With a minimum of 2 the limit on the excess is 200, so a constant of 202 still gets weight 1
  // and 203 gets 0.
  for (int c = 0; c < ncom; ++c)
    R.ufc[static_cast<std::size_t>(c)] = q[static_cast<std::size_t>(c)] - qmin > 100.0 * qmin ? 0.0 : 1.0;
  R.q = q;
  return R;
}

}  // namespace dyad
