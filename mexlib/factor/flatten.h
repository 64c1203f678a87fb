// Factor flattening and forgetting: the statistics are pulled toward flat
// statistics (default letter 'b') or, with a target factor of the same
// structure, toward the target by the exact convex combination
// lambda*V + (1 - lambda)*V0 done with dyadic reductions.
#ifndef DYAD_FACTOR_FLATTEN_H
#define DYAD_FACTOR_FLATTEN_H

#include "../mex/boundary.h"

namespace dyad {

// Flattens the factor fac in place with rate lambda, toward fac0 when it is
// not null, else toward flat statistics.
void factorwiden(mxArray* fac, const mxArray* fac0, double lambda);
// Forgets in place with rate lambda, toward fac0 when it is not null (the
// convex combination), else toward flat statistics.
void factorfade(mxArray* fac, double lambda, const mxArray* fac0);
// The convex combination lambda*V + (1 - lambda)*V0 in place.
void factorblend(mxArray* fac, double lambda, const mxArray* fac0);

// Checks that make the cores safe on any record, so that callers changing
// several records can check them all before changing any: fac must hold a
// square real LD and a dfm; a target must hold an LD at least as large as
// fac's and a dfm.
void checkflattenable(const mxArray* fac, const mxArray* fac0);

// Whether a factor's statistics can be used: every entry of LD finite, no
// D_i negative, dfm finite and not negative. Commands check their result
// with it before handing it over, so that a rate, a weight or data that
// would corrupt a factor are refused instead.
bool statsusable(const mxArray* fac);
// The refusal of an update whose result statsusable rejects.
inline constexpr const char* UNUSABLEUPDATE =
    "the update would leave statistics that are not finite or negative (a weight far below 0, or data too large); "
    "the factor is left as it was";

// Whether fac is a factor in statistics form (a structure of type 1).
bool isestimator(const mxArray* fac);

}  // namespace dyad

#endif
