// The factor in its two forms, as typed values: what the readers of
// mex/factorrecords.h give and its writers take.
//
// A factor is the normal auto-regression of one channel on the regressors
// of its structure str (2 x n: channel; delay, channel 0 being a constant
// whose delay row holds its value). Statistics form (type 1): the LD factor
// of the extended information matrix over (output, regressors) and the
// degrees of freedom. Point form (type 2): the noise variance cove, the
// 1 x n coefficients Eth and the n x n LD-packed parameter covariance Cth.
// Numbers a record carries as doubles (channel, type) are kept as they are
// stored; the code truncates them where it uses them.
#ifndef DYAD_MODEL_FACTOR_FACTOR_H
#define DYAD_MODEL_FACTOR_FACTOR_H

#include <cstddef>
#include <vector>

#include "../../ld/matrix.h"

namespace dyad {

// n x n zeros with value d on the diagonal.
Matrix diagonal(std::size_t n, double d);

// The number of regressors of a structure (0 for an empty one).
inline std::size_t strcols(const Matrix& str) { return str.empty() ? 0 : str.cols; }

// Statistics form: ychn, str, dfm, type, LD.
struct Factor {
  double ychn = 0.0;
  Matrix str;
  double dfm = 0.0;
  double type = 1.0;
  Matrix LD;
};

// Point form: ychn, str, dfm, type, cove, Eth, Cth.
struct PointFactor {
  double ychn = 0.0;
  Matrix str;
  double dfm = 0.0;
  double type = 2.0;
  Matrix cove;
  Matrix Eth;
  Matrix Cth;
};

// The statistics of a factor in place: its r x r LD (column stride
// `stride`, at least r) and its dfm, in storage the caller owns (a record's
// own arrays, or a Factor's members). Flattening, forgetting and averaging
// work on these, so that they change a record where it is.
struct StatsRef {
  double* ld = nullptr;
  std::size_t r = 0;
  std::size_t stride = 0;
  double* dfm = nullptr;
};
struct StatsView {
  const double* ld = nullptr;
  std::size_t r = 0;
  std::size_t stride = 0;
  double dfm = 0.0;
};

inline StatsRef statsref(Factor& f) { return {f.LD.data(), f.LD.rows, f.LD.rows, &f.dfm}; }
inline StatsView statsview(const Factor& f) { return {f.LD.data(), f.LD.rows, f.LD.rows, f.dfm}; }

}  // namespace dyad

#endif
