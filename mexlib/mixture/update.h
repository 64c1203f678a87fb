// The one-record quasi-Bayes step of a factor-based estimator mixture.
#ifndef DYAD_MIXTURE_UPDATE_H
#define DYAD_MIXTURE_UPDATE_H

#include "../host/boundary.h"

namespace dyad {

// One step of recursive quasi-Bayes estimation of the type-21 mixture Mix,
// in place, for the data record at the current sample (itime and DATA
// bound by the caller through dataglobals):
//   - every used factor's predictive log-density, by a trial update of a
//     copy of its LD in states.workspace;
//   - comlls (component log-densities with their prior weights), mixll,
//     the component weights comwgs and the factor weights facwgs;
//   - with status 0 only: every used factor updated with its weight (its
//     filtration error into faceps) and comwgs added to dfcs.
// The step allocates nothing: all results go into the fields of states.
// A malformed record is refused before any field is written; a data record
// for which no component weight can be formed (a NaN component
// log-density, or none finite) is refused after comlls and mixll are
// written and before any weight, factor or count changes.
void mixupdt(mxArray* Mix, int status);

}  // namespace dyad

#endif
