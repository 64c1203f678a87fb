// The bookkeeping of a factor-based mixture, worked out from its factors
// and its table of components when the mixture is built: which components
// use each factor, the channels modelled and those only regressed on, the
// largest delay, the processing order within each component and, for the
// point form, the cumulated probabilities of the components.
#ifndef DYAD_MODEL_MIXTURE_BUILD_H
#define DYAD_MODEL_MIXTURE_BUILD_H

#include <cstddef>
#include <utility>
#include <vector>

namespace dyad {

// The components of a factor-based mixture: ncom rows of nf 0-based factor
// indices, column-major as coms holds them.
struct ComponentTable {
  std::size_t ncom = 0;
  std::size_t nf = 0;
  std::vector<std::size_t> index;
  std::size_t at(std::size_t c, std::size_t j) const { return index[c + j * ncom]; }
};

// The ascending distinct values of n doubles; NaN and values at or beyond
// +-1e100 are left out. Of values that compare equal (0 and -0) the first
// met is kept.
std::vector<double> ascendingdistinct(const double* v, std::size_t n);

// The distinct factors (1-based) the table uses, ascending.
std::vector<double> usedfactors(const ComponentTable& t);

// For each of nfac factors, the components (1-based, ascending) that name
// it; empty for a factor no component uses.
std::vector<std::vector<double>> factorusers(const ComponentTable& t, std::size_t nfac);

// The channels of a mixture: the modelled ones (the ychn of a component's
// factors) and, collected from the factors' str, the regressor channels
// that are not modelled, with the largest delay and the longest str.
class ChannelSets {
 public:
  explicit ChannelSets(std::vector<double> modelled) : modelled_(std::move(modelled)) {}
  // Adds the n regressors of str (2 x n, column-major: channel, delay); a
  // regressor of channel 0 (the constant) adds neither channel nor delay.
  void addregressors(const double* str, std::size_t n);
  const std::vector<double>& modelled() const { return modelled_; }
  const std::vector<double>& notmodelled() const { return notmodelled_; }
  double maxdelay() const { return maxdelay_; }
  std::size_t longeststr() const { return longeststr_; }
  // Whether both sets and the list's terminating 0 fit in maxchannels.
  bool fits(std::size_t maxchannels) const {
    return modelled_.size() + notmodelled_.size() + 1 < maxchannels;
  }

 private:
  std::vector<double> modelled_;
  std::vector<double> notmodelled_;  // ascending
  double maxdelay_ = 0.0;            // the largest delay, truncated
  std::size_t longeststr_ = 0;       // the most regressors of one factor
};

// The running sums of the ncom counts dfcs divided by their total.
std::vector<double> cumulatedprobabilities(const double* dfcs, std::size_t ncom);

// Row r of the ncom x nf matrix coms written to the same row of sorted in
// the order given by positions (nf 1-based places, as factor ordering
// gives them); a position out of range is refused.
void orderrow(const double* coms, std::size_t ncom, std::size_t nf, std::size_t r,
              const double* positions, double* sorted);

// The predictor's parts of a point-form factor's m x n parameter
// covariance, held in cth: on return cth has a unit diagonal and sqrtdiag
// (min(m, n) values) the square roots of the diagonal it had.
void splitcovariance(double* cth, std::size_t m, std::size_t n, double* sqrtdiag);

}  // namespace dyad

#endif
