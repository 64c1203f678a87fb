#include "smallwindow.h"

#include <cmath>

namespace dyad {
namespace feed {

void SmallWindow::reset(int w, int nweights, const double* lambdas, std::int64_t first) {
  ring_.reset(w);
  next_ = first;
  nsets_ = nweights;
  for (int k = 0; k < nsets_; ++k) {
    double lam = lambdas[k];
    monotone_[k] = lam >= 0.0 && lam <= 1.0;
    exactsums_[k] = lam == 0.0 || lam == 1.0;
    std::vector<double>& p = pw_[k];
    std::vector<double>& t = totals_[k];
    p.assign(static_cast<std::size_t>(w) + 1, 1.0);
    t.assign(static_cast<std::size_t>(w) + 1, 0.0);
    for (std::size_t a = 1; a <= static_cast<std::size_t>(w); ++a) p[a] = p[a - 1] * lam;
    for (std::size_t a = 1; a <= static_cast<std::size_t>(w); ++a) t[a] = t[a - 1] + p[a - 1];
  }
  key_.assign(static_cast<std::size_t>(w), 0);
  id_.assign(static_cast<std::size_t>(w), 0);
  val_.assign(static_cast<std::size_t>(w), 0.0);
  cum_.assign(static_cast<std::size_t>(w), 0.0);
}

void SmallWindow::push(double x) {
  const std::uint64_t nk = orderkey(x);
  std::uint64_t* key = key_.data();
  std::int64_t* id = id_.data();
  double* val = val_.data();
  const int n = ring_.len;
  // The new value's place: after every value with a key not above its
  // own; the oldest value (when the ring is full) is the first of its
  // equals and leaves its place. Counted without a branch per value.
  int to = 0;
  for (int i = 0; i < n; ++i) to += key[i] <= nk;
  int at = n;  // where the shift starts: the place of the value leaving
  if (n == ring_.w) {
    const std::uint64_t ok = orderkey(ring_.vals[static_cast<std::size_t>(ring_.nextslot())]);
    at = 0;
    for (int i = 0; i < n; ++i) at += key[i] < ok;
    to -= ok <= nk;
  }
  if (at < to) {
    for (int i = at; i < to; ++i) {
      key[i] = key[i + 1];
      id[i] = id[i + 1];
      val[i] = val[i + 1];
    }
  } else {
    for (int i = at; i > to; --i) {
      key[i] = key[i - 1];
      id[i] = id[i - 1];
      val[i] = val[i - 1];
    }
  }
  key[to] = nk;
  id[to] = next_;
  val[to] = x;
  ring_.put(x, next_);
  ++next_;
}

double SmallWindow::exactwquantile(int set, double x) const {
  const double* p = pw_[set].data();
  const std::int64_t now = next_ - 1;
  const int n = ring_.len;
  ExactSum sum(x);
  for (int i = 0; i < n; ++i) {
    sum.add(p[now - id_[static_cast<std::size_t>(i)]]);
    if (sum.positive()) return val_[static_cast<std::size_t>(i)];
  }
  return val_[static_cast<std::size_t>(n - 1)];
}

double SmallWindow::plainwquantile(int set, double x) const {
  const double* p = pw_[set].data();
  const std::int64_t now = next_ - 1;
  const int n = ring_.len;
  double cum = 0.0;
  for (int i = 0; i < n; ++i) {
    cum += p[now - id_[static_cast<std::size_t>(i)]];
    if (cum > x) return val_[static_cast<std::size_t>(i)];
  }
  return val_[static_cast<std::size_t>(n - 1)];
}

void SmallWindow::wquantiles(int set, const double* xs, int k, double* out) const {
  const int n = ring_.len;
  if (n == 0) {
    for (int j = 0; j < k; ++j) out[j] = 0.0;
    return;
  }
  bool finite = true;
  for (int j = 0; j < k; ++j) finite = finite && std::isfinite(xs[j]);
  if (!monotone_[set] || !finite) {
    for (int j = 0; j < k; ++j) out[j] = plainwquantile(set, xs[j]);
    return;
  }
  // The cumulative weights in doubles, once. Weights are not negative, so
  // they ascend, and each is within n roundings (far below `margin`) of
  // its exact value; where every weight is 0 or 1 they are exact.
  const double* p = pw_[set].data();
  const std::int64_t now = next_ - 1;
  const std::int64_t* id = id_.data();
  double* c = cum_.data();
  double run = 0.0;
  for (int i = 0; i < n; ++i) {
    run += p[now - id[i]];
    c[i] = run;
  }
  const bool exact = exactsums_[set];
  const double margin = 1e-9 * total(set);
  for (int j = 0; j < k; ++j) {
    const double x = xs[j];
    // The first value whose cumulative weight exceeds x.
    int pos = 0;
    for (int i = 0; i < n; ++i) pos += c[i] <= x;
    if (exact) {
      out[j] = val_[static_cast<std::size_t>(pos < n ? pos : n - 1)];
      continue;
    }
    const double before = pos > 0 ? c[pos - 1] : 0.0;
    if (x - before > margin && (pos == n || c[pos] - x > margin))
      out[j] = val_[static_cast<std::size_t>(pos < n ? pos : n - 1)];
    else
      out[j] = exactwquantile(set, x);  // too close to call in doubles
  }
}

}  // namespace feed
}  // namespace dyad
