#include "orderwindow.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "quantile.h"

namespace dyad {
namespace feed {

namespace {

// The smallest weight of the window relative to a plan's last arrival
// that the plan keeps above underflow's reach: a plan holds no more
// values than keep lambda^(values - 1) at least this.
const double LEASTSCALE = 0x1p-200;
// The most values one plan holds (more for longer windows).
const int PLANNED = 256;

std::uint64_t bitsof(double x) {
  std::uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

// The level by a walk over the values in ascending order (each(f) calls
// f(value, arrival) until it returns true): the exact sum of the weights
// for factors in [0, 1] and a finite x, else sums in doubles; `largest`
// when no cumulative weight exceeds x.
template <class Each>
double walklevel(const Weights& wt, std::int64_t now, double x, const Each& each, double largest) {
  double found = largest;
  const double* power = wt.power.data();
  if (wt.exact && std::isfinite(x)) {
    ExactSum sum(x);
    each([&](double v, std::int64_t arrival) {
      sum.add(power[now - arrival]);
      return sum.positive() ? (found = v, true) : false;
    });
  } else {
    double cum = 0.0;
    each([&](double v, std::int64_t arrival) {
      cum += power[now - arrival];
      return cum > x ? (found = v, true) : false;
    });
  }
  return found;
}

}  // namespace

void Weights::make(double lam, int ages) {
  lambda = lam;
  exact = lam >= 0.0 && lam <= 1.0;
  unit = lam == 1.0;
  weighttables(lam, ages, power, total);
}

// ------------------------------------------------------------------ sorted array

void SortedWindow::reset(int w, int nsets, const double* lambdas, std::int64_t first) {
  ring_.reset(w);
  next_ = first;
  for (int s = 0; s < nsets; ++s) weights_[s].make(lambdas[s], w);
  keys_.assign(static_cast<std::size_t>(w), 0);
  values_.assign(static_cast<std::size_t>(w), 0.0);
  arrivals_.assign(static_cast<std::size_t>(w), 0);
}

void SortedWindow::push(double x) {
  // The value leaving is the first of its equals (the oldest); the new one
  // goes after all of its equals. Only the values between the two places
  // move, by one.
  // (places counted without a branch: a search's branches are coin tosses)
  const std::uint64_t key = orderkey(x);
  const int n = ring_.len;
  std::uint64_t* k = keys_.data();
  int at = n, place = 0;
  if (n == ring_.w) {
    const std::uint64_t oldkey = orderkey(ring_.vals[static_cast<std::size_t>(ring_.nextslot())]);
    at = 0;
    for (int i = 0; i < n; ++i) at += k[i] < oldkey, place += k[i] <= key;
    place -= oldkey <= key;
  } else {
    for (int i = 0; i < n; ++i) place += k[i] <= key;
  }
  double* v = values_.data();
  std::int64_t* a = arrivals_.data();
  for (int i = at; i > place; --i) k[i] = k[i - 1], v[i] = v[i - 1], a[i] = a[i - 1];
  for (int i = at; i < place; ++i) k[i] = k[i + 1], v[i] = v[i + 1], a[i] = a[i + 1];
  k[place] = key, v[place] = x, a[place] = next_;
  ring_.put(x, next_);
  ++next_;
}

double SortedWindow::level(int set, double x) const {
  const Weights& wt = weights_[set];
  const std::int64_t now = next_ - 1;
  const int n = ring_.len;
  auto each = [this, n](const auto& f) {
    for (int i = 0; i < n; ++i)
      if (f(values_[static_cast<std::size_t>(i)], arrivals_[static_cast<std::size_t>(i)])) return;
  };
  const double largest = values_[static_cast<std::size_t>(n - 1)];
  if (!wt.exact || !std::isfinite(x)) return walklevel(wt, now, x, each, largest);
  // Sums in doubles where they are certain (unit weights: always).
  const double margin = LEVELMARGIN * total(set);
  const double* power = wt.power.data();
  double cum = 0.0;
  for (int i = 0; i < n; ++i) {
    const double before = cum;
    cum += power[now - arrivals_[static_cast<std::size_t>(i)]];
    if (cum > x) {
      if (wt.unit || (cum - x > margin && x - before > margin)) return values_[static_cast<std::size_t>(i)];
      return walklevel(wt, now, x, each, largest);
    }
  }
  return wt.unit || x - cum > margin ? largest : walklevel(wt, now, x, each, largest);
}

// ------------------------------------------------------------------ ranks of a plan

void RankedWindow::reset(int w, int nsets, const double* lambdas, std::int64_t first) {
  ring_.reset(w);
  slotrank_.assign(static_cast<std::size_t>(w), 0);
  next_ = first;
  nsets_ = nsets;
  const int most = w > PLANNED ? w : PLANNED;
  chunk_ = most;
  for (int s = 0; s < nsets; ++s) {
    Weights& wt = weights_[s];
    wt.make(lambdas[s], w + most);
    if (!wt.exact) continue;
    while (chunk_ > 1 && !(wt.power[static_cast<std::size_t>(chunk_ - 1)] >= LEASTSCALE)) --chunk_;
  }
  rankvalue_.clear();
  rankarrival_.clear();
  held_.clear();
  plannedrank_.clear();
  plannedbits_.clear();
  taken_ = 0;
}

bool RankedWindow::planned(double x) const {
  return taken_ < plannedbits_.size() && plannedbits_[taken_] == bitsof(x);
}

void RankedWindow::plan(const double* xs, int n) {
  struct Item {
    std::uint64_t key;
    std::int64_t arrival;
    double value;
    bool operator<(const Item& o) const { return key < o.key || (key == o.key && arrival < o.arrival); }
  };
  // The window in its order, the new values sorted, merged (on equal keys
  // the window's, older, first).
  std::vector<Item> held, coming(static_cast<std::size_t>(n)), all;
  held.reserve(static_cast<std::size_t>(ring_.len));
  ascending([&](double v, std::int64_t arrival) {
    held.push_back(Item{orderkey(v), arrival, v});
    return false;
  });
  for (int j = 0; j < n; ++j) coming[static_cast<std::size_t>(j)] = Item{orderkey(xs[j]), next_ + j, xs[j]};
  std::sort(coming.begin(), coming.end());
  all.resize(held.size() + coming.size());
  std::merge(held.begin(), held.end(), coming.begin(), coming.end(), all.begin());

  const std::size_t m = all.size();
  lastarrival_ = next_ + n - 1;
  rankvalue_.resize(m);
  rankarrival_.resize(m);
  held_.assign(m, 0);
  plannedrank_.resize(static_cast<std::size_t>(n));
  plannedbits_.resize(static_cast<std::size_t>(n));
  const std::int64_t now = next_ - 1;
  for (std::size_t r = 0; r < m; ++r) {
    const Item& it = all[r];
    rankvalue_[r] = it.value;
    rankarrival_[r] = it.arrival;
    if (it.arrival <= now) {
      held_[r] = 1;
      slotrank_[static_cast<std::size_t>(ring_.slotofage(static_cast<int>(now - it.arrival)))] = static_cast<int>(r);
    } else {
      plannedrank_[static_cast<std::size_t>(it.arrival - next_)] = static_cast<int>(r);
    }
  }
  for (int j = 0; j < n; ++j) plannedbits_[static_cast<std::size_t>(j)] = bitsof(xs[j]);
  taken_ = 0;
  buildtrees();
}

void RankedWindow::buildtrees() {
  const std::size_t m = held_.size();
  highstep_ = 1;
  while (static_cast<std::size_t>(highstep_) * 2 <= m) highstep_ *= 2;
  counttree_.assign(m + 1, 0);
  for (std::size_t r = 0; r < m; ++r) counttree_[r + 1] = held_[r];
  for (int s = 0; s < nsets_; ++s) {
    const double* power = weights_[s].power.data();
    rankweight_[s].resize(m);
    weighttree_[s].assign(m + 1, 0.0);
    for (std::size_t r = 0; r < m; ++r) {
      rankweight_[s][r] = power[lastarrival_ - rankarrival_[r]];
      if (held_[r]) weighttree_[s][r + 1] = rankweight_[s][r];
    }
  }
  // (each node adds itself to its parent: linear time)
  for (std::size_t i = 1; i <= m; ++i) {
    const std::size_t up = i + (i & (0 - i));
    if (up > m) continue;
    counttree_[up] += counttree_[i];
    for (int s = 0; s < nsets_; ++s) weighttree_[s][up] += weighttree_[s][i];
  }
}

void RankedWindow::change(int rank, int sign) {
  const std::size_t m = held_.size();
  held_[static_cast<std::size_t>(rank)] = sign > 0;
  const double w0 = nsets_ > 0 ? sign * rankweight_[0][static_cast<std::size_t>(rank)] : 0.0;
  const double w1 = nsets_ > 1 ? sign * rankweight_[1][static_cast<std::size_t>(rank)] : 0.0;
  for (std::size_t i = static_cast<std::size_t>(rank) + 1; i <= m; i += i & (0 - i)) {
    counttree_[i] += sign;
    if (nsets_ > 0) weighttree_[0][i] += w0;
    if (nsets_ > 1) weighttree_[1][i] += w1;
  }
}

void RankedWindow::push(double x) {
  const int rank = plannedrank_[taken_++];
  const std::size_t slot = static_cast<std::size_t>(ring_.nextslot());
  if (ring_.len == ring_.w) change(slotrank_[slot], -1);
  ring_.put(x, next_);
  slotrank_[slot] = rank;
  change(rank, 1);
  ++next_;
}

int RankedWindow::rankofcount(int k) const {
  // The largest prefix of ranks holding at most k values: the next rank
  // holds the (k+1)-th smallest.
  const std::size_t m = held_.size();
  std::size_t pos = 0;
  int rest = k;
  for (std::size_t step = static_cast<std::size_t>(highstep_); step; step >>= 1)
    if (pos + step <= m && counttree_[pos + step] <= rest) {
      pos += step;
      rest -= counttree_[pos];
    }
  return static_cast<int>(pos);
}

double RankedWindow::largest() const {
  std::size_t r = held_.size();
  while (r > 0 && !held_[r - 1]) --r;
  return rankvalue_[r - 1];
}

double RankedWindow::level(int set, double x) const {
  const Weights& wt = weights_[set];
  const std::int64_t now = next_ - 1;
  auto each = [this](const auto& f) { ascending(f); };
  if (!wt.exact || !std::isfinite(x)) return walklevel(wt, now, x, each, largest());
  // The weights held are those of the window times the weight `scale` of
  // the newest relative to the plan's last arrival (within rounding).
  const double scale = wt.power[static_cast<std::size_t>(lastarrival_ - now)];
  const double target = x * scale;
  const double margin = LEVELMARGIN * scale * total(set);
  const double* tree = weighttree_[set].data();
  const std::size_t m = held_.size();
  std::size_t pos = 0;
  double rest = target;
  for (std::size_t step = static_cast<std::size_t>(highstep_); step; step >>= 1)
    if (pos + step <= m && tree[pos + step] <= rest) {
      pos += step;
      rest -= tree[pos];
    }
  // Certain where the sums lie farther than the margin from the target
  // on both sides of the rank found (unit weights: sums exact).
  if (pos < m) {
    if (held_[pos] && (wt.unit || (rest > margin && rankweight_[set][pos] - rest > margin))) return rankvalue_[pos];
  } else if (wt.unit || rest > margin) {
    return largest();
  }
  return walklevel(wt, now, x, each, largest());
}

}  // namespace feed
}  // namespace dyad
