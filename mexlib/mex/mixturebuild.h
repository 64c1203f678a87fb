// Mixture records and their construction.
//
// Factor-based mixture (types 21, 22, 121, 122): Facs, coms, dfcs, type,
// states. Component-based mixture (types 23, 24, 123, 124): Coms, dfcs,
// reserved, type, states. Components of a factor-based mixture are the rows
// of coms, holding 1-based indices into Facs.
#ifndef DYAD_MEX_MIXTUREBUILD_H
#define DYAD_MEX_MIXTUREBUILD_H

#include "boundary.h"

namespace dyad {

// The fields of the mixture records and their states: MIX_*, MIXC_*, ST_*,
// CST_* and PF_* in mex/records.h.

// The factor-based build: a new mixture from a cell of factors (or a single
// factor structure), the ncom x nf matrix of factor indices coms and the
// 1 x ncom Dirichlet counts dfcs. *maxtd (when given) receives the largest
// delay of the used factors. The inputs are not changed.
ArrayPtr blendbuildfactors(const mxArray* facs, const mxArray* coms, const mxArray* dfcs,
                double* maxtd = nullptr);

// The checks the command blendbuild adds to the factor-based build, on the
// mixture it built: no component holds two factors of one channel, and no
// used factor names a regressor twice in its str. Each refusal names the
// entries of coms or str and what is expected.
void checkfactorsofcomponents(const mxArray* mix);

// The component-based build: a new mixture from a cell of components (or a
// single component structure) and their counts dfcs.
ArrayPtr blendbuildcomponents(const mxArray* coms, const mxArray* dfcs);

// coms of a structure whose first two fields are Facs and coms, each row
// reordered into processing order (factor ordering).
ArrayPtr sortcoms(const mxArray* mix);

}  // namespace dyad

#endif
