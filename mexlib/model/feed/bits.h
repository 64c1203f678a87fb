// Bits of a 64-bit word, for the order structures' bitmaps and packed
// orders: the lowest and the highest set bit (x != 0) and the count of set
// bits, by the compiler's instructions where it has them; and a double
// kept or zeroed by a mask of its bits.
#ifndef DYAD_MODEL_FEED_BITS_H
#define DYAD_MODEL_FEED_BITS_H

#include <cstdint>
#include <cstring>

namespace dyad {
namespace feed {

#if defined(__GNUC__) || defined(__clang__)
inline int lowbit(std::uint64_t x) { return __builtin_ctzll(x); }
// (63 ^ clz equals 63 - clz for x != 0, and compiles to the bit scan alone)
inline int highbit(std::uint64_t x) { return 63 ^ __builtin_clzll(x); }
inline int bitcount(std::uint64_t x) { return __builtin_popcountll(x); }
#else
inline int lowbit(std::uint64_t x) {
  int n = 0;
  while (!(x & 1)) x >>= 1, ++n;
  return n;
}
inline int highbit(std::uint64_t x) {
  int n = -1;
  while (x) x >>= 1, ++n;
  return n;
}
inline int bitcount(std::uint64_t x) {
  int n = 0;
  for (; x; x &= x - 1) ++n;
  return n;
}
#endif

// x when c holds, else +0, by a mask of its bits: no branch (compilers
// turn a product by 0 or 1 into one), for a choice that is a coin toss.
inline double keepif(double x, bool c) {
  std::uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  b &= 0 - static_cast<std::uint64_t>(c);
  std::memcpy(&x, &b, sizeof b);
  return x;
}

}  // namespace feed
}  // namespace dyad

#endif
