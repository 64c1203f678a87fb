// LD update with exponential forgetting of the rows it reduces.
#include <cmath>

#include "../mex/boundary.h"
#include "ldalgebra.h"
#include "ldkernels.h"
#include "rowstep.h"

namespace dyad {

bool ldupdtraw(double* LD, int nld, const double* x, int n, double w, double frg, double out[3]) {
  out[0] = 0.0;
  out[1] = 0.0;
  out[2] = 1.0;
  if (n <= 0 || (w > -SKIP_EPS && w < SKIP_EPS)) return true;
  // The update runs on copies of x and of the n x n block, which is written
  // back only when every row has been reduced: a failure leaves LD as it
  // was.
  std::size_t nn = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
  Scratch<double> v(static_cast<std::size_t>(n)), S(nn);
  for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = x[i];
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i)
      S[static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * n] =
          LD[static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * nld];
  auto L = [&](int i, int j) -> double& {
    return S[static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * n];
  };
  double ro = 1.0, c0 = 0.0, k0 = 0.0;
  const RowRule rule{RowLow::Refuse, frg};
  for (int i = n - 1; i >= 0; --i) {
    const double c = v[static_cast<std::size_t>(i)];
    if (rowskipped(c, rule.low)) continue;  // the row is neither reduced nor forgotten
    const double wi = w;
    const RowStep st = rowstep(c, L(i, i), w, rule);
    if (st.low) return false;  // NaN counts as indefinite too
    L(i, i) = st.dnew;
    if (i > 0) {
      ro = ro / st.ratio;
      rowapply(v.data(), &L(i, 0), c, st.gain, 0, i, 1, n);
    } else {
      c0 = c;
      k0 = c * wi;
    }
  }
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i)
      LD[static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * nld] =
          S[static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * n];
  out[0] = c0 * k0 / ro;
  out[1] = c0 * k0 * ro;
  out[2] = ro;
  return true;
}

void ldupdt(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs < 2) fail("ldupdt needs at least two input arguments");
  if (nrhs > 4) fail("ldupdt takes at most four input arguments");
  if (nlhs > 4) fail("ldupdt gives at most four outputs");
  mxArray* LD = const_cast<mxArray*>(prhs[0]);
  const char* badld = "LD must be a square real matrix of at least the length of x";
  double* ld = mutabledoubles(LD, badld);
  const double* x = doubles(prhs[1], "x must be a real vector");
  if (!matempty(prhs[1]) && rows(prhs[1]) != 1 && cols(prhs[1]) != 1) fail("x must be a real vector");
  std::size_t n = numel(prhs[1]);
  if (rows(LD) != cols(LD) || rows(LD) < n || rows(LD) > 0x7fffffff) fail(badld);
  double w = nrhs > 2 ? scalar(prhs[2], "the weight must be a real number") : 1.0;
  double frg = nrhs > 3 ? scalar(prhs[3], "the forgetting factor must be a real number") : 1.0;
  bool skip = w > -SKIP_EPS && w < SKIP_EPS;
  double out[3];
  if (!ldupdtraw(ld, static_cast<int>(rows(LD)), x, static_cast<int>(n), w, frg, out))
    fail("the update by ldupdt gives indefinite result");
  ArrayPtr extra[3];
  if (!skip)
    for (int q = 0; q < 3 && q + 1 < nlhs; ++q) extra[q] = newscalar(out[q]);
  for (int q = 0; q < 3; ++q)
    if (extra[q]) plhs[q + 1] = extra[q].release();
  plhs[0] = LD;
}

}  // namespace dyad
