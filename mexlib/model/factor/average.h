// Factor averaging: the statistics of the weighted geometric mean of two
// factors' densities.
#ifndef DYAD_MODEL_FACTOR_AVERAGE_H
#define DYAD_MODEL_FACTOR_AVERAGE_H

#include "factor.h"

namespace dyad {

// The LD factor of w1*V1 + w2*V2 (Fac2's rows reduced into w1 times Fac1's
// factor) and dfm = w1*dfm1 + w2*dfm2, written into out. The three must be
// of one size r (checked: "factors of different sizes cannot be averaged");
// out may be the storage of Fac1. Everything is computed before out is
// written.
void averagestats(StatsRef out, const StatsView& f1, const StatsView& f2, double w1, double w2);

}  // namespace dyad

#endif
