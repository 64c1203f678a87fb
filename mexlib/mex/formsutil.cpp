/*
 * Field readers built on one another: recordtype goes through intfield, scalarfield and realfield,
 * so the one message given at the top reports a missing field, a wrong kind or an unusable number
 * alike.
 */
#include "formsutil.h"

#include <cmath>
#include <cstring>

namespace dyad {
namespace forms {

const mxArray* realfield(const mxArray* s, const Field& k, const char* message) {
  const mxArray* f = field(s, k);
  if (!f || !isrealdouble(f)) fail(message);
  return f;
}

double scalarfield(const mxArray* s, const Field& k, const char* message) {
  return scalar(realfield(s, k, message), message);
}

int intfield(const mxArray* s, const Field& k, const char* message) {
  // The fraction is dropped before the conversion, so a type of 13.9 reads as 13.
  return toint(std::trunc(scalarfield(s, k, message)), message);
}

int recordtype(const mxArray* s, const char* message) { return intfield(s, TYPE, message); }

void checkstr(const mxArray* str, const char* message) {
  if (!isrealdouble(str)) fail(message);
  if (!mxIsEmpty(str) && rows(str) != 2) fail(message);
}

ArrayPtr matrixof(std::size_t m, std::size_t n, const double* data) {
  ArrayPtr a = newmatrix(m, n);
  // With null data the copy is skipped and the matrix stays as newmatrix made it.
  if (m > 0 && n > 0 && data) std::memcpy(mxGetPr(a.get()), data, m * n * sizeof(double));
  return a;
}

void setscalar(mxArray* s, const Field& k, double v) { setfield(s, k, newscalar(v)); }

}  // namespace forms
}  // namespace dyad
