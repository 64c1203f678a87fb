// Log-normalisers of factor statistics. The log-normaliser of an r x r LD
// factor of an extended information matrix with nu degrees of freedom is
//   N(LD, nu) = gammaln(nu/2) - (nu/2)*ln D_0 - 1/2 * sum_{i>=1} ln(D_i + 1e-16);
// predictive densities and scores are its differences.
#ifndef DYAD_MODEL_FACTOR_LOGNORM_H
#define DYAD_MODEL_FACTOR_LOGNORM_H

#include <cstddef>

namespace dyad {

// N(LD, dfm + 2) for an r x r LD factor (the shifted convention).
double ldlognorm(const double* LD, const double& dfm, int r);
// N(LD, nu) itself.
double ldlognormnu(const double* LD, double nu, int r);
// The same on a diagonal held with stride `stride` (r + 1 for the diagonal
// of an r x r LD, 1 for a plain vector): d[0] is D1, d[i*stride] is D(i+1).
double lognormdiag(const double* d, std::size_t stride, double nu, int r);
// lognormdiag(dnew, 1, nu + 3, r) - lognormdiag(LD's diagonal, r + 1,
// nu + 2, r), nu being the dfm of the factor whose r x r LD is given and
// dnew the diagonal of its trial update (the mixture step's factor
// prediction, without its constant). The same quantity, evaluated with
// fewer logarithms and more digits: the two sums of logarithms as the
// logarithm of one ratio of products where that is safe, and for nu above
// 22 the ln Gamma difference and the dfm-weighted logarithms rearranged so
// that no large values cancel.
double lognormgain(const double* dnew, const double* LD, double nu, int r);
// The same quantity from the record's reduced data vector c (ldpivots of
// the factor's LD and data vector) without forming the trial diagonal:
// true with the value in *out when every entry the trial update would
// read is positive and the update stays away from its clamps (then it
// agrees with lognormgain of that diagonal to rounding); false, writing
// nothing, otherwise (a skipped row counts as in the reduction).
bool lognormgainpivots(const double* c, const double* LD, double nu, int r, double* out);
// lognormgainpivots in two parts, so that a caller can prepare the
// predictions of many factors before it takes their logarithms (each
// factor's chain of dependent operations then overlaps the others'):
// everything but the logarithms, false (p undefined) where
// lognormgainpivots declines; then the value from p, given
// gammalnhalfstep(p.hb) when p.rearranged (factors of one dfm share it).
struct PivotGain {
  double ha, hb, u, z, d0, q, corr;
  bool rearranged;
};
bool pivotgainprepare(const double* c, const double* LD, double nu, int r, PivotGain& p);
double pivotgainvalue(const PivotGain& p, double halfstep);
// The sum of ln(d[i*stride] + 1e-16) over i = 0 .. n-1.
double logdiagsum(const double* d, std::size_t stride, int n);

}  // namespace dyad

#endif
