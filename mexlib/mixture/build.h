// Mixture records and their construction.
//
// Factor-based mixture (types 21, 22, 121, 122): Facs, coms, dfcs, type,
// states. Component-based mixture (types 23, 24, 123, 124): Coms, dfcs,
// reserved, type, states. Components of a factor-based mixture are the rows
// of coms, holding 1-based indices into Facs.
#ifndef DYAD_MIXTURE_BUILD_H
#define DYAD_MIXTURE_BUILD_H

#include "../mex/boundary.h"

namespace dyad {

// Field positions of the mixture records.
enum MixField { MIX_FACS = 0, MIX_COMS = 1, MIX_DFCS = 2, MIX_TYPE = 3, MIX_STATES = 4 };
enum MixComField { MIXC_COMS = 0, MIXC_DFCS = 1, MIXC_RESERVED = 2, MIXC_TYPE = 3,
                   MIXC_STATES = 4 };

// Field positions of states: the estimator layout (types 21, 121) ...
enum StatesField {
  ST_MAPPING = 0, ST_SORTCOMS = 1, ST_MODELLED = 2, ST_NOTMODELLED = 3, ST_FACS = 4,
  ST_MAXTD = 5, ST_DFM0 = 6, ST_DFCS0 = 7, ST_COMLLS = 8, ST_MIXLL = 9, ST_COMWGS = 10,
  ST_FACWGS = 11, ST_FACEPS = 12, ST_WORKSPACE = 13
};
// ... the point layout (types 22, 122), which shares fields 0 to 7 ...
enum PointStatesField { ST_CUMPROB = 8, ST_PFACS = 9, ST_ACTIVE = 10 };
// ... and the component-based layout.
enum ComStatesField { CST_MODELLED = 0, CST_NOTMODELLED = 1 };

// Fields of the predictor-factor record held in states.Facs of the point
// layout.
enum PredFacField {
  PF_FAC = 0, PF_YCHN = 1, PF_STR = 2, PF_ETH = 3, PF_STDE = 4, PF_USECTH = 5, PF_CTHL = 6,
  PF_SQRTDIAGCTH = 7, PF_ETYPE = 8
};

// The factor-based build: a new mixture from a cell of factors (or a single
// factor structure), the ncom x nf matrix of factor indices coms and the
// 1 x ncom Dirichlet counts dfcs. *maxtd (when given) receives the largest
// delay of the used factors. The inputs are not changed.
ArrayPtr mixcon(const mxArray* facs, const mxArray* coms, const mxArray* dfcs,
                double* maxtd = nullptr);

// The component-based build: a new mixture from a cell of components (or a
// single component structure) and their counts dfcs.
ArrayPtr mixcon1(const mxArray* coms, const mxArray* dfcs);

// coms of a structure whose first two fields are Facs and coms, each row
// reordered into processing order (factor ordering).
ArrayPtr sortcoms(const mxArray* mix);

}  // namespace dyad

#endif
