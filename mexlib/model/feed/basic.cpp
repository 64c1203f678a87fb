/*
 * Fills a column-major matrix block by block, either laying k source columns end to end or
 * averaging them.
 */
#include "basic.h"

namespace dyad {
namespace feed {

void stackblocks(const double* A, std::size_t mA, std::size_t nA, std::size_t k, double* data,
                 std::size_t M) {
  std::size_t T = nA / k;
  for (std::size_t t = 0; t < T; ++t) {
    double* col = data + t * M;
    for (std::size_t u = 0; u < k; ++u) {
      // For k = 3 and t = 1 this visits columns 5, 4, 3.
      const double* src = A + ((t + 1) * k - 1 - u) * mA;
      for (std::size_t i = 0; i < mA; ++i) col[u * mA + i] = src[i];
    }
  }
}

void blockaverages(const double* B, std::size_t k, std::size_t T, double* data, std::size_t M) {
  const double kd = static_cast<double>(k);
  for (std::size_t i = 0; i < M; ++i)
    for (std::size_t t = 0; t < T; ++t) {
      double s = 0.0;
      for (std::size_t u = 0; u < k; ++u) s += B[i + (t * k + u) * M];
      // When data is B, column t lies before every later block, so no unread value is overwritten.
      data[i + t * M] = s / kd;
    }
}

}  // namespace feed
}  // namespace dyad
