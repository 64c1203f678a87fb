/*
 * Evaluates a truncated asymptotic series from even powers of the argument, clamped first so the
 * logarithm stays finite.
 */
#include "math/digammaseries.h"

#include <cmath>

namespace dyad {

double digammaseries(double x) {
  double a = x;
  if (!(a >= 1e-4)) a = 1e-4;  // also catches NaN
  double a2 = a * a;
  double a4 = a2 * a2;
  double a6 = a4 * a2;
  return std::log(a) - 0.5 / a - 1.0 / (12.0 * a2) + 1.0 / (120.0 * a4) - 1.0 / (252.0 * a6);
}

}  // namespace dyad
