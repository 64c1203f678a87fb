// Stacking and block averaging of a source array into a data matrix.
#ifndef DYAD_MODEL_FEED_BASIC_H
#define DYAD_MODEL_FEED_BASIC_H

#include <cstddef>

namespace dyad {
namespace feed {

// Column t (0-based) of the M-row matrix data receives, from row 0 on, the
// k columns A(:, (t+1)k - 1), A(:, (t+1)k - 2), ..., A(:, tk) of the mA x nA
// array A (newest first), for t = 0 .. nA/k - 1. The caller has checked
// k >= 1, M >= k*mA and that data has nA/k columns when any is written.
void stackblocks(const double* A, std::size_t mA, std::size_t nA, std::size_t k, double* data,
                 std::size_t M);

// data(i, t) := the mean of B(i, t*k .. t*k + k - 1), summed in that order,
// for every row i of the M-row arrays B and data and t = 0 .. T-2; the
// last block, t = T-1, averages its first lastlen samples (1..k). The
// caller has checked that B has (T-1)*k + lastlen columns and data T.
// data may be B.
void blockaverages(const double* B, std::size_t k, std::size_t T, std::size_t lastlen, double* data,
                   std::size_t M);

}  // namespace feed
}  // namespace dyad

#endif
