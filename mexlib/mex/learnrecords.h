// Factor records for learning and prediction: the checked view of a
// statistics-form factor record (fields ychn, str, dfm, type, LD, read by
// name), and the record forms of the factor update, prediction and score
// of model/factor/learn.h on the plug-in's data source.
#ifndef DYAD_MEX_LEARNRECORDS_H
#define DYAD_MEX_LEARNRECORDS_H

#include <cstddef>

#include "boundary.h"
#include "../model/factor/learn.h"

namespace dyad {

// A checked view of a statistics-form factor: its LD (r x r, r = columns of
// str + 1) and its dfm. Anything else ends the command with a clear message.
FactorView factorview(const mxArray* Fac);

// The record forms of model/factor/learn.h (the data source bound by
// dataglobals).
double factorupdt(mxArray* Fac, double w);
double factorprobe(const mxArray* Fac, double w, double* scratch, std::size_t capacity);
// With a host array as the scratch area (for instance a mixture's
// workspace, written as a plain r x r array from its start).
double factorprobe(const mxArray* Fac, double w, mxArray* scratch);
double factorlearnplus(mxArray* Fac, double alpha, double e, double zeta);
// Whether the factor's data vector at itime is finite (no NaN or Inf);
// the range checks of the assembly apply as in the updates.
bool factorcomplete(const mxArray* Fac);
double factorlognorm(const mxArray* Fac);
double factorlognormnext(const mxArray* Fac, double* scratch, std::size_t capacity);
double factorlognormnext(const mxArray* Fac, mxArray* scratch);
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
