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
    if (cum > x) return values[i];
  }
  return values[ix.back()];
}

bool exactsumexceeds(int n, const double* a, double x) {
  // A nonoverlapping expansion of sum(a) - x, components in increasing
  // magnitude (grow-expansion with zero elimination): its sign is the
  // sign of its largest component.
  std::vector<double> e;
  e.reserve(64);
  if (x != 0.0) e.push_back(-x);
  std::vector<double> h;
  h.reserve(64);
  for (int i = 0; i < n; ++i) {
    double q = a[i];
    h.clear();
    for (double c : e) {
      double s, err;
      twosum(q, c, s, err);
      if (err != 0.0) h.push_back(err);
      q = s;
    }
    if (q != 0.0) h.push_back(q);
    e.swap(h);
  }
  return !e.empty() && e.back() > 0.0;
}

}  // namespace feed
}  // namespace dyad
