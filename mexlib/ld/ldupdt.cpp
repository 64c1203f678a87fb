// LD update with exponential forgetting of the rows it reduces.
#include <cmath>
#include <vector>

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
  std::vector<double> v(static_cast<std::size_t>(n)), S(nn);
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

}  // namespace dyad
