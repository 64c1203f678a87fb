// Checked access to the fields of the records the conversions read. Every
// record reaching a conversion may have been typed at the prompt, so each
// field is tested for kind and size before its data are touched.
#ifndef DYAD_MEX_FORMSUTIL_H
#define DYAD_MEX_FORMSUTIL_H

#include <cstddef>

#include "boundary.h"

namespace dyad {
namespace forms {

// Field k of structure s as a real double array, or `message`.
const mxArray* realfield(const mxArray* s, const Field& k, const char* message);
// The first element of field k, truncated toward zero, or `message`.
int intfield(const mxArray* s, const Field& k, const char* message);
// The first element of field k, or `message`.
double scalarfield(const mxArray* s, const Field& k, const char* message);
// The type code of a record (its field type), or `message`.
int recordtype(const mxArray* s, const char* message);
// A regressor structure: empty, or a real matrix of two rows; `message`
// otherwise.
void checkstr(const mxArray* str, const char* message);
// Column count of a structure (0 for an empty one).
inline std::size_t strcols(const mxArray* str) { return mxIsEmpty(str) ? 0 : cols(str); }
// A new m x n matrix holding the given column-major data.
ArrayPtr matrixof(std::size_t m, std::size_t n, const double* data);
// Sets field k of s to a new scalar.
void setscalar(mxArray* s, const Field& k, double v);

}  // namespace forms
}  // namespace dyad

#endif
