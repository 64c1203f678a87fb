/*
 * Finds an order that puts a factor after those whose current values it uses, unless the uses form
 * a cycle. factororder collects one pair per use and hands them to sorttree, which fills the order
 * from its end with channels that no remaining pair uses; the result is then turned into
 * positions. A zero marks a pair as consumed.
 */
#include "order.h"

#include <cmath>

#include "../../core/error.h"

namespace dyad {

void sorttree(const double* ych, std::size_t n, double* src, double* dst, std::size_t m,
              double* order) {
  for (std::size_t i = 0; i < n; ++i) order[i] = 0.0;
  std::size_t pos = n;  // order[pos - 1] is the next free slot from the end
  bool placed = true;
  while (placed) {
    placed = false;
    for (std::size_t p = 0; p < m; ++p) {
      double e = std::trunc(dst[p]);
      if (e == 0.0) continue;
      bool used = false;
      // A channel still used by some factor must wait. With factor 1 using 2 and factor 2 using 3,
      // 1 takes the last slot, which frees 2, and the order becomes 3, 2, 1.
      for (std::size_t q = 0; q < m && !used; ++q) used = std::trunc(src[q]) == e;
      if (used) continue;
      if (pos == 0) fail("too many channels in sorttree");
      order[--pos] = e;
      placed = true;
      for (std::size_t q = 0; q < m; ++q)
        if (std::trunc(dst[q]) == e) src[q] = dst[q] = 0.0;
    }
  }
  // Left over are channels without dependencies and those held back by a cycle, which raises no
  // error.
  for (std::size_t i = 0; i < n; ++i) {
    bool present = false;
    for (std::size_t k = 0; k < n && !present; ++k) present = order[k] == ych[i];
    if (present) continue;
    if (pos == 0) fail("too many channels in sorttree");
    order[--pos] = ych[i];
  }
}

std::vector<double> factororder(const std::vector<OrderItem>& facs) {
  std::size_t n = facs.size();
  std::vector<double> ych(n), src, dst, order(n), positions(n);
  for (std::size_t j = 0; j < n; ++j) ych[j] = std::trunc(facs[j].ychn);
  for (std::size_t j = 0; j < n; ++j) {
    const OrderItem& f = facs[j];
    for (std::size_t k = 0; k < f.n; ++k) {
      double chn = std::trunc(f.str[2 * k]), delay = std::trunc(f.str[2 * k + 1]);
      if (chn > 0.0 && delay == 0.0) {
        bool known = false;
        for (std::size_t i = 0; i < n && !known; ++i) known = ych[i] == chn;
        if (known) {
          src.push_back(chn);
          dst.push_back(ych[j]);
        }
      }
    }
  }
  // Handled apart because sorttree fills from the end and would reverse factors that have no
  // dependencies.
  if (src.empty()) {
    for (std::size_t j = 0; j < n; ++j) positions[j] = static_cast<double>(j + 1);
    return positions;
  }
  sorttree(ych.data(), n, src.data(), dst.data(), src.size(), order.data());
  for (std::size_t j = 0; j < n; ++j) {
    positions[j] = 0.0;
    for (std::size_t k = 0; k < n; ++k)
      if (order[k] == ych[j]) {
        positions[j] = static_cast<double>(k + 1);
        break;
      }
  }
  return positions;
}

}  // namespace dyad
