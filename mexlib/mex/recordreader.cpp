/*
 * Turns host arrays into matrices and back, and tests record fields before their data are used.
 * Field getters build on each other: numberat goes through real, which for a named reader goes
 * through present, so faults surface in the order presence, class, emptiness. Code after each fail
 * call relies on it not returning.
 */
#include "recordreader.h"

#include <cmath>
#include <cstring>

namespace dyad {

Matrix readmatrix(const mxArray* a, const char* message) {
  const double* p = doubles(a, message);
  return Matrix(rows(a), cols(a), p);
}

ArrayPtr writematrix(const Matrix& a) { return matrixof(a.rows, a.cols, a.data()); }

ArrayPtr matrixof(std::size_t m, std::size_t n, const double* data) {
  ArrayPtr a = newmatrix(m, n);
  if (m > 0 && n > 0 && data) std::memcpy(mxGetPr(a.get()), data, m * n * sizeof(double));
  return a;
}

ArrayPtr valuesrow(const std::vector<double>& v) {
  // No values give 0 x 0, not 1 x 0.
  return v.empty() ? newmatrix(0, 0) : matrixof(1, v.size(), v.data());
}

void checkstr(const mxArray* str, const char* notreal, const char* tworows) {
  if (!isrealdouble(str)) fail(notreal);
  if (!mxIsEmpty(str) && rows(str) != 2) fail(tworows);
}

RecordReader::RecordReader(const mxArray* rec, const char* notrecord, int minfields, const char* name)
    : record_(rec), name_(name) {
  // The null test must come first, since the calls after it read rec. Only the number of fields is
  // checked here, not their names.
  if (!rec || !mxIsStruct(rec) || mxIsEmpty(rec) || mxGetNumberOfFields(rec) < minfields) fail(notrecord);
}

void RecordReader::need(std::initializer_list<Field> fields, const char* message) const {
  for (const Field& k : fields) present(k, message);
}

mxArray* RecordReader::present(const Field& k, const char* message) const {
  mxArray* f = field(record_, k);
  if (!f) fail(name_ ? std::string(name_) + " has no field " + k.name : std::string(message));
  return f;
}

mxArray* RecordReader::real(const Field& k, const char* message) const {
  // Without a name, a missing field goes straight to the class test, so both faults share the
  // caller's message.
  mxArray* f = name_ ? present(k, message) : field(record_, k);
  if (!isrealdouble(f)) fail(name_ ? std::string(name_) + "." + k.name + " must be a real matrix" : std::string(message));
  return f;
}

double* RecordReader::numberat(const Field& k, const char* message) const {
  mxArray* f = real(k, message);
  if (mxIsEmpty(f)) fail(message);
  // Points into the record's own array, so a write through it changes the record.
  return mxGetPr(f);
}

int RecordReader::integer(const Field& k, const char* message) const {
  // Truncation comes before the conversion: 2.9 gives 2 and -2.9 gives -2.
  return toint(std::trunc(number(k, message)), message);
}

mxArray* RecordReader::str(const Field& k, const char* notreal, const char* tworows) const {
  mxArray* s = real(k, notreal);
  // A 0 x 5 array passes as empty; a 1 x 3 one fails.
  if (!mxIsEmpty(s) && rows(s) != 2) fail(tworows);
  return s;
}

mxArray* RecordReader::structure(const Field& k, const char* message) const {
  mxArray* s = field(record_, k);
  if (!s || !mxIsStruct(s)) fail(message);
  return s;
}

}  // namespace dyad
