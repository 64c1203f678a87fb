// Factor update by a data record, and factor prediction and score.
//
// A factor record in statistics form (fields ychn, str, dfm, type, LD) is
// updated by its data vector d = (y, psi) at the current sample (itime,
// bound by dataglobals): w*d*d' is added to the LD factor of its extended
// information matrix and w to its degrees of freedom dfm. Its log-normaliser
//   N(LD, nu) = gammaln(nu/2) - (nu/2)*ln D_0 - 1/2 * sum_{i>=1} ln(D_i + 1e-16)
// gives predictive densities and scores as differences.
#ifndef DYAD_FACTOR_LEARN_H
#define DYAD_FACTOR_LEARN_H

#include <cstddef>

#include "../mex/boundary.h"
#include "../math/specfun.h"

namespace dyad {

// ------------------------------------------------------------------ records

// A checked view of a statistics-form factor: its LD (r x r, r = columns of
// str + 1) and its dfm. Anything else ends the command with a clear message.
struct FactorView {
  double* LD;
  int r;
  double* dfm;
  double ychn;        // the modelled channel as stored
  const double* str;  // the 2 x (r-1) structure, column-major (null when empty)
};
FactorView factorview(const mxArray* Fac);

// ------------------------------------------------------------------ update

// Updates the record in place by its data vector at itime with weight w:
// LD += w*d*d' by dyadic reduction, dfm += w. Returns the filtration error
// sqrt(w / (1 + w*zeta)) * e of the record (e the prediction error before
// the update, zeta = psi' * inv(V_psipsi) * psi).
double factorupdt(mxArray* Fac, double w);

// The same update made on a copy of the record's LD in scratch (capacity
// doubles, at least r*r); the record is not changed. Returns the
// filtration error.
double factorprobe(const mxArray* Fac, double w, double* scratch, std::size_t capacity);
// The same with a host array as the scratch area (for instance a
// mixture's workspace, written as a plain r x r array from its start).
double factorprobe(const mxArray* Fac, double w, mxArray* scratch);

// Adds w*x*x' to the n x n LD factor (n its column count) for a weight of
// either sign; x (n doubles) is destroyed. Where a diagonal element would
// fall below 2.22045e-16 the weight of that row is lowered so that it
// lands on 2.22045e-16, which keeps D positive.
void ldupdtfloor(double* LD, double* x, double w, int n);

// The update of the record in place by the data record at itime that
// belongs to the factor with probability alpha, e its prediction error and
// zeta psi' * inv(V_psipsi) * psi: the statistics of the mixture of the
// updated and the unchanged factor, matched in their moments. Returns e^2.
double factorlearnplus(mxArray* Fac, double alpha, double e, double zeta);

// ------------------------------------------------------------------ prediction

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
// ldlognorm of the record's LD and dfm.
double factorlognorm(const mxArray* Fac);
// N(LD + d*d', dfm + 1) in the plain convention, for the data vector d at
// itime; the update is made on a copy in scratch (at least r*r doubles).
double factorlognormnext(const mxArray* Fac, double* scratch, std::size_t capacity);
double factorlognormnext(const mxArray* Fac, mxArray* scratch);
// N(LD, dfm) in the plain convention.
double factorlognorm0(const mxArray* Fac);

// For each factor f named in the mixture's states.facs (1-based):
// out[f-1] := factorlognormnext(Facs{f}, states.workspace) -
// factorlognorm0(Facs{f}); other entries of out (nout doubles) are left as
// they are. Mix must be a factor-based estimator mixture.
void facsforecast(mxArray* Mix, double* out, std::size_t nout);
// The same with the caller's scratch in place of the workspace (Mix is
// then only read).
void facsforecast(const mxArray* Mix, double* out, std::size_t nout, double* scratch,
                  std::size_t capacity);

// The same as a new 1 x numel(Facs) row (entries of unused factors 0),
// with scratch of its own.
ArrayPtr facsforecast(const mxArray* Mix);

// The score of a factor: factorlognorm(Fac), less factorlognorm(Fac0) and
// half the logarithm of pi when Fac0 is given (not null).
double factorscore(const mxArray* Fac, const mxArray* Fac0);

}  // namespace dyad

#endif
