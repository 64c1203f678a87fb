// Factor averaging and conversion to point form.
#ifndef DYAD_FACTOR_AVERAGE_H
#define DYAD_FACTOR_AVERAGE_H

#include "../mex/boundary.h"

namespace dyad {

// Writes the statistics of w1*V1 + w2*V2 (the LD factor, by dyadic
// reduction of Fac2's rows into w1*Fac1's factor) and dfm = w1*dfm1 +
// w2*dfm2 into Fac, which is a copy of Fac1 or Fac1 itself (the in-place
// form). Fac's LD and dfm are written through their data, so every variable
// sharing their storage sees the change. Both factors are statistics-form
// records (dfm and LD read by position); their LD must have the same size.
// Everything is checked and computed before Fac is touched: an error leaves
// Fac as it was.
void factoraverage(mxArray* Fac, const mxArray* Fac1, const mxArray* Fac2, double w1, double w2);

}  // namespace dyad

#endif
