/*
 * Orders plain arrays through a sorted index, so the quantile and weighted quantile read ascending
 * values while the input stays in place. Exact threshold tests seed an expansion with the negated
 * threshold, add the weights one by one, then read its sign.
 */
#include "quantile.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "window.h"

namespace dyad {
namespace feed {

namespace {

// Indices of the values in ascending total order, ties in array order.
std::vector<int> ascending(int n, const double* values) {
  std::vector<int> ix(static_cast<std::size_t>(n > 0 ? n : 0));
  std::iota(ix.begin(), ix.end(), 0);
  std::stable_sort(ix.begin(), ix.end(),
                   [values](int a, int b) { return orderkey(values[a]) < orderkey(values[b]); });
  return ix;
}

// a + b = s + e exactly.
inline void twosum(double a, double b, double& s, double& e) {
  s = a + b;
  double bb = s - a;
  // Recovers what rounding dropped from s: a = 1, b = 2^-60 give s = 1, bb = 0, e = 2^-60.
  e = (a - (s - bb)) + (b - bb);
}

}  // namespace

double winquant(int n, const double* values, double q) {
  if (n < 1) return 0.0;
  std::vector<double> v(values, values + n);
  std::vector<int> ix = ascending(n, values);
  return quantilerule(n, q, [&](int j) { return v[static_cast<std::size_t>(ix[static_cast<std::size_t>(j)])]; });
}

double winwquant(int n, const double* values, const double* weights, double x) {
  if (n < 1) return 0.0;
  std::vector<int> ix = ascending(n, values);
  double cum = 0.0;
  for (int i : ix) {
    cum += weights[i];
    // Strict, so weights 1, 1 with x = 1 give the second value.
    if (cum > x) return values[i];
  }
  return values[ix.back()];
}

ExactSum::ExactSum(double x) {
  parts_.reserve(64);
  grown_.reserve(64);
  // Starting from -x makes positive() mean that the sum exceeds x.
  if (x != 0.0) parts_.push_back(-x);
}

void ExactSum::add(double a) {
  // grow-expansion with zero elimination
  double q = a;
  grown_.clear();
  for (double c : parts_) {
    double s, err;
    twosum(q, c, s, err);
    // Going from the smallest part up, q carries the sum and the errors left behind stay in
    // increasing magnitude.
    if (err != 0.0) grown_.push_back(err);
    q = s;
  }
  if (q != 0.0) grown_.push_back(q);
  parts_.swap(grown_);
}

bool exactsumexceeds(int n, const double* a, double x) {
  ExactSum sum(x);
  for (int i = 0; i < n; ++i) sum.add(a[i]);
  return sum.positive();
}

void weighttables(double lam, int w, std::vector<double>& pw, std::vector<double>& totals) {
  const std::size_t n = static_cast<std::size_t>(w);
  // For lam = 0.5 and w = 2, pw becomes 1, 0.5, 0.25 and totals 0, 1, 1.5.
  pw.assign(n + 1, 1.0);
  totals.assign(n + 1, 0.0);
  for (std::size_t a = 1; a <= n; ++a) pw[a] = pw[a - 1] * lam;
  for (std::size_t a = 1; a <= n; ++a) totals[a] = totals[a - 1] + pw[a - 1];
}

}  // namespace feed
}  // namespace dyad
