// Records of the matrix ARX component and of the canonical form: readers
// into the typed values of model/forms/component.h and writers back to
// host records, and the host-array forms of the creation and canonical
// operations that other code of the library calls.
//
// Every field is read by its name; a field that is missing or of the wrong
// kind ends the command with the message of the operation that reads it.
// New records are written with their fields in the documented order:
//   component, statistics form  ychns, str, dfm, type, LD
//   component, point form       ychns, str, dfm, type, cove, Eth, Cth
//   canonical form              ychns, str, dfm, type, cove, Eth
#ifndef DYAD_MEX_FORMSRECORDS_H
#define DYAD_MEX_FORMSRECORDS_H

#include <vector>

#include "boundary.h"
#include "recordreader.h"
#include "../model/forms/canonical.h"
#include "../model/forms/component.h"

namespace dyad {

// A statistics-form component (ychns, str, dfm, type, LD), every field
// checked for its kind, or `message`.
Component readcomponent(const mxArray* c, const char* message);
// A point-form component (ychns, str, dfm, type, cove, Eth and, when
// withcth, Cth), every field checked for its kind, or `message`.
PointComponent readpointcomponent(const mxArray* c, const char* message, bool withcth);
// A canonical form (ychns, str, dfm, type, cove, Eth), or `message`.
Canonical readcanonical(const mxArray* k, const char* message);
// The row of point-form factors shapemembernormal reads (a cell of
// factors), checked factor by factor in cell order.
std::vector<PointFactor> readmemberfactors(const mxArray* x);

ArrayPtr writecomponent(const Component& c);
ArrayPtr writepointcomponent(const PointComponent& c);
ArrayPtr writecanonical(const Canonical& k);

// ------------------------------------------------------------ host-array forms

// comarx(ychns, str): a new type-13 component with default statistics.
ArrayPtr comarx(const mxArray* ychns, const mxArray* str);
// membercreatepoint(ychns, str): a new type-14 component with default
// statistics.
ArrayPtr membercreatepoint(const mxArray* ychns, const mxArray* str);

// The canonical form of a point-form matrix ARX component.
ArrayPtr shapetonormal(const mxArray* c);
// The canonical form of a cell row of point-form factors; *chain (when not
// null) receives 1 when the factors are in chain order, else 0.
ArrayPtr shapemembernormal(const mxArray* x, int* chain);
// The point-form matrix ARX component of a canonical form.
ArrayPtr shapefromnormal(const mxArray* k);
// A copy of the canonical form k re-triangularised so that the channels of
// sel come last, in the order they have in sel.
ArrayPtr shapereduce(const mxArray* k, const mxArray* sel);

// B (the size of A) := the reciprocals of A's diagonal, zeros elsewhere.
void diaginv(const mxArray* a, mxArray* b);

}  // namespace dyad

#endif
