/*
 * Validates the structure of a matrix ARX component and builds new components with default
 * statistics, in statistics or point form. Both builders run the same check before allocating
 * anything, then take their defaults from termdefaults, so the two forms describe the same
 * starting state.
 */
#include "component.h"

#include "../../core/error.h"
#include "../../core/limits.h"
#include "../factor/create.h"

namespace dyad {

std::size_t findvalue(const double* v, std::size_t n, double x) {
  for (std::size_t i = 0; i < n; ++i)
    if (v[i] == x) return i + 1;
  // Positions start at 1, so 0 is free to mean absent; a NaN x is never found.
  return 0;
}

void checkcomponentstr(const Matrix& ychns, const Matrix& str) {
  // An empty str passes whatever its shape and means no regressors.
  if (!str.empty() && str.rows != 2) fail("invalid structure: a real matrix of two rows is expected");
  std::size_t nreg = strcols(str);
  // The statistics are square in the channels and regressors together:
  // bounded as a factor's are, before anything of that size is made.
  if (ychns.size() + nreg > static_cast<std::size_t>(MAXPSI))
    failf("invalid structure: a matrix ARX component has at most %d channels and regressors "
          "together (MAXPSI, see mexlib)",
          MAXPSI);
  for (std::size_t j = 0; j < nreg; ++j) {
    double ch = str.v[2 * j], delay = str.v[2 * j + 1];
    // Channel 0 is exempt at delay 0, and a modelled channel may still appear at a nonzero delay.
    if (delay == 0.0 && ch != 0.0 && findvalue(ychns.data(), ychns.size(), ch) > 0)
      fail("structure of matrix ARX component contains 0-delayed modelled channels");
  }
}

Component createcomponent(const Matrix& ychns, const Matrix& str) {
  checkcomponentstr(ychns, str);
  double c, r, n;
  termdefaults('a', &c, &r, &n);
  std::size_t ny = ychns.cols, nreg = strcols(str), dim = ny + nreg;
  Component com;
  com.ychns = ychns;
  com.str = str;
  com.dfm = n;
  com.type = 13.0;
  com.LD = Matrix(dim, dim);
  // Two channels and one regressor with r = 1e-4 and c = 1e6 give the diagonal 1e-4, 1e-4, 1e-6.
  for (std::size_t i = 0; i < dim; ++i) com.LD(i, i) = i < ny ? r : 1.0 / c;
  return com;
}

PointComponent createpointcomponent(const Matrix& ychns, const Matrix& str) {
  checkcomponentstr(ychns, str);
  double c, r, n;
  termdefaults('a', &c, &r, &n);
  std::size_t ny = ychns.cols, nreg = strcols(str);
  PointComponent com;
  com.ychns = ychns;
  com.str = str;
  com.dfm = n;
  com.type = 14.0;
  com.cove = diagonal(ny, r);
  com.Eth = Matrix(ny, nreg);
  // Holds c where the statistics form holds 1/c, because Cth factors the inverse of the regressor
  // block.
  com.Cth = diagonal(nreg, c);
  return com;
}

}  // namespace dyad
