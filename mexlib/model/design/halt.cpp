/*
 * Adds one record to an LD factor in place, then scores it from the quantities gathered before and
 * during that update.
 */
#include "model/design/halt.h"

#include <cmath>

#include "core/error.h"
#include "math/specfun.h"
#include "ld/ldalgebra.h"
#include "math/digammaseries.h"

namespace dyad {

double haltstatistic(double nu, double D, double e2, double zeta) {
  double q = e2 * e2 / (D * (1.0 + zeta));
  double fit = (nu + 1.0) * std::log(1.0 + q) - (nu + 2.0) * q / ((1.0 + q) * (1.0 + zeta));
  double gam = 2.0 * gammaln(nu / 2.0) - 2.0 * gammaln((nu + 1.0) / 2.0) +
               digammaseries((nu + 1.0) / 2.0);
  // Zero when zeta is 0; zeta = 1 gives ln 2 - 0.5, about 0.193.
  double reg = std::log(1.0 + zeta) - zeta / (1.0 + zeta);
  return fit + gam + reg;
}

HaltUpdate haltupdate(double* LD, int n, const double* x, double* dfm) {
  if (n < 1) fail("haltupdate: an empty factor");
  HaltUpdate u;
  // Must be read first, since the update overwrites LD.
  u.D = LD[0];
  double out[3];
  if (!ldupdtraw(LD, n, x, n, 1.0, 1.0, out)) fail("the update by ldupdt gives indefinite result");
  u.e2 = out[1];
  u.zeta = out[2] - 1.0;
  *dfm += 1.0;
  // Taken after the increment: dfm 4 on entry gives nu 5.
  u.nu = *dfm;
  u.h = haltstatistic(u.nu, u.D, u.e2, u.zeta);
  return u;
}

}  // namespace dyad
