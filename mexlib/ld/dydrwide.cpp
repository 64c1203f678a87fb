// The reduction's phases 1 and 3 for factors of any size. They live apart
// from the fixed-size kernels because they are built with vectorisation
// (pairs of rows of L at a time, which pays for long vectors), while the
// fixed-size kernels are built without it (see CMakeLists.txt).
#include "dydrwide.h"

#include <cmath>

#include "../mex/boundary.h"
#include "../core/limits.h"

namespace dyad {

// The pivots for any n, reduced in c itself: row i changes only the
// entries above it, so c[i] is final once row i is reached.
void widepivots(const double* LD, const double* d, double* c, int n) {
  for (int p = 0; p < n; ++p) c[p] = d[p];
  for (int i = n - 1; i >= 0; --i) {
    const double ci = c[i];
    if (!(std::fabs(ci) > 2.22045e-16)) continue;
    const double* row = LD + i;
    for (int p = 0; p < i; ++p) c[p] -= ci * row[p * n];
  }
}

// The rows of L by the gains, for any n up to MAXPSI (the data vector is
// reduced in a copy of its own).
void widegains(double* LD, const double* dv, const double* gain, int n) {
  if (n > MAXPSI) fail("data vector longer than MAXPSI, see mexlib");
  double d[MAXPSI];
  for (int p = 0; p < n; ++p) d[p] = dv[p];
  for (int i = n - 1; i >= 0; --i) {
    const double c = d[i];
    if (!(std::fabs(c) > 2.22045e-16)) continue;
    const double kk = gain[i];
    double* row = LD + i;
    for (int p = 0; p < i; ++p) {
      double& xe = d[p];
      double& le = row[p * n];
      xe -= c * le;
      le += kk * xe;
    }
  }
}

}  // namespace dyad
