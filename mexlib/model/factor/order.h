// Factor ordering: within a component a factor that uses the current value
// (delay 0) of another factor's channel is processed after that factor.
#ifndef DYAD_MODEL_FACTOR_ORDER_H
#define DYAD_MODEL_FACTOR_ORDER_H

#include <cstddef>
#include <vector>

namespace dyad {

// The order of n channels ych given m dependency pairs (src[p] is used by
// the factor of channel dst[p]); src and dst are consumed. order receives n
// channels: those whose dependencies are resolved placed from the end, the
// remaining channels of ych filling the front.
void sorttree(const double* ych, std::size_t n, double* src, double* dst, std::size_t m,
              double* order);

// What ordering reads of a factor: its channel (as stored) and its
// structure (2 x n values, column-major; null when n is 0).
struct OrderItem {
  double ychn = 0.0;
  const double* str = nullptr;
  std::size_t n = 0;
};

// The processing position (1-based) of each factor.
std::vector<double> factororder(const std::vector<OrderItem>& facs);

}  // namespace dyad

#endif
