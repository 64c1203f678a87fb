// Factor ordering: within a component a factor that uses the current value
// (delay 0) of another factor's channel is processed after that factor.
#ifndef DYAD_FACTOR_ORDER_H
#define DYAD_FACTOR_ORDER_H

#include <cstddef>

#include "../mex/boundary.h"

namespace dyad {

// The ychn of a factor record (its first value), or the error
// "invalid ychn of a factor". A record that is not a structure gives
// "1st argument does not contain structures".
double facychn(const mxArray* fac);
// The str of a factor record: *n receives its column count and the result
// points at its 2 x n values (null when n is 0). Anything but an empty or
// two-row real double array gives "invalid str of a factor".
const double* facstr(const mxArray* fac, std::size_t* n);

// The order of n channels ych given m dependency pairs (src[p] is used by
// the factor of channel dst[p]); src and dst are consumed. order receives n
// channels: those whose dependencies are resolved placed from the end, the
// remaining channels of ych filling the front.
void sorttree(const double* ych, std::size_t n, double* src, double* dst, std::size_t m,
              double* order);

// The processing position (1-based) of each of the n factor records facs[j]
// in positions[j].
void termorder(const mxArray* const* facs, std::size_t n, double* positions);

}  // namespace dyad

#endif
