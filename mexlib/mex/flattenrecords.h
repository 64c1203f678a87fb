// Mixture flattening and forgetting: the statistics of an estimator
// mixture are pulled toward an alternative mixture of the same shape, or
// toward built-in flat values (dfcs entry 0.1, factor dfm 0.1).
#ifndef DYAD_MEX_FLATTENRECORDS_H
#define DYAD_MEX_FLATTENRECORDS_H

#include "boundary.h"
#include "estimaterecords.h"

namespace dyad {

// Degrees-of-freedom totals over the used factors (states.facs): *sd the
// sum of their dfm, *sd0 the sum of their dfm0.
void dftotals(const mxArray* mix, double* sd, double* sd0);

// Forgetting in place: mixfade in mex/estimaterecords.h.

// Flattening in place. A null rate is computed so that the totals return
// to their construction-time values (dfm0, dfcs0); a given rate is used as
// it is. alt (or null) is the alternative mixture, whose factors are taken
// by factor index.
void mixwiden(mxArray* mix, const double* lambda, const double* mu, const mxArray* alt);

// The flattening schedule of blendrefine. The first pass flattens mix in
// place with the rates that bring its totals back to their construction-
// time values and returns the schedule's state for n passes over N records
// learnt with forgetting frg (a 1 x 6 cell: the accumulators, the
// increments, the effective record count and the flattened mixture as the
// reference); each later pass flattens mix toward that reference with
// rates from the accumulators and advances state (in place).
ArrayPtr widenstart(mxArray* mix, double n, double N, double frg);
void widenstep(mxArray* mix, mxArray* state);

}  // namespace dyad

#endif
