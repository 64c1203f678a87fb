/*
 * Builds and searches two-row channel/delay structures kept as flat column-major arrays, so column
 * j sits in entries 2j and 2j+1. The default structure grows block by block through the stacking
 * routine, and the lookup turns regressor columns into 1-based positions in a structure of that
 * layout.
 */
#include "model/design/target.h"

#include <cmath>

#include "core/error.h"

namespace dyad {

std::vector<double> matvcat(const double* A, std::size_t ma, std::size_t na, const double* B,
                            std::size_t mb, std::size_t nb) {
  if (na != nb) fail("incompatible dimensions");
  const std::size_t m = ma + mb;
  std::vector<double> out(m * na);
  for (std::size_t j = 0; j < na; ++j) {
    for (std::size_t i = 0; i < ma; ++i) out[i + j * m] = A[i + j * ma];
    for (std::size_t i = 0; i < mb; ++i) out[ma + i + j * m] = B[i + j * mb];
  }
  return out;
}

std::vector<double> defaultstrc(const std::vector<double>& order, std::size_t nch, int maxtd) {
  if (maxtd < 0) fail("the largest delay of the mixture must not be negative");
  std::vector<double> delays(nch), out;
  for (int k = 0; k <= maxtd; ++k) {
    for (double& e : delays) e = static_cast<double>(k);
    // Stacking also checks the input: an order whose length is not nch gives different column
    // counts and fails here. For order = [2 1] and maxtd = 1 the finished result is [2;0] [1;0]
    // [2;1] [1;1] [0;1].
    std::vector<double> block = matvcat(order.data(), 1, order.size(), delays.data(), 1, nch);
    out.insert(out.end(), block.begin(), block.end());
  }
  out.push_back(0.0);
  out.push_back(1.0);
  return out;
}

const char* const LONGDELAY = "delays of 1000 or more are not supported in shapemembernormal";

void checkdelays(const double* str, std::size_t n) {
  for (std::size_t k = 0; k < n; ++k)
    if (std::trunc(str[2 * k + 1]) >= 1000.0) fail(LONGDELAY);
}

long strpositions(const double* strc, std::size_t nt, const double* str, std::size_t n,
                  std::vector<double>& pos) {
  pos.assign(n, 0.0);
  for (std::size_t j = 0; j < n; ++j) {
    const double ch = std::trunc(str[2 * j]), dl = std::trunc(str[2 * j + 1]);
    // Holds k + 1, so 0 can stand for no match; after a miss the remaining entries of pos keep
    // their 0.
    std::size_t found = 0;
    for (std::size_t k = 0; k < nt && !found; ++k)
      if (std::trunc(strc[2 * k]) == ch && std::trunc(strc[2 * k + 1]) == dl) found = k + 1;
    if (!found) return static_cast<long>(j);
    pos[j] = static_cast<double>(found);
  }
  return -1;
}

}  // namespace dyad
