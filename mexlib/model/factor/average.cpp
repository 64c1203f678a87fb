/*
 * Forms a weighted sum of two LD factors without multiplying them out: a working copy of the first
 * is scaled, then each row of the second is reduced into it as one weighted dyad.
 */
#include "average.h"

#include <vector>

#include "../../core/error.h"
#include "../../ld/dydr.h"

namespace dyad {

void averagestats(StatsRef out, const StatsView& f1, const StatsView& f2, double w1, double w2) {
  if (f1.r != f2.r || out.r != f1.r) fail("factors of different sizes cannot be averaged");
  std::size_t r = f1.r;
  std::vector<double> S(r * r), x(r);
  for (std::size_t j = 0; j < r; ++j)
    for (std::size_t i = 0; i < r; ++i) S[i + j * r] = f1.ld[i + j * f1.stride];
  if (r == 1) {
    S[0] = w1 * f1.ld[0] + w2 * f2.ld[0];
  } else {
    // L has a unit diagonal, so scaling D alone scales the whole matrix: with w1 = 0.5, D_i = 4
    // becomes 2.
    for (std::size_t i = 0; i < r; ++i) S[i * (r + 1)] *= w1;
    int n = static_cast<int>(r);
    for (std::size_t i = r; i-- > 0;) {
      for (std::size_t j = 0; j < r; ++j) x[j] = j < i ? f2.ld[i + j * f2.stride] : 0.0;
      x[i] = 1.0;
      ldupdtvec(S.data(), x.data(), w2 * f2.ld[i + i * f2.stride], n);
    }
  }
  double dfm = w1 * f1.dfm + w2 * f2.dfm;
  for (std::size_t j = 0; j < r; ++j)
    for (std::size_t i = 0; i < r; ++i) out.ld[i + j * out.stride] = S[i + j * r];
  *out.dfm = dfm;
}

}  // namespace dyad
