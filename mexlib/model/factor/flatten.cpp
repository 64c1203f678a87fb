/*
 * Discounts a factor's statistics by lambda and refills them from a target or from flat values.
 * With a target, widening and forgetting both go through blendstats, which changes L and D;
 * without one they adjust only D and the degrees of freedom and leave L as it is. Results go to
 * the caller's storage.
 */
#include "flatten.h"

#include <cmath>
#include <vector>

#include "../../ld/dydr.h"
#include "create.h"

namespace dyad {

void blendstats(StatsRef s, double lambda, const StatsView& t) {
  std::size_t r = s.r;
  int n = static_cast<int>(r);
  std::vector<double> work(r * r), x(r);
  for (std::size_t j = 0; j < r; ++j)
    for (std::size_t i = 0; i < r; ++i) work[i + j * r] = s.ld[i + j * s.stride];
  for (std::size_t i = 0; i < r; ++i) work[i + i * r] *= lambda;
  for (std::size_t j = r; j-- > 0;) {
    // Row j of the target's L with its unit diagonal.
    for (std::size_t k = 0; k < r; ++k) x[k] = k < j ? t.ld[j + k * t.stride] : (k == j ? 1.0 : 0.0);
    double w = (1.0 - lambda) * t.ld[j + j * t.stride];
    ldupdtset(work.data(), work.data(), x.data(), &w, n, n, 1);
  }
  for (std::size_t j = 0; j < r; ++j)
    for (std::size_t i = 0; i < r; ++i) s.ld[i + j * s.stride] = work[i + j * r];
  *s.dfm = lambda * *s.dfm + (1.0 - lambda) * t.dfm;
}

void widenstats(StatsRef s, const StatsView* target, double lambda, bool keepnoise) {
  // Saved first because both branches overwrite them; keepnoise puts them back.
  double d0 = s.r ? s.ld[0] : 0.0, nu = *s.dfm;
  if (target) {
    blendstats(s, lambda, *target);
  } else {
    double a = 0.0, b = 0.0, c = 0.0;
    termdefaults('b', &a, &b, &c);
    for (std::size_t i = 0; i < s.r; ++i) {
      double& d = s.ld[i + i * s.stride];
      d = lambda * d + (1.0 - lambda) / a;
    }
    *s.dfm = lambda * *s.dfm + (1.0 - lambda) * b;
  }
  if (keepnoise) {
    if (s.r) s.ld[0] = d0;
    *s.dfm = nu;
  }
}

void fadestats(StatsRef s, double lambda, const StatsView* target) {
  if (target) {
    blendstats(s, lambda, *target);
    return;
  }
  double a = 0.0, b = 0.0, c = 0.0;
  termdefaults('b', &a, &b, &c);
  for (std::size_t i = 0; i < s.r; ++i) {
    double& d = s.ld[i + i * s.stride];
    // The flat term is not scaled by 1 - lambda, so repeated forgetting settles at 1e-10 / (1 -
    // lambda): 2e-10 for lambda = 0.5.
    d = lambda * d + 1.0 / a;
  }
  *s.dfm = lambda * *s.dfm + (1.0 - lambda) * b;
}

bool usablestats(const StatsView& s) {
  for (std::size_t j = 0; j < s.r; ++j)
    for (std::size_t i = 0; i < s.r; ++i)
      if (!std::isfinite(s.ld[i + j * s.stride])) return false;
  // The finiteness pass has to come first, since NaN < 0 is false and would slip through here. A
  // zero D_i passes.
  for (std::size_t i = 0; i < s.r; ++i)
    if (s.ld[i + i * s.stride] < 0.0) return false;
  return std::isfinite(s.dfm) && s.dfm >= 0.0;
}

}  // namespace dyad
