// Structure and cell helpers shared by all commands.
//
// Fields of records are addressed by name (mex/records.h).
#ifndef DYAD_MEX_STRUCTS_H
#define DYAD_MEX_STRUCTS_H

#include <cstddef>
#include <initializer_list>

#include "boundary.h"

namespace dyad {

// Field k of every element of the cell c (linear order): a 1 x n double row
// of first values when field k of the first element is a numeric array of
// one element, otherwise a 1 x n cell row of deep copies. An element that
// is not a structure is refused like the first, and so, for a numeric row,
// is an element whose field k holds no number; in a cell row an element
// without a field k gives 0 x 0.
ArrayPtr cellfield(const mxArray* c, const Field& k);

// The ascending distinct values of a numeric array as a 1 x k row (values
// at or beyond +-1e100 and NaN are left out); a 0 x 0 matrix when the input
// is empty. The raw form takes n doubles.
ArrayPtr sortuniq(const mxArray* a);
ArrayPtr sortuniq(const double* v, std::size_t n);

// 1-based position of the first element equal to x (column-major), 0 when
// none. findvalrow looks at the first N elements only, N the column count.
// An array that is not real double holds no value.
std::size_t findval(const mxArray* a, double x);
std::size_t findvalrow(const mxArray* a, double x);
// The same over n raw doubles.
std::size_t findval(const double* v, std::size_t n, double x);

// Copies the values of v into field k of s, in place, element by element;
// the field keeps its own array and shape.
void copyfield(mxArray* s, const Field& k, const mxArray* v);

// A new 1 x 1 structure with the n given names in order; field i takes
// ownership of values[i] (null values leave the field empty).
ArrayPtr mkstruct(int n, const char* const* names, ArrayPtr* values);

// Follows fields from s (first elements): the array reached, or null when
// a step finds no structure or no such field.
const mxArray* getfieldpath(const mxArray* s, std::initializer_list<Field> path);

// Puts v into field k of s: replaces the value of the field of that name,
// or adds it at the end when s has none. Nothing happens when s is not a
// structure.
void putfield(mxArray* s, const Field& k, ArrayPtr v);

// Whether a and b have the same shape: cells element by element, recursing;
// structures field by field (row and column counts of the first elements'
// fields; names and contents are not compared); other arrays by their row
// and column counts. A structure field that holds no array matches nothing.
bool dimeq(const mxArray* a, const mxArray* b);


}  // namespace dyad

#endif
