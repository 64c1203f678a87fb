/*
 * Keeps the latest values in a ring and rebuilds a sorted copy on each push for the quantile
 * reads. Ids count arrivals, so next_ gives an item's age and thereby its weight. reset() must
 * come before the first push.
 */
#include "plainwindow.h"

#include <algorithm>
#include <cmath>

namespace dyad {
namespace feed {

void PlainWindow::reset(int w, int nweights, const double* lambdas, std::int64_t first) {
  ring_.reset(w);
  next_ = first;
  nsets_ = nweights;
  for (int k = 0; k < nsets_; ++k) {
    lam_[k] = lambdas[k];
    weighttables(lam_[k], w, pw_[k], totals_[k]);
  }
  sorted_.clear();
}

void PlainWindow::push(double x) {
  ring_.put(x, next_);
  ++next_;
  sorted_.clear();
  for (int s = 0; s < ring_.len; ++s) {
    double v = ring_.vals[static_cast<std::size_t>(s)];
    sorted_.push_back(Item{orderkey(v), ring_.ids[static_cast<std::size_t>(s)], v});
  }
  // Ids break ties by arrival; being distinct, they leave std::sort no freedom of order.
  std::sort(sorted_.begin(), sorted_.end(),
            [](const Item& a, const Item& b) { return a.key < b.key || (a.key == b.key && a.id < b.id); });
}

double PlainWindow::wquantile(int set, double x) const {
  if (sorted_.empty()) return 0.0;
  const double* p = pw_[set].data();
  // The newest value has id next_ - 1, hence age 0 and weight 1.
  const std::int64_t now = next_ - 1;
  // An infinite x would turn the exact sum's error terms into NaN, so it takes the plain sums.
  if (lam_[set] >= 0.0 && lam_[set] <= 1.0 && std::isfinite(x)) {
    ExactSum sum(x);
    for (const Item& it : sorted_) {
      sum.add(p[now - it.id]);
      if (sum.positive()) return it.val;
    }
  } else {
    double cum = 0.0;
    for (const Item& it : sorted_) {
      cum += p[now - it.id];
      if (cum > x) return it.val;
    }
  }
  return sorted_.back().val;
}

}  // namespace feed
}  // namespace dyad
