// Checked reading and writing of records by the fields of their schemas
// (mex/records.h).
//
// Every record reaching a command may have been typed at the prompt, so a
// field is tested for presence, kind and size before its data are touched.
// A reader takes the message for each fault from its caller: the checks are
// written once while each command keeps its own texts, and a record's
// faults are told in the order the caller reads its fields.
#ifndef DYAD_MEX_RECORDREADER_H
#define DYAD_MEX_RECORDREADER_H

#include <cstddef>
#include <initializer_list>
#include <vector>

#include "boundary.h"
#include "structs.h"
#include "../ld/matrix.h"

namespace dyad {

// ------------------------------------------------------------ arrays

// A real double array (any size, empty included) as a Matrix, or `message`.
Matrix readmatrix(const mxArray* a, const char* message);
// A new host array holding the matrix, in its shape.
ArrayPtr writematrix(const Matrix& a);
// A new m x n host array holding the given column-major numbers.
ArrayPtr matrixof(std::size_t m, std::size_t n, const double* data);
// A 1 x n row of the values, or 0 x 0 when there are none.
ArrayPtr valuesrow(const std::vector<double>& v);
// A regressor structure: a real array (else notreal) that is empty or has
// two rows (else tworows).
void checkstr(const mxArray* str, const char* notreal, const char* tworows);
// Column count of a regressor structure (0 for an empty one).
inline std::size_t strcols(const mxArray* str) { return mxIsEmpty(str) ? 0 : cols(str); }

// ------------------------------------------------------------ reading

class RecordReader {
 public:
  // rec: a non-empty structure with at least minfields fields, or
  // notrecord. Given the record's name, it tells a missing field as "<name>
  // has no field <f>" and one that is no real array as "<name>.<f> must be
  // a real matrix", and the messages passed for the faults of value.
  RecordReader(const mxArray* rec, const char* notrecord, int minfields = 0, const char* name = nullptr);
  const mxArray* record() const { return record_; }
  // Every one of the fields present, or message.
  void need(std::initializer_list<Field> fields, const char* message) const;
  // Field k present (any class), or message.
  mxArray* present(const Field& k, const char* message) const;
  // Field k a real double array of any size, or message.
  mxArray* real(const Field& k, const char* message) const;
  Matrix matrix(const Field& k, const char* message) const { return readmatrix(real(k, message), message); }
  // Field k a non-empty real array: its first value, in place.
  double* numberat(const Field& k, const char* message) const;
  double number(const Field& k, const char* message) const { return *numberat(k, message); }
  // The first value truncated toward zero, an int, or message.
  int integer(const Field& k, const char* message) const;
  int type(const char* message) const { return integer(TYPE, message); }
  // Field k a regressor structure: a real array (missing or not real:
  // notreal) that is empty or has two rows (else tworows).
  mxArray* str(const Field& k, const char* notreal, const char* tworows) const;
  Matrix strmatrix(const Field& k, const char* message) const {
    return readmatrix(str(k, message, message), message);
  }
  // Field k a single structure, or message.
  mxArray* structure(const Field& k, const char* message) const;

 protected:
  const mxArray* record_;
  const char* name_;
};

// The type code of a record (its field type truncated toward zero), or
// message.
inline int recordtype(const mxArray* rec, const char* message) {
  return RecordReader(rec, message).type(message);
}

// ------------------------------------------------------------ writing

// A new record from its field values in the order of its schema (one value
// per name; a null value leaves the field empty).
template <std::size_t N>
ArrayPtr writerecord(const char* const (&names)[N], ArrayPtr (&&values)[N]) {
  return mkstruct(static_cast<int>(N), names, values);
}

}  // namespace dyad

#endif
