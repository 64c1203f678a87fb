// Factor update by a data record, and factor prediction and score, on a
// factor's statistics in place.
//
// A factor in statistics form is updated by its data vector d = (y, psi)
// at the data source's current sample: w*d*d' is added to the LD factor of
// its extended information matrix and w to its degrees of freedom dfm.
#ifndef DYAD_MODEL_FACTOR_LEARN_H
#define DYAD_MODEL_FACTOR_LEARN_H

#include <cstddef>

#include "../data/source.h"
#include "lognorm.h"

namespace dyad {

// A statistics-form factor where its record holds it: its LD (r x r, r =
// columns of str + 1) and its dfm, written in place, with its ychn and its
// structure (read). The host layer's reader checks every part.
struct FactorView {
  double* LD;
  int r;
  double* dfm;
  double ychn;        // the modelled channel as stored
  const double* str;  // the 2 x (r-1) structure, column-major (null when empty)
};

// Updates the factor by its data vector at the source's itime with weight
// w: LD += w*d*d' by dyadic reduction, dfm += w. Returns the filtration
// error sqrt(w / (1 + w*zeta)) * e of the record (e the prediction error
// before the update, zeta = psi' * inv(V_psipsi) * psi).
double factorupdt(const FactorView& v, DataSource& src, double w);

// The same update made on a copy of the factor's LD in scratch (capacity
// doubles, at least r*r); the factor is not changed. Returns the
// filtration error.
double factorprobe(const FactorView& v, DataSource& src, double w, double* scratch,
                   std::size_t capacity);

// Adds w*x*x' to the n x n LD factor (n its column count) for a weight of
// either sign; x (n doubles) is destroyed. Where a diagonal element would
// fall below 2.22045e-16 the weight of that row is lowered so that it
// lands on 2.22045e-16, which keeps D positive.
void ldupdtfloor(double* LD, double* x, double w, int n);

// The update of the factor in place by the data record at itime that
// belongs to it with probability alpha, e its prediction error and zeta
// psi' * inv(V_psipsi) * psi: the statistics of the mixture of the updated
// and the unchanged factor, matched in their moments. Returns e^2.
double factorlearnplus(const FactorView& v, DataSource& src, double alpha, double e, double zeta);

// ldlognorm of the factor's LD and dfm.
double factorlognorm(const FactorView& v);
// N(LD + d*d', dfm + 1) in the plain convention, for the data vector d at
// itime; the update is made on a copy in scratch (at least r*r doubles).
double factorlognormnext(const FactorView& v, DataSource& src, double* scratch, std::size_t capacity);
// N(LD, dfm) in the plain convention.
double factorlognorm0(const FactorView& v);

}  // namespace dyad

#endif
