// The stopping statistic of one data record added to a factor.
#ifndef DYAD_MODEL_DESIGN_HALT_H
#define DYAD_MODEL_DESIGN_HALT_H

namespace dyad {

// The statistic from the quantities of one update: nu the degrees of
// freedom after it, D the least-squares remainder before it, e2 the
// squared prediction error of the record, zeta the growth of the
// regressor's information. With q = e2^2 / (D (1 + zeta)):
//   (nu + 1) ln(1 + q) - (nu + 2) q / ((1 + q)(1 + zeta))
//   + 2 lnGamma(nu/2) - 2 lnGamma((nu + 1)/2) + digammaseries((nu + 1)/2)
//   + ln(1 + zeta) - zeta / (1 + zeta),
// summed as those three groups.
double haltstatistic(double nu, double D, double e2, double zeta);

struct HaltUpdate {
  double D = 0.0;     // LD(0, 0) before the update
  double e2 = 0.0;    // squared prediction error
  double zeta = 0.0;  // regressor information growth
  double nu = 0.0;    // dfm after the update
  double h = 0.0;     // the statistic
};

// Adds the data vector x (n values, output first) with weight 1 and no
// forgetting to the n x n LD factor and raises *dfm by 1; returns the
// quantities of the update and its statistic. A record whose reduced
// output entry is exactly zero (every entry zero, for one) has e2 = 0; an
// all-zero record also zeta = 0. An update that would make the factor
// indefinite fails with "the update by ldupdt gives indefinite result" and
// changes neither LD nor dfm.
HaltUpdate haltupdate(double* LD, int n, const double* x, double* dfm);

}  // namespace dyad

#endif
