/*
 * Finds the order in which a component's factors are processed, so that a channel's current value
 * is ready before another factor uses it. termorder reads each record through facychn and facstr,
 * collects the delay-0 uses of modelled channels as source and user pairs, and passes them to
 * sorttree. That builds the channel order from its end, and termorder turns it into 1-based
 * positions.
 */
#include "order.h"

#include <cmath>

#include "create.h"

namespace dyad {

double facychn(const mxArray* fac) {
  if (!fac || !mxIsStruct(fac) || mxIsEmpty(fac)) fail("1st argument does not contain structures");
  const mxArray* y = field(fac, FAC_YCHN);
  if (!isrealdouble(y) || mxIsEmpty(y)) fail("invalid ychn of a factor");
  return mxGetPr(y)[0];
}

const double* facstr(const mxArray* fac, std::size_t* n) {
  if (!fac || !mxIsStruct(fac) || mxIsEmpty(fac)) fail("1st argument does not contain structures");
  const mxArray* s = field(fac, FAC_STR);
  if (!isrealdouble(s)) fail("invalid str of a factor");
  if (mxIsEmpty(s)) {
    *n = 0;
    return nullptr;
  }
  if (rows(s) != 2) fail("invalid str of a factor");
  *n = cols(s);
  return mxGetPr(s);
}

void sorttree(const double* ych, std::size_t n, double* src, double* dst, std::size_t m,
              double* order) {
  for (std::size_t i = 0; i < n; ++i) order[i] = 0.0;
  std::size_t pos = n;  // order[pos - 1] is the next free slot from the end
  bool placed = true;
  // A channel is placed once no remaining pair has it as source; zeroing its own pairs may then
  // release its sources. With 1 used by 2 and 2 used by 3, channel 3 takes the last slot, then 2,
  // and 1 is left for the fill below. Channels in a cycle are never released, so they are left for
  // that fill too.
  while (placed) {
    placed = false;
    for (std::size_t p = 0; p < m; ++p) {
      double e = std::trunc(dst[p]);
      if (e == 0.0) continue;
      bool used = false;
      for (std::size_t q = 0; q < m && !used; ++q) used = std::trunc(src[q]) == e;
      if (used) continue;
      if (pos == 0) fail("too many channels in sorttree");
      order[--pos] = e;
      placed = true;
      for (std::size_t q = 0; q < m; ++q)
        if (std::trunc(dst[q]) == e) src[q] = dst[q] = 0.0;
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    bool present = false;
    for (std::size_t k = 0; k < n && !present; ++k) present = order[k] == ych[i];
    if (present) continue;
    if (pos == 0) fail("too many channels in sorttree");
    order[--pos] = ych[i];
  }
}

void termorder(const mxArray* const* facs, std::size_t n, double* positions) {
  Scratch<double> ych(n);
  std::size_t m = 0;
  for (std::size_t j = 0; j < n; ++j) {
    ych[j] = std::trunc(facychn(facs[j]));
    std::size_t c;
    facstr(facs[j], &c);
    m += c;
  }
  // m counts all structure columns, an upper bound on the number of pairs.
  Scratch<double> src(m), dst(m), order(n);
  std::size_t npairs = 0;
  for (std::size_t j = 0; j < n; ++j) {
    std::size_t c;
    const double* s = facstr(facs[j], &c);
    for (std::size_t k = 0; k < c; ++k) {
      double chn = std::trunc(s[2 * k]), delay = std::trunc(s[2 * k + 1]);
      if (chn > 0.0 && delay == 0.0) {
        bool known = false;
        for (std::size_t i = 0; i < n && !known; ++i) known = ych[i] == chn;
        if (known) {
          src[npairs] = chn;
          dst[npairs] = ych[j];
          ++npairs;
        }
      }
    }
  }
  // Without pairs sorttree would fill from the end and reverse the factors, so the given order is
  // kept.
  if (npairs == 0) {
    for (std::size_t j = 0; j < n; ++j) positions[j] = static_cast<double>(j + 1);
    return;
  }
  sorttree(ych.data(), n, src.data(), dst.data(), npairs, order.data());
  for (std::size_t j = 0; j < n; ++j) {
    positions[j] = 0.0;
    for (std::size_t k = 0; k < n; ++k)
      if (order[k] == ych[j]) {
        positions[j] = static_cast<double>(k + 1);
        break;
      }
  }
}

}  // namespace dyad
