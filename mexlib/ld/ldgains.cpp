// Phase 3 of the phased LD update (ld/dydr.h), the rows of L by their
// gains, for the sizes without a kernel of their own. Its own source, so
// that the compiler may vectorise it: its entries are independent of each
// other (each is L(i, p) + gain_i * red(i, p), the same operation whichever
// lanes compute it), unlike the reductions of ld/dydr.cpp, which keep a
// data vector in registers.
#include "ldkernels.h"

#include <cstddef>

namespace dyad {

void gainsanysize(double* LD, const double* c, const double* red, const double* gain, int n) {
  const std::size_t s = static_cast<std::size_t>(n);
  bool skips = false;
  for (int i = 1; i < n; ++i) skips |= rowskipped(c[i], RowLow::Clamp);
  if (skips) {
    // Row by row, leaving out the skipped ones.
    for (int i = n - 1; i >= 1; --i) {
      if (rowskipped(c[i], RowLow::Clamp)) continue;
      const double k = gain[i];
      for (std::size_t p = 0; p < static_cast<std::size_t>(i); ++p) LD[i + p * s] += k * red[i + p * s];
    }
    return;
  }
  // Every row: the columns in storage order.
  for (std::size_t p = 0; p + 1 < s; ++p) {
    double* col = LD + p * s;
    const double* rc = red + p * s;
    for (std::size_t i = p + 1; i < s; ++i) col[i] += gain[i] * rc[i];
  }
}

}  // namespace dyad
