// Reading the arguments of termselect and writing its three results.
#include "mex/selectrecords.h"

#include <cmath>
#include <new>
#include <vector>

#include "core/error.h"
#include "core/limits.h"
#include "mex/recordreader.h"

namespace dyad {

namespace {

const char* const DIMS = "Incorrect dimension of matrices in termselect";
const char* const KIND = "L, d, nu, L0, d0 and nu0 must be real double arrays in termselect";
const char* const NUMBER =
    "nbest, maxiter, stopratio, stopshift and seed must be real numbers in termselect";

const double* statistic(const mxArray* a) {
  if (!isrealdouble(a)) fail(KIND);
  return mxGetPr(a);
}

// "bool allfinite" is the gate for values that the later sign and shape tests would miss, and an
// empty array passes.
bool allfinite(const double* v, std::size_t m) {
  for (std::size_t k = 0; k < m; ++k)
    if (!std::isfinite(v[k])) return false;
  return true;
}

// Arrays are stored column by column, so L[j + k * n] with j < k lies above the diagonal. For n =
// 2 this wants 1 in L[0] and L[3] and 0 in L[2], while L[1], below the diagonal, is not looked at.
bool unitlower(const double* L, std::size_t n) {
  for (std::size_t k = 0; k < n; ++k) {
    if (L[k + k * n] != 1.0) return false;
    for (std::size_t j = 0; j < k; ++j)
      if (L[j + k * n] != 0.0) return false;
  }
  return true;
}

// An optional numeric input: absent or empty gives false.
bool optional(int nrhs, const mxArray* prhs[], int k, double* v) {
  if (nrhs <= k || mxIsEmpty(prhs[k])) return false;
  if (!isrealdouble(prhs[k]) || numel(prhs[k]) != 1) fail(NUMBER);
  *v = mxGetPr(prhs[k])[0];
  // NaN is refused here for all the options, because the range tests and integer casts in
  // readselect could not place it. Infinity passes, and each caller caps or refuses it.
  if (std::isnan(*v)) fail(NUMBER);
  return true;
}

ArrayPtr owned(mxArray* a) {
  if (!a) throw std::bad_alloc();
  return ArrayPtr(a);
}

ArrayPtr column(const std::vector<double>& v) { return matrixof(v.size(), 1, v.data()); }

// Collects the 0-based positions of the set flags, which regressorrow shifts to 1-based: flags 0,
// 1, 1 give entries 1, 2 and the row 2, 3.
ArrayPtr flagrow(const std::vector<unsigned char>& flags) {
  std::vector<int> entries;
  for (std::size_t e = 0; e < flags.size(); ++e)
    if (flags[e]) entries.push_back(static_cast<int>(e));
  return regressorrow(entries);
}

}  // namespace

// The text goes through %s so that a percent sign in it is printed, not taken as a format.
void printnotice(const std::string& text) { mexPrintf("%s", text.c_str()); }

SelectCall readselect(int nlhs, int nrhs, const mxArray* prhs[]) {
  if (nrhs < 6 || nrhs > 12) fail("Incorrect number of input arguments in termselect");
  if (nlhs > 3) fail("Incorrect number of output arguments");
  const double* L = statistic(prhs[0]);
  const double* d = statistic(prhs[1]);
  const double* nu = statistic(prhs[2]);
  const double* L0 = statistic(prhs[3]);
  const double* d0 = statistic(prhs[4]);
  const double* nu0 = statistic(prhs[5]);
  const std::size_t n = numel(prhs[1]);
  // d fixes n, and the other sizes must agree with it before allfinite and unitlower run, as these
  // read n or n * n numbers without knowing the true length. The same test guarantees that nu[0]
  // and nu0[0] exist.
  if (n == 0 || rows(prhs[0]) != n || cols(prhs[0]) != n || rows(prhs[3]) != n ||
      cols(prhs[3]) != n || numel(prhs[4]) != n || rows(prhs[2]) != 1 || cols(prhs[2]) != 1 ||
      rows(prhs[5]) != 1 || cols(prhs[5]) != 1)
    fail(DIMS);
  if (n >= MAXPSI)
    fail("Too many entries in termselect: at most MAXPSI - 1 = 499, see mexlib");
  // Comes before the sign tests, which would let plus infinity through, and covers the part of L
  // and L0 that unitlower skips.
  if (!allfinite(L, n * n) || !allfinite(d, n) || !allfinite(L0, n * n) || !allfinite(d0, n) ||
      !std::isfinite(nu[0]) || !std::isfinite(nu0[0]))
    fail("NaN or Inf in the statistics of termselect");
  if (!unitlower(L, n)) fail("L must be unit lower-triangular in termselect");
  if (!unitlower(L0, n)) fail("L0 must be unit lower-triangular in termselect");
  for (std::size_t k = 0; k < n; ++k)
    if (!(d[k] > 0.0) || !(d0[k] > 0.0)) fail("d and d0 must be positive in termselect");
  if (!(nu[0] > 0.0) || !(nu0[0] > 0.0)) fail("nu and nu0 must be positive in termselect");

  SelectCall call;
  const int in = static_cast<int>(n);
  call.full = structsearch::fullstructure(in, L, d, nu[0], L0, d0, nu0[0]);
  structsearch::Settings& st = call.settings;

  double v = 0.0;
  // Ten structures are kept by default when a second output is asked for, else one; an nbest input
  // replaces either.
  st.nbest = nlhs >= 2 ? 10 : 1;
  if (optional(nrhs, prhs, 7, &v)) {
    v = std::trunc(v);
    // The bound is tested on the double, so a huge or infinite nbest is capped before the cast to
    // int could overflow. Below it, 2.9 gives 2, and 0 or a negative number gives 1.
    if (v > structsearch::MAXBEST) {
      mexPrintf("termselect: nbest is bigger than %i, setting to %i\n", structsearch::MAXBEST,
                structsearch::MAXBEST);
      st.nbest = structsearch::MAXBEST;
    } else {
      st.nbest = v < 1.0 ? 1 : static_cast<int>(v);
    }
  }
  // belief has one entry fewer than d, so with n = 1 only an empty one fits. Infinite entries are
  // accepted, NaN is not.
  if (nrhs > 6) {
    // An empty belief leaves every regressor free.
    if (!isrealdouble(prhs[6]) || (!mxIsEmpty(prhs[6]) && numel(prhs[6]) != n - 1))
      fail("Incorrect dimension of matrix belief in termselect");
    const double* b = mxGetPr(prhs[6]);
    if (!mxIsEmpty(prhs[6])) {
      for (std::size_t k = 0; k + 1 < n; ++k)
        if (std::isnan(b[k])) fail("NaN in belief of termselect");
      st.belief.assign(b, b + (n - 1));
    }
  }
  if (optional(nrhs, prhs, 8, &v)) {
    v = std::trunc(v);
    // Below -1 only the full structure's descent runs; the cap keeps the
    // restart counter within an int.
    st.maxiter = v < -1.0 ? -1 : v > 2147483000.0 ? 2147483000 : static_cast<int>(v);
  }
  if (optional(nrhs, prhs, 9, &v)) {
    if (!(v > 0.0) || !std::isfinite(v)) fail("stopratio must be a positive number in termselect");
    st.stopratio = v;
  }
  if (optional(nrhs, prhs, 10, &v)) {
    if (!std::isfinite(v)) fail(NUMBER);
    st.stopshift = v;
  }
  if (optional(nrhs, prhs, 11, &v)) {
    // Fractions are dropped before the range test, so 3.9 gives 3 and -0.5 gives 0. The upper
    // limit is the largest uint32_t, which keeps the cast defined.
    v = std::trunc(v);
    if (!(v >= 0.0 && v <= 4294967295.0))
      fail("seed must be an integer from 0 to 4294967295 in termselect");
    st.seed = static_cast<std::uint32_t>(v);
  }
  return call;
}

ArrayPtr regressorrow(const std::vector<int>& entries) {
  ArrayPtr a = newmatrix(1, entries.size());
  double* p = mxGetPr(a.get());
  for (std::size_t k = 0; k < entries.size(); ++k) p[k] = entries[k] + 1.0;
  return a;
}

ArrayPtr bestlistarray(const structsearch::Structure& full, const structsearch::Outcome& out) {
  static const char* names[] = {"loglik", "posit1", "d0",  "nu0",    "L0",    "d",
                                "nu",     "L",      "strL", "strRgr", "strMis"};
  const std::size_t n = static_cast<std::size_t>(full.n);
  const std::size_t m = out.best.size();
  // Every structure holds two n x n matrices and a few vectors.
  const double bytes = static_cast<double>(m) * (2.0 * n * n + 6.0 * n + 8.0) * 8.0;
  // The estimate is made in double, before the result is allocated. With n = 499 a structure
  // counts 4008032 bytes, so 535 of them pass and 536 are refused.
  if (bytes > 2147483648.0)
    fail("The best list of termselect would need more than 2 GB; ask for a smaller nbest");
  // The 11 is the length of names, and the field numbers 0 to 10 below are positions in that list,
  // so both must change together.
  ArrayPtr s = owned(mxCreateStructMatrix(1, static_cast<mwSize>(m), 11, names));
  for (std::size_t k = 0; k < m; ++k) {
    const structsearch::Structure x = structsearch::rebuild(full, out.best[k], printnotice);
    const mwIndex i = static_cast<mwIndex>(k);
    // release() gives up ownership because the structure array frees its fields itself; keeping it
    // would free the value twice.
    mxSetFieldByNumber(s.get(), i, 0, newscalar(x.loglik).release());
    mxSetFieldByNumber(s.get(), i, 1, newscalar(x.posit1).release());
    mxSetFieldByNumber(s.get(), i, 2, column(x.d0).release());
    mxSetFieldByNumber(s.get(), i, 3, newscalar(x.nu0).release());
    mxSetFieldByNumber(s.get(), i, 4, matrixof(n, n, x.L0.data()).release());
    mxSetFieldByNumber(s.get(), i, 5, column(x.d).release());
    mxSetFieldByNumber(s.get(), i, 6, newscalar(x.nu).release());
    mxSetFieldByNumber(s.get(), i, 7, matrixof(n, n, x.L.data()).release());
    ArrayPtr order = newmatrix(1, n);
    for (std::size_t j = 0; j < n; ++j) mxGetPr(order.get())[j] = x.order[j] + 1.0;
    mxSetFieldByNumber(s.get(), i, 8, order.release());
    mxSetFieldByNumber(s.get(), i, 9, flagrow(x.rgr).release());
    mxSetFieldByNumber(s.get(), i, 10, flagrow(x.mis).release());
  }
  return s;
}

ArrayPtr infostruct(const structsearch::Outcome& out) {
  static const char* const names[] = {"allstrs", "nrand",           "to",       "unique",
                                      "muto",    "cputime_seconds", "itemspeed"};
  // The values must stand in the order of names.
  return writerecord(names, {newscalar(out.allstrs), newscalar(out.nrand), newscalar(out.to),
                             newscalar(out.unique), newscalar(out.unique), newscalar(out.cputime),
                             newscalar(out.itemspeed)});
}

}  // namespace dyad
