// A test-only plug-in for the Octave tests of what the toolbox assumes of
// its host's MEX layer (tests/octave/test_hostfacts.m):
//
//   C = mexfacts('deepwrite', X)     C = deepcopy(X) with 1 added to every
//                                     element of every real double array,
//                                     written through the copy's data
//   mexfacts('inplacewrite', X)      the same result written into X in
//                                     place (writeinplace)
//   C = mexfacts('dupwrite', X)      X a real double array: its
//                                     mxDuplicateArray, written the same way
//   mexfacts('setfield', S, name)    sets field `name` of the input
//                                     structure itself to 0 (mxSetField)
//   C = mexfacts('sharedreplace', X) C = sharedcopy(X) with every real
//                                     double array (at any depth) replaced
//                                     by ownleaf and 1 added to the fresh one
//   C = mexfacts('sharedwrite', S)   C = sharedcopy(S) with 1 added through
//                                     the data of its first real double
//                                     field, which is NOT replaced first
//   tf = mexfacts('shares', S)       whether sharedcopy(S)'s first real
//                                     double field has the data of S's own
//   mexfacts('rollback', X, fail)    keeps every real double array of X in
//                                     a Rollback, adds 1 to all of them in
//                                     place, then ends with the error
//                                     "rolled back" (fail true) or commits
//   M = mexfacts('rebuild', Mix)     the result record of a copying
//                                     blendlearn without its arithmetic:
//                                     sharedcopy, own(all), returned
//   mexfacts('readlevels', Mix)      reads one field of every level a
//                                     one-record step reads, writes nothing
#include <cstring>
#include <string>

#include "mex/boundary.h"
#include "mex/shared.h"
#include "mex/estimaterecords.h"

namespace {

void addone(mxArray* a) {
  if (!a) return;
  if (mxIsStruct(a)) {
    int nf = mxGetNumberOfFields(a);
    for (std::size_t i = 0; i < dyad::numel(a); ++i)
      for (int k = 0; k < nf; ++k) addone(mxGetFieldByNumber(a, static_cast<mwIndex>(i), k));
  } else if (mxIsCell(a)) {
    for (std::size_t i = 0; i < dyad::numel(a); ++i) addone(mxGetCell(a, static_cast<mwIndex>(i)));
  } else if (dyad::isrealdouble(a)) {
    double* p = mxGetPr(a);
    for (std::size_t i = 0; i < dyad::numel(a); ++i) p[i] += 1.0;
  }
}

// Every real double array below the level `a` replaced through ownleaf,
// and 1 added to each fresh array.
void replaceall(mxArray* a) {
  if (!a) return;
  if (mxIsStruct(a) && dyad::numel(a) == 1) {
    int nf = mxGetNumberOfFields(a);
    for (int k = 0; k < nf; ++k) {
      const char* name = mxGetFieldNameByNumber(a, k);
      mxArray* v = mxGetFieldByNumber(a, 0, k);
      if (dyad::isrealdouble(v))
        addone(dyad::ownleaf(a, name));
      else
        replaceall(v);
    }
  } else if (mxIsCell(a)) {
    for (std::size_t i = 0; i < dyad::numel(a); ++i) replaceall(mxGetCell(a, static_cast<mwIndex>(i)));
  }
}

void keepall(const mxArray* a, dyad::Rollback& rb) {
  if (!a) return;
  if (mxIsStruct(a)) {
    int nf = mxGetNumberOfFields(a);
    for (std::size_t i = 0; i < dyad::numel(a); ++i)
      for (int k = 0; k < nf; ++k) keepall(mxGetFieldByNumber(a, static_cast<mwIndex>(i), k), rb);
  } else if (mxIsCell(a)) {
    for (std::size_t i = 0; i < dyad::numel(a); ++i) keepall(mxGetCell(a, static_cast<mwIndex>(i)), rb);
  } else {
    rb.keep(a);
  }
}

mxArray* firstdoubles(const mxArray* s) {
  int nf = mxGetNumberOfFields(s);
  for (int k = 0; k < nf; ++k) {
    mxArray* f = mxGetFieldByNumber(s, 0, k);
    if (dyad::isrealdouble(f) && dyad::numel(f) > 0) return f;
  }
  dyad::fail("a structure with a non-empty real double field is expected");
}

}  // namespace

DYAD_COMMAND(mexfacts) {
  using namespace dyad;
  if (nrhs < 2) fail("use: mexfacts(mode, X, ...)");
  const std::string mode = text(prhs[0], "the mode is text");
  if (mode == "deepwrite") {
    ArrayPtr c = deepcopy(prhs[1]);
    addone(c.get());
    plhs[0] = c.release();
  } else if (mode == "inplacewrite") {
    ArrayPtr c = deepcopy(prhs[1]);
    addone(c.get());
    writeinplace(const_cast<mxArray*>(prhs[1]), c.get());
  } else if (mode == "dupwrite") {
    if (!isrealdouble(prhs[1])) fail("a real double array is expected");
    ArrayPtr c(mxDuplicateArray(prhs[1]));
    if (!c) throw std::bad_alloc();
    addone(c.get());
    plhs[0] = c.release();
  } else if (mode == "setfield") {
    if (nrhs < 3 || !mxIsStruct(prhs[1]) || numel(prhs[1]) != 1) fail("a structure and a field name");
    const std::string name = text(prhs[2], "a field name");
    mxArray* s = const_cast<mxArray*>(prhs[1]);
    int k = mxGetFieldNumber(s, name.c_str());
    if (k < 0) fail("no such field");
    mxArray* old = mxGetFieldByNumber(s, 0, k);
    mxSetFieldByNumber(s, 0, k, newscalar(0.0).release());
    if (old) mxDestroyArray(old);
  } else if (mode == "sharedreplace") {
    ArrayPtr c = sharedcopy(prhs[1]);
    replaceall(c.get());
    plhs[0] = c.release();
  } else if (mode == "sharedwrite" || mode == "shares") {
    if (!mxIsStruct(prhs[1]) || numel(prhs[1]) != 1) fail("a structure is expected");
    ArrayPtr c = sharedcopy(prhs[1]);  // before the input is read
    mxArray* f = firstdoubles(c.get());
    if (mode == "shares") {
      plhs[0] = newscalar(mxGetPr(f) == mxGetPr(firstdoubles(prhs[1])) ? 1.0 : 0.0).release();
      return;
    }
    addone(f);
    plhs[0] = c.release();
  } else if (mode == "rollback") {
    if (nrhs < 3) fail("use: mexfacts('rollback', X, fail)");
    Rollback rb;
    keepall(prhs[1], rb);
    addone(const_cast<mxArray*>(prhs[1]));
    if (scalar(prhs[2], "fail must be a number") != 0) fail("rolled back");
    rb.commit();
  } else if (mode == "rebuild") {
    ArrayPtr c = sharedcopy(prhs[1]);
    MixtureRecord(c.get()).own(writes::ALL);
    plhs[0] = c.release();
  } else if (mode == "readlevels") {
    const mxArray* mix = prhs[1];
    const mxArray* states = field(mix, MIX_STATES);
    const mxArray* facs = field(mix, MIX_FACS);
    const mxArray* used = field(states, ST_FACS);
    if (!facs || !mxIsCell(facs) || !isrealdouble(used)) fail("a mixture is expected");
    field(states, ST_COMLLS);
    for (std::size_t k = 0; k < numel(used); ++k) {
      double f = mxGetPr(used)[k];
      if (f >= 1 && f <= static_cast<double>(numel(facs)))
        field(mxGetCell(facs, static_cast<mwIndex>(f) - 1), FAC_LD);
    }
  } else {
    fail("unknown mode");
  }
}
