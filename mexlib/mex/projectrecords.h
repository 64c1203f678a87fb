// Records of projection and prediction: the projected factor (type 102), the
// projection record, the projected mixture (type 122) and the predictor
// component (type 114) made by the evaluation of one projected component.
//
// Records are read by field name; returned records are written in their
// documented field order:
//   projected factor   ychn, str, dfm, type, cove, Eth, Cth, states (pstr)
//   projected mixture  Facs, coms, dfcs, type, states
//   projection record  modelled, notmodelled, predicted, incondition,
//                      zerodelayed, comaux (shapelayout adds strc)
//   predictor          ychns, str, dfm, type, cove, Eth, Cth, states (scale)
// The auxiliary cell of a component (an element of comaux) is a 1 x 7 cell:
// the reduced variable list S, the noise variances of the predicted
// channels, the positions of the past-data regressors, the positions of the
// current-time values, the predicted channels, the channels in condition and
// the channels of the delay-0 regressors.
#ifndef DYAD_MEX_PROJECTRECORDS_H
#define DYAD_MEX_PROJECTRECORDS_H

#include "boundary.h"

namespace dyad {

// The projection of one component (a cell row of factors or a matrix ARX
// component, in any form): the cell row of its projected factors (other
// channels, predicted, in condition) and its auxiliary cell. pchns and
// cchns may be null or empty. x null: "chtelo by to nejaky vstup!".
struct ComProjection {
  ArrayPtr factors;
  ArrayPtr aux;
};
ComProjection com2pro(const mxArray* x, const mxArray* pchns, const mxArray* cchns);

// The projected mixture (type 122) of a mixture of any type, predicting
// pchns given cchns (either may be null or empty). The mixture is not
// changed.
ArrayPtr mix2pro(const mxArray* mix, const mxArray* pchns, const mxArray* cchns);

// The 1 x k row of the elements of a that are not among those of b.
ArrayPtr shapedelta(const mxArray* a, const mxArray* b);

// Evaluates the projected component P (cell of its factors) with its
// auxiliary cell aux on the data at the current time and the values dv:
// the predictor component. Binds TIME and DATA.
ArrayPtr shapeforecast(const mxArray* P, const mxArray* aux, const mxArray* dv);

// A copy of the projected mixture pro whose factors in the last
// columns(sel) columns of every component carry the positions pEth of their
// regressors in the target structure strc, and whose projection record
// carries strc.
ArrayPtr shapelayout(const mxArray* pro, const mxArray* strc, const mxArray* sel);
// The same layout made in `copy`, a record the caller owns (a shared copy
// of mex/shared.h, or one it built): only fields are set. strcown, when
// given, is an array the caller hands over that holds strc's numbers: it
// becomes states.strc instead of a copy of strc.
void shapelayoutinto(mxArray* copy, const mxArray* strc, const mxArray* sel,
                     ArrayPtr strcown = ArrayPtr());

}  // namespace dyad

#endif
