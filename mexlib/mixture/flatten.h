// Mixture flattening and forgetting: the statistics of an estimator
// mixture are pulled toward an alternative mixture of the same shape, or
// toward built-in flat values (dfcs entry 0.1, factor dfm 0.1).
#ifndef DYAD_MIXTURE_FLATTEN_H
#define DYAD_MIXTURE_FLATTEN_H

#include "../mex/boundary.h"

namespace dyad {

// Degrees-of-freedom totals over the used factors (states.facs): *sd the
// sum of their dfm, *sd0 the sum of their dfm0.
void dftotals(const mxArray* mix, double* sd, double* sd0);

// Forgetting in place: dfcs(c) = (1 - mu)*a(c) + mu*dfcs(c) for every
// component, a(c) = alt.dfcs(c) or 0.1; then every used factor is forgotten
// with rate lambda toward the alternative's factor at the same position in
// states.facs (or toward flat statistics when alt is null). Every record is
// checked before anything changes.
void mixfade(mxArray* mix, double lambda, double mu, const mxArray* alt);

// Flattening in place. A null rate is computed so that the totals return
// to their construction-time values (dfm0, dfcs0); a given rate is used as
// it is. alt (or null) is the alternative mixture, whose factors are taken
// by factor index.
void mixwiden(mxArray* mix, const double* lambda, const double* mu, const mxArray* alt);

// Command forms: Mix = blendfade(Mix, rate[, rate1[, Alt]]),
// Mix = blendwiden(Mix[, frate[, crate[, Alt]]]) and the flattening
// schedule [Mix, S] = blendwidenset(Mix, n, N, frg) / blendwidenset(Mix, S).
void blendfade(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
void blendwiden(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
void blendwidenset(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);

}  // namespace dyad

#endif
