/*
 * Turns each block of k sample columns into one data column, by stacking or by averaging.
 */
#include "basic.h"

namespace dyad {
namespace feed {

void stackblocks(const double* A, std::size_t mA, std::size_t nA, std::size_t k, double* data,
                 std::size_t M) {
  // Integer division drops a trailing partial block: nA = 7, k = 3 gives T = 2 and column 6 is
  // never read.
  std::size_t T = nA / k;
  for (std::size_t t = 0; t < T; ++t) {
    double* col = data + t * M;
    for (std::size_t u = 0; u < k; ++u) {
      const double* src = A + ((t + 1) * k - 1 - u) * mA;
      for (std::size_t i = 0; i < mA; ++i) col[u * mA + i] = src[i];
    }
  }
}

void blockaverages(const double* B, std::size_t k, std::size_t T, std::size_t lastlen, double* data,
                   std::size_t M) {
  for (std::size_t i = 0; i < M; ++i)
    for (std::size_t t = 0; t < T; ++t) {
      const std::size_t len = t + 1 == T ? lastlen : k;
      double s = 0.0;
      for (std::size_t u = 0; u < len; ++u) s += B[i + (t * k + u) * M];
      // When data is B, this overwrites only column t, and later blocks read from column (t + 1) *
      // k on, so no unread sample is lost.
      data[i + t * M] = s / static_cast<double>(len);
    }
}

}  // namespace feed
}  // namespace dyad
