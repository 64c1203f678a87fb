#include "smallwindow.h"

#include <cfloat>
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
    weighttables(lam, w, pw_[k], totals_[k]);
  }
  it_.assign(static_cast<std::size_t>(w), Item{0, 0.0, 0});
  cum_.assign(static_cast<std::size_t>(w), 0.0);
}

void SmallWindow::push(double x) {
  const std::uint64_t nk = orderkey(x);
  Item* it = it_.data();
  const int n = ring_.len;
  // The new value's place: after every value with a key not above its
  // own; the oldest value (when the ring is full) is the first of its
  // equals and leaves its place. Both counted in one pass, without a
  // branch per value.
  int to = 0, at = n;  // at: where the shift starts (the place left)
  if (n == ring_.w) {
    const std::uint64_t ok = orderkey(ring_.vals[static_cast<std::size_t>(ring_.nextslot())]);
    at = 0;
    for (int i = 0; i < n; ++i) {
      to += it[i].key <= nk;
      at += it[i].key < ok;
    }
    to -= ok <= nk;
  } else {
    for (int i = 0; i < n; ++i) to += it[i].key <= nk;
  }
  // (moved field by field: a loop of whole records would become a call
  // to move memory, slower for these few)
  if (at < to)
    for (int i = at; i < to; ++i) {
      it[i].key = it[i + 1].key;
      it[i].val = it[i + 1].val;
      it[i].id = it[i + 1].id;
    }
  else
    for (int i = at; i > to; --i) {
      it[i].key = it[i - 1].key;
      it[i].val = it[i - 1].val;
      it[i].id = it[i - 1].id;
    }
  it[to] = Item{nk, x, next_};
  ring_.put(x, next_);
  ++next_;
}

double SmallWindow::exactwquantile(int set, double x) const {
  const double* p = pw_[set].data();
  const std::int64_t now = next_ - 1;
  const int n = ring_.len;
  ExactSum sum(x);
  for (int i = 0; i < n; ++i) {
    sum.add(p[now - it_[static_cast<std::size_t>(i)].id]);
    if (sum.positive()) return it_[static_cast<std::size_t>(i)].val;
  }
  return it_[static_cast<std::size_t>(n - 1)].val;
}

double SmallWindow::plainwquantile(int set, double x) const {
  const double* p = pw_[set].data();
  const std::int64_t now = next_ - 1;
  const int n = ring_.len;
  double cum = 0.0;
  for (int i = 0; i < n; ++i) {
    cum += p[now - it_[static_cast<std::size_t>(i)].id];
    if (cum > x) return it_[static_cast<std::size_t>(i)].val;
  }
  return it_[static_cast<std::size_t>(n - 1)].val;
}

void SmallWindow::wquantiles(int set, const double* xs, int k, double* out) const {
  const int n = ring_.len;
  if (n == 0) {
    for (int j = 0; j < k; ++j) out[j] = 0.0;
    return;
  }
  bool finite = true;
  for (int j = 0; j < k; ++j) finite &= std::fabs(xs[j]) <= DBL_MAX;
  if (!monotone_[set] || !finite) {
    for (int j = 0; j < k; ++j) out[j] = plainwquantile(set, xs[j]);
    return;
  }
  // The cumulative weights in doubles, once, and for each level (up to
  // three at a time) the number of them not above it: the place of the
  // first above it. Weights are not negative, so the sums ascend, and each
  // is within n roundings (far below `margin`) of its exact value; where
  // every weight is 0 or 1 they are exact.
  const double* p = pw_[set].data();
  const std::int64_t now = next_ - 1;
  const Item* it = it_.data();
  double* c = cum_.data();
  const bool exact = exactsums_[set];
  const double margin = 1e-9 * total(set);
  for (int j0 = 0; j0 < k; j0 += 3) {
    const int nj = k - j0 < 3 ? k - j0 : 3;
    double x0 = xs[j0], x1 = nj > 1 ? xs[j0 + 1] : -HUGE_VAL, x2 = nj > 2 ? xs[j0 + 2] : -HUGE_VAL;
    int p0 = 0, p1 = 0, p2 = 0;
    double run = 0.0;
    for (int i = 0; i < n; ++i) {
      run += p[now - it[i].id];
      c[i] = run;
      p0 += run <= x0;
      p1 += run <= x1;
      p2 += run <= x2;
    }
    const int pos[3] = {p0, p1, p2};
    for (int j = 0; j < nj; ++j) {
      const double x = xs[j0 + j];
      const int at = pos[j];
      const double before = at > 0 ? c[at - 1] : 0.0;
      if (exact || (x - before > margin && (at == n || c[at] - x > margin)))
        out[j0 + j] = it[at < n ? at : n - 1].val;
      else
        out[j0 + j] = exactwquantile(set, x);  // too close to call in doubles
    }
  }
}

}  // namespace feed
}  // namespace dyad
