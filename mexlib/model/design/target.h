// Preparation of a mixture for the advisory design, on plain arrays: the
// state structure strc (2 x d, column-major: channel and delay of every
// state position, the last column the constant [0; 1]) and the positions
// of a factor's regressors in it.
#ifndef DYAD_MODEL_DESIGN_TARGET_H
#define DYAD_MODEL_DESIGN_TARGET_H

#include <cstddef>
#include <vector>

namespace dyad {

// [A; B]: the ma x n matrix A with the mb x n matrix B stacked under it
// (both column-major). Different column counts: "incompatible dimensions".
std::vector<double> matvcat(const double* A, std::size_t ma, std::size_t na, const double* B,
                            std::size_t mb, std::size_t nb);

// The default state structure of a data record whose channels come in
// `order`, for a mixture of nch factors per component and largest delay
// maxtd: the blocks [order; k ... k] for k = 0..maxtd side by side, then
// the column [0; 1]. "incompatible dimensions" when order does not hold
// nch channels.
std::vector<double> defaultstrc(const std::vector<double>& order, std::size_t nch, int maxtd);

// The refusal of a structure with a delay of 1000 or more, the one the
// projection of a mixture (blendproject) gives: the layout and the design
// refuse such delays the same way.
extern const char* const LONGDELAY;

// Fails with LONGDELAY when a column of the 2-row structure str (n columns,
// column-major) has a delay, truncated toward zero, of 1000 or more.
void checkdelays(const double* str, std::size_t n);

// The 1-based positions in strc (nt columns) of the n columns of str (both
// 2-row, column-major): for each column the first column of strc with the
// same channel and the same delay, both truncated toward zero (compared as
// a pair: no two columns that differ can match). Returns -1, or the
// 0-based index of the first column of str that strc lacks.
long strpositions(const double* strc, std::size_t nt, const double* str, std::size_t n,
                  std::vector<double>& pos);

}  // namespace dyad

#endif
