/*
 * Collects, searches, compares and replaces values in the host's structures and cells. cellfield,
 * sortuniq and mkstruct build new arrays, while copyfield and putfield change the structure they
 * are given: the first overwrites numbers in the field's present array, the second exchanges the
 * array itself. The array forms of sortuniq and findval check the kind and pass the raw numbers on
 * to the pointer forms. Unsuitable input is refused through fail in some functions and answered
 * with 0, null or false in others.
 */
#include "structs.h"

#include <cmath>
#include <vector>

#include "../model/mixture/build.h"

namespace dyad {

namespace {

const char* const NOTCELL = "1st argument is not a cell vector";
const char* const NOSTRUCTS = "1st argument does not contain structures";

bool isstruct1(const mxArray* a) { return a && mxIsStruct(a) && !mxIsEmpty(a); }

}  // namespace

ArrayPtr cellfield(const mxArray* c, const Field& k) {
  if (!c || !mxIsCell(c)) fail(NOTCELL);
  std::size_t n = numel(c);
  // An empty cell leaves first null, so it is refused with the same message as a first element
  // that is no structure.
  const mxArray* first = n ? mxGetCell(c, 0) : nullptr;
  if (!isstruct1(first)) fail(NOSTRUCTS);
  const mxArray* f0 = field(first, k);
  // The first element alone picks the form of the result: first values 3 and then [7 8] give the
  // row 3, 7, but [7 8] first gives a cell row.
  bool numeric = f0 && mxIsNumeric(f0) && !mxIsComplex(f0) && numel(f0) == 1;
  if (numeric) {
    ArrayPtr row = newmatrix(1, n);
    double* p = mxGetPr(row.get());
    for (std::size_t i = 0; i < n; ++i) {
      const mxArray* e = mxGetCell(c, static_cast<mwIndex>(i));
      if (!isstruct1(e)) fail(NOSTRUCTS);
      const mxArray* f = field(e, k);
      if (!f || !mxIsNumeric(f) || mxIsComplex(f) || mxIsEmpty(f))
        fail("cellfield: the field is not a number in every element");
      p[i] = mxGetScalar(f);
    }
    return row;
  }
  ArrayPtr row = newcell(1, n);
  for (std::size_t i = 0; i < n; ++i) {
    const mxArray* e = mxGetCell(c, static_cast<mwIndex>(i));
    if (!isstruct1(e)) fail(NOSTRUCTS);
    const mxArray* f = field(e, k);
    setcell(row.get(), i, f ? deepcopy(f) : newmatrix(0, 0));
  }
  return row;
}

ArrayPtr sortuniq(const double* v, std::size_t n) {
  if (n == 0) return newmatrix(0, 0);
  const std::vector<double> taken = ascendingdistinct(v, n);
  // When ascendingdistinct leaves every value out, this is 1 x 0, unlike the 0 x 0 of an empty
  // input.
  ArrayPtr row = newmatrix(1, taken.size());
  double* p = mxGetPr(row.get());
  for (std::size_t i = 0; i < taken.size(); ++i) p[i] = taken[i];
  return row;
}

ArrayPtr sortuniq(const mxArray* a) {
  if (!isrealdouble(a)) fail("sortuniq: a real double array is expected");
  return sortuniq(mxGetPr(a), numel(a));
}

std::size_t findval(const double* v, std::size_t n, double x) {
  // NaN equals nothing, so searching for it gives 0.
  for (std::size_t i = 0; i < n; ++i)
    if (v[i] == x) return i + 1;
  return 0;
}

std::size_t findval(const mxArray* a, double x) {
  if (!isrealdouble(a)) return 0;
  return findval(mxGetPr(a), numel(a), x);
}

std::size_t findvalrow(const mxArray* a, double x) {
  if (!isrealdouble(a)) return 0;
  // A 0 x 3 array has three columns but no numbers to read, hence the test of numel.
  std::size_t n = numel(a) ? cols(a) : 0;
  return findval(mxGetPr(a), n, x);
}

void copyfield(mxArray* s, const Field& k, const mxArray* v) {
  if (!s || !mxIsStruct(s)) fail("copyfield: target is not structure");
  mxArray* f = field(s, k);
  if (!isrealdouble(f)) fail("copyfield: source is not double");
  if (!isrealdouble(v)) fail("copyfield: target is not double");
  std::size_t n = numel(f);
  // An empty side ends the call before the counts are compared, and the field stays as it was.
  if (n == 0 || numel(v) == 0) return;
  if (n != numel(v)) fail("copyfield: source and target different");
  double* dst = mxGetPr(f);
  const double* src = mxGetPr(v);
  for (std::size_t i = 0; i < n; ++i) dst[i] = src[i];
}

ArrayPtr mkstruct(int n, const char* const* names, ArrayPtr* values) {
  ArrayPtr s = newstruct(n, names);
  for (int i = 0; i < n; ++i)
    if (values[i]) setfield(s.get(), Field{i, names[i]}, std::move(values[i]));
  return s;
}

const mxArray* getfieldpath(const mxArray* s, std::initializer_list<Field> path) {
  const mxArray* a = s;
  for (const Field& k : path) {
    a = field(a, k);
    if (!a) return nullptr;
  }
  return a;
}

void putfield(mxArray* s, const Field& k, ArrayPtr v) {
  // On this early return v is still owned here and is freed with the parameter.
  if (!s || !mxIsStruct(s) || mxIsEmpty(s)) return;
  setfield(s, k, std::move(v));
}

bool dimeq(const mxArray* a, const mxArray* b) {
  if (!a || !b) return false;
  if (mxIsCell(a)) {
    if (!mxIsCell(b) || numel(a) != numel(b)) return false;
    std::size_t n = numel(a);
    for (std::size_t i = 0; i < n; ++i)
      if (!dimeq(mxGetCell(a, static_cast<mwIndex>(i)), mxGetCell(b, static_cast<mwIndex>(i))))
        return false;
    return true;
  }
  if (mxIsStruct(a)) {
    if (!mxIsStruct(b)) return false;
    int nf = mxGetNumberOfFields(a);
    if (nf != mxGetNumberOfFields(b)) return false;
    // Any structure, not a record of a known kind: fields by position.
    if (mxIsEmpty(a) || mxIsEmpty(b)) return nf == 0;
    // Only the first elements are compared, and a nested structure or cell counts by its rows and
    // columns, without recursion.
    for (int k = 0; k < nf; ++k) {
      const mxArray* fa = mxGetFieldByNumber(a, 0, k);
      const mxArray* fb = mxGetFieldByNumber(b, 0, k);
      if (!fa || !fb || rows(fa) != rows(fb) || cols(fa) != cols(fb)) return false;
    }
    return true;
  }
  return rows(a) == rows(b) && cols(a) == cols(b);
}

}  // namespace dyad
