// Factor flattening and forgetting: the statistics are pulled toward flat
// statistics (default letter 'b') or, with a target factor of the same
// structure, toward the target by the exact convex combination
// lambda*V + (1 - lambda)*V0 done with dyadic reductions. Each works on
// the statistics in place (StatsRef, model/factor/factor.h); the target's
// LD is read over the factor's r x r leading block.
#ifndef DYAD_MODEL_FACTOR_FLATTEN_H
#define DYAD_MODEL_FACTOR_FLATTEN_H

#include "factor.h"

namespace dyad {

// The convex combination lambda*V + (1 - lambda)*V0; the LD changes only
// once the whole combination is done.
void blendstats(StatsRef fac, double lambda, const StatsView& target);

// Flattening with rate lambda, toward the target when it is given, else
// toward flat statistics: D_i := lambda*D_i + (1 - lambda)/1e10,
// dfm := lambda*dfm + (1 - lambda)*0.1. keepnoise (factors of type 4)
// restores D_0 and dfm afterwards.
void widenstats(StatsRef fac, const StatsView* target, double lambda, bool keepnoise);

// Forgetting with rate lambda, toward the target when it is given (the
// convex combination), else D_i := lambda*D_i + 1e-10,
// dfm := lambda*dfm + (1 - lambda)*0.1.
void fadestats(StatsRef fac, double lambda, const StatsView* target);

// Whether statistics can be used: every entry of LD finite, no D_i
// negative, dfm finite and not negative.
bool usablestats(const StatsView& s);

}  // namespace dyad

#endif
