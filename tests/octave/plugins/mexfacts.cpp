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
#include <cstring>
#include <string>

#include "mex/boundary.h"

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
  } else {
    fail("unknown mode");
  }
}
