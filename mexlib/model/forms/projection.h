// Projection of a component into a predictor and the evaluation of one
// projected component at the current time, on plain arrays.
//
// A component's canonical form, re-triangularised so that its channels come
// in the order (other channels, predicted channels, channels in condition),
// is a chain of equations: equation r gives channel r from the variables
// after it. Projection turns every equation into one regression (a
// projected factor); the evaluation runs the regressions of the predicted
// channels from the last to the first, scores the given values of the
// channels in condition and packs the joint noise covariance of the
// predicted channels.
#ifndef DYAD_MODEL_FORMS_PROJECTION_H
#define DYAD_MODEL_FORMS_PROJECTION_H

#include <cstddef>
#include <vector>

namespace dyad {
namespace project {

// Bound below which an equation coefficient counts as absent.
constexpr double COEFTINY = 2.22045e-16;

// The elements of a[0 .. na-1] that are not among b[0 .. nb-1], in the order
// of a, repetitions of a kept; "among" is equality (==), so a NaN of a is
// always kept. Takes O((na + nb) log nb) and ends with "interrupted" on a
// pending interrupt.
std::vector<double> setdelta(const double* a, std::size_t na, const double* b, std::size_t nb);

// A re-triangularised canonical form: ny equations over ncol variables,
// column-major ny x ncol coefficients E (E(r, r) = -1, zeros below the
// diagonal of the first ny columns), the ny x ny noise covariance (its
// diagonal is read) and the 2 x ncol variable list (channel; delay).
struct ReducedForm {
  std::size_t ny = 0, ncol = 0;
  const double* E = nullptr;
  const double* cove = nullptr;
  const double* str = nullptr;
};

// One regression of a projected component: channel ychn is sum Eth(i) *
// (variable i of str) plus noise of variance cove. pstr holds the 1-based
// positions of the variables in the reduced list S (empty for the other
// channels, whose variables are not in S).
struct ProjectedFactor {
  double ychn = 0.0;
  std::vector<double> str;  // 2 x k, column-major
  std::vector<double> eth;  // k
  std::vector<double> pstr;  // k, or empty
  double cove = 0.0;
  std::size_t cols() const { return eth.size(); }
};

// The projection of one component.
struct Projection {
  std::vector<ProjectedFactor> factors;  // ny: other, predicted, in condition
  std::size_t ncolR = 0;                 // columns of S
  std::vector<double> S;                 // 2 x ncolR reduced variable list
  std::vector<double> V;                 // np x np diagonal noise variances
  std::vector<double> W;                 // positions of past-data regressors
  std::vector<double> Q;                 // positions of the current-time values
  std::vector<double> zerodelayed;       // channels of the delay-0 regressors
};

// Projects the reduced form whose channels are ordered m others, np
// predicted, nc in condition (m + np + nc = ny). Fails when the counts do
// not match the form.
Projection projectform(const ReducedForm& form, std::size_t m, std::size_t np, std::size_t nc);

// A projected factor as the evaluation reads it: n coefficients, their
// positions in the variable vector (1-based, as stored), the noise
// variance, and the constant held in the last column of its structure when
// that column is the constant regressor.
struct ForecastFactor {
  std::size_t n = 0;
  const double* eth = nullptr;
  const double* pstr = nullptr;
  double cove = 0.0;
  bool hasconst = false;
  double constant = 0.0;
};

// The evaluation of one projected component.
struct Forecast {
  std::vector<double> eth;   // np predicted values
  std::vector<double> cove;  // np x np packed covariance
  double scale = 1.0;        // 1 + log-density of the values in condition + nc/2 ln(2 pi)
};

// Evaluates the projected component on the variable vector x (ncolR values:
// the current values of the channels in condition and of the delay-0
// regressors, and the past-data regressors, set by the caller; the
// positions of the predicted channels are written). f holds the np factors
// of the predicted channels followed by the nc factors of the channels in
// condition; V is the np x np noise covariance of the predicted channels
// (its diagonal is read). Every position and count is checked before it is
// used.
Forecast forecast(std::vector<double>& x, const std::vector<ForecastFactor>& f, std::size_t np,
                  std::size_t nc, const double* V);

// R := the inverse of the upper triangle of the n x n column-major A (below
// the diagonal is not read); a diagonal entry below 2.22045e-16 in
// magnitude gives a zero reciprocal (for n = 1 no bound is applied).
void upperinverse(const double* A, std::size_t n, double* R);

}  // namespace project
}  // namespace dyad

#endif
