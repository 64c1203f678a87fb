// Small helpers shared by the LD algebra tests: arrays from column-major
// vectors, dense expansions and an independent dense inverse.
#ifndef DYAD_TEST_LDHELPERS_H
#define DYAD_TEST_LDHELPERS_H

#include <cmath>
#include <vector>

#include "support.h"

namespace dt {

// An m x n array holding the column-major values v.
inline Array colmajor(std::size_t m, std::size_t n, const std::vector<double>& v) {
  Array a(mxCreateDoubleMatrix(m, n, mxREAL));
  for (std::size_t e = 0; e < m * n && e < v.size(); ++e) mxGetPr(a.get())[e] = v[e];
  return a;
}

inline std::vector<double> values(const mxArray* a) {
  const double* p = mxGetPr(a);
  return std::vector<double>(p, p + mxGetNumberOfElements(a));
}

inline Dense expandof(const mxArray* ld) {
  return ldexpand(mxGetPr(ld), static_cast<int>(mxGetM(ld)));
}

// Dense inverse of a column-major n x n matrix, column by column.
inline Dense inverse(const Dense& A, int n) {
  Dense R(static_cast<std::size_t>(n * n));
  for (int j = 0; j < n; ++j) {
    std::vector<double> e(static_cast<std::size_t>(n), 0.0);
    e[static_cast<std::size_t>(j)] = 1.0;
    std::vector<double> x = solve(A, e);
    for (int i = 0; i < n; ++i) R[static_cast<std::size_t>(i + j * n)] = x[static_cast<std::size_t>(i)];
  }
  return R;
}

// The submatrix of V (n x n) on the 0-based positions p, in their order.
inline Dense pick(const Dense& V, int n, const std::vector<int>& p) {
  std::size_t k = p.size();
  Dense S(k * k);
  for (std::size_t a = 0; a < k; ++a)
    for (std::size_t b = 0; b < k; ++b)
      S[a + b * k] = V[static_cast<std::size_t>(p[a] + p[b] * n)];
  return S;
}

}  // namespace dt

#endif
