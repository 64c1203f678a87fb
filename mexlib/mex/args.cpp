/*
 * Adds a finiteness check to onescalar; both failures raise the caller's message.
 */
#include "args.h"

#include <cmath>

namespace dyad {

double finitescalar(const mxArray* a, const char* message) {
  double v = onescalar(a, message);
  if (!std::isfinite(v)) fail(message);
  return v;
}

}  // namespace dyad
