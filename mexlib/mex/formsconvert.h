// The conversions of host records between their forms: estimator and
// point forms of factors, components and mixtures (arx2arx), a matrix ARX
// component and a row of factors (arxc2fac, fac2arxc), component and
// mixture forms (com2com, mix2mix). They never change their inputs; every
// result is a new record. The numbers of each single record come from
// model/forms/convert.
//
// Type codes held in a record's `type` field: 1, 2 factors (statistics,
// point form); 11, 12 cell rows of such factors; 13, 14 matrix ARX
// components (statistics, point form); 19 canonical form; 21 to 24 mixtures.
// The code plus 100 is the predictor of the same form.
#ifndef DYAD_MEX_FORMSCONVERT_H
#define DYAD_MEX_FORMSCONVERT_H

#include "boundary.h"
#include "formsrecords.h"

namespace dyad {

// The fields of the matrix ARX component (COM_*, COMP_*) and of the
// canonical form (CAN_*): mex/records.h.

// The creation of matrix ARX components and the canonical forms
// (comarx, membercreatepoint, shapetonormal, shapemembernormal,
// shapefromnormal, shapereduce): mex/formsrecords.h.

// ------------------------------------------------ estimator and point forms

// arx2arx(X): a factor, matrix ARX component, mixture or cell row of these,
// switched between its statistics and point forms.
ArrayPtr arx2arx(const mxArray* x);

// ------------------------------------------------ component forms

// arxc2fac(C): a point-form matrix ARX component split into a cell row of
// point-form factors, one per modelled channel.
ArrayPtr arxc2fac(const mxArray* c);
// fac2arxc(X): a cell row of factors joined into one point-form matrix ARX
// component.
ArrayPtr fac2arxc(const mxArray* x);

// ------------------------------------------------ component and mixture forms

// com2com(X, form): a component converted to form 11 to 14 (or 111 to 114).
ArrayPtr com2com(const mxArray* x, double form);
// mix2mix(Mix, type): a mixture converted to type 21 to 24 (or 121 to 124).
ArrayPtr mix2mix(const mxArray* mix, double type);
// The type of a mixture record, refused with "not a mixture" when it is
// none (mix2mix checks its record so, before it reads the type asked for).
int mixformof(const mxArray* mix);

// Refuses a mixture whose statistics are not positive definite, naming the
// first factor (or component) at fault, 1-based, and the entry: in the
// statistics forms (types 21, 23, 121, 123) every LD must hold finite
// numbers with a positive diagonal; with `points`, in the factor-based
// point form (22, 122) too, every factor's cove and the diagonal of its Cth
// must be positive and finite. Records whose parts are missing or malformed
// are left to the conversions, which name them.
void checkdefinite(const mxArray* mix, bool points);

}  // namespace dyad

#endif
