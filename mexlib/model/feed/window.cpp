#include "window.h"

#include <cmath>
#include <cstring>

#include "quantile.h"

namespace dyad {
namespace feed {

namespace {
// Windows up to this size keep their slots in a sorted array.
constexpr int SMALLWINDOW = 48;
const std::uint64_t NANKEY = ~0ULL;
}  // namespace

std::uint64_t orderkey(double v) {
  if (v != v) return NANKEY;
  if (v == 0.0) v = 0.0;  // -0 as +0
  std::uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  // Negative numbers in reverse, above them the positive ones; every
  // non-NaN key lies below NANKEY.
  return (b >> 63) ? ~b : (b | 0x8000000000000000ULL);
}

// ------------------------------------------------------------------ ring

void Ring::reset(int width) {
  w = width;
  pos = 0;
  len = 0;
  vals.assign(static_cast<std::size_t>(w), 0.0);
  ids.assign(static_cast<std::size_t>(w), 0);
}

void Ring::put(double x, std::int64_t id) {
  if (pos >= w) pos = 0;
  vals[static_cast<std::size_t>(pos)] = x;
  ids[static_cast<std::size_t>(pos)] = id;
  ++pos;
  if (pos > len) len = pos;
}

// ------------------------------------------------------------------ moments

Moments Moments::join(const Moments& a, const Moments& b) {
  if (a.n == 0.0) return b;
  if (b.n == 0.0) return a;
  Moments r;
  r.n = a.n + b.n;
  double d = b.mean - a.mean;
  r.mean = a.mean + d * (b.n / r.n);
  r.m2 = a.m2 + b.m2 + d * d * (a.n * b.n / r.n);
  return r;
}

void MomentWindow::reset(int w, std::int64_t first) {
  ring_.reset(w);
  suffix_.assign(static_cast<std::size_t>(w), Moments());
  next_ = first;
  headstart_ = first - first % w;
  head_ = Moments();
}

void MomentWindow::closeblock() {
  // The head block becomes the tail: the moments of each of its remaining
  // values together with those after it in the block, newest first.
  Moments acc;
  for (int age = 0; age < ring_.len; ++age) {
    int s = ring_.slotofage(age);
    if (ring_.ids[static_cast<std::size_t>(s)] < headstart_) break;
    acc.add(ring_.vals[static_cast<std::size_t>(s)]);
    suffix_[static_cast<std::size_t>(s)] = acc;
  }
  head_ = Moments();
  headstart_ = next_;
}

void MomentWindow::push(double x) {
  if (next_ % ring_.w == 0 && next_ != headstart_) closeblock();
  ring_.put(x, next_);
  head_.add(x);
  ++next_;
}

Moments MomentWindow::moments() const {
  if (ring_.len == 0) return Moments();
  int oldest = ring_.slotofage(ring_.len - 1);
  if (ring_.ids[static_cast<std::size_t>(oldest)] >= headstart_) return head_;
  return Moments::join(suffix_[static_cast<std::size_t>(oldest)], head_);
}

// ------------------------------------------------------------------ order statistics

void OrderWindow::reset(int w, int nweights, const double* lambdas, std::int64_t first) {
  ring_.reset(w);
  next_ = first;
  small_ = w <= SMALLWINDOW;
  nsets_ = nweights;
  keys_.assign(static_cast<std::size_t>(w), 0);
  order_.clear();
  order_.reserve(static_cast<std::size_t>(w));
  for (int k = 0; k < nsets_; ++k) {
    double lam = lambdas[k];
    monotone_[k] = lam >= 0.0 && lam <= 1.0;
    pw_[k].assign(static_cast<std::size_t>(w) + 1, 1.0);
    totals_[k].assign(static_cast<std::size_t>(w) + 1, 0.0);
    for (int a = 1; a <= w; ++a) pw_[k][static_cast<std::size_t>(a)] = pw_[k][static_cast<std::size_t>(a - 1)] * lam;
    for (int a = 1; a <= w; ++a)
      totals_[k][static_cast<std::size_t>(a)] =
          totals_[k][static_cast<std::size_t>(a - 1)] + pw_[k][static_cast<std::size_t>(a - 1)];
    wsum_[k].assign(static_cast<std::size_t>(w), 0.0);
  }
  root_ = -1;
  if (!small_) {
    left_.assign(static_cast<std::size_t>(w), -1);
    right_.assign(static_cast<std::size_t>(w), -1);
    size_.assign(static_cast<std::size_t>(w), 0);
    prio_.assign(static_cast<std::size_t>(w), 0);
    newest_.assign(static_cast<std::size_t>(w), 0);
    path_.assign(static_cast<std::size_t>(w) + 1, -1);
  }
}

void OrderWindow::push(double x) {
  int s = ring_.nextslot();
  if (ring_.len == ring_.w) erase(s);
  ring_.put(x, next_);
  ++next_;
  keys_[static_cast<std::size_t>(s)] = orderkey(x);
  insert(s);
}

void OrderWindow::insert(int slot) {
  if (small_) {
    // Shift the larger slots up by one, from the top.
    int i = static_cast<int>(order_.size());
    order_.push_back(slot);
    while (i > 0 && less(slot, order_[static_cast<std::size_t>(i - 1)])) {
      order_[static_cast<std::size_t>(i)] = order_[static_cast<std::size_t>(i - 1)];
      --i;
    }
    order_[static_cast<std::size_t>(i)] = slot;
    return;
  }
  std::size_t u = static_cast<std::size_t>(slot);
  seed_ ^= seed_ << 13;
  seed_ ^= seed_ >> 7;
  seed_ ^= seed_ << 17;
  prio_[u] = static_cast<std::uint32_t>(seed_ >> 32);
  left_[u] = right_[u] = -1;
  update(slot);
  int l, r;
  split(root_, slot, l, r);
  root_ = merge(merge(l, slot), r);
}

void OrderWindow::erase(int slot) {
  if (small_) {
    // Binary search for the slot's place, then close the gap.
    int lo = 0, hi = static_cast<int>(order_.size());
    while (lo < hi) {
      int mid = (lo + hi) / 2;
      if (less(order_[static_cast<std::size_t>(mid)], slot))
        lo = mid + 1;
      else
        hi = mid;
    }
    order_.erase(order_.begin() + lo);
    return;
  }
  // Walk down to the node, keeping the path (at most w nodes), and
  // replace it by the merge of its children.
  int depth = 0;
  int t = root_;
  int parent = -1;
  while (t != slot && t >= 0) {
    path_[static_cast<std::size_t>(depth++)] = t;
    parent = t;
    t = less(slot, t) ? left_[static_cast<std::size_t>(t)] : right_[static_cast<std::size_t>(t)];
  }
  if (t < 0) return;  // not in the tree: nothing to remove
  int joined = merge(left_[static_cast<std::size_t>(t)], right_[static_cast<std::size_t>(t)]);
  if (parent < 0)
    root_ = joined;
  else if (left_[static_cast<std::size_t>(parent)] == t)
    left_[static_cast<std::size_t>(parent)] = joined;
  else
    right_[static_cast<std::size_t>(parent)] = joined;
  for (int i = depth - 1; i >= 0; --i) update(path_[static_cast<std::size_t>(i)]);
}

double OrderWindow::subtreeweight(int set, int t) const {
  if (t < 0) return 0.0;
  std::size_t u = static_cast<std::size_t>(t);
  return wsum_[set][u] * pw_[set][static_cast<std::size_t>(next_ - 1 - newest_[u])];
}

void OrderWindow::update(int t) {
  std::size_t u = static_cast<std::size_t>(t);
  int l = left_[u], r = right_[u];
  std::int64_t nw = ring_.ids[u];
  int sz = 1;
  if (l >= 0) {
    sz += size_[static_cast<std::size_t>(l)];
    if (newest_[static_cast<std::size_t>(l)] > nw) nw = newest_[static_cast<std::size_t>(l)];
  }
  if (r >= 0) {
    sz += size_[static_cast<std::size_t>(r)];
    if (newest_[static_cast<std::size_t>(r)] > nw) nw = newest_[static_cast<std::size_t>(r)];
  }
  size_[u] = sz;
  newest_[u] = nw;
  for (int k = 0; k < nsets_; ++k) {
    const std::vector<double>& p = pw_[k];
    double s = p[static_cast<std::size_t>(nw - ring_.ids[u])];
    if (l >= 0)
      s += wsum_[k][static_cast<std::size_t>(l)] * p[static_cast<std::size_t>(nw - newest_[static_cast<std::size_t>(l)])];
    if (r >= 0)
      s += wsum_[k][static_cast<std::size_t>(r)] * p[static_cast<std::size_t>(nw - newest_[static_cast<std::size_t>(r)])];
    wsum_[k][u] = s;
  }
}

void OrderWindow::split(int t, int key, int& l, int& r) {
  if (t < 0) {
    l = r = -1;
    return;
  }
  std::size_t u = static_cast<std::size_t>(t);
  if (less(t, key)) {
    split(right_[u], key, right_[u], r);
    l = t;
  } else {
    split(left_[u], key, l, left_[u]);
    r = t;
  }
  update(t);
}

int OrderWindow::merge(int l, int r) {
  if (l < 0) return r;
  if (r < 0) return l;
  if (prio_[static_cast<std::size_t>(l)] > prio_[static_cast<std::size_t>(r)]) {
    right_[static_cast<std::size_t>(l)] = merge(right_[static_cast<std::size_t>(l)], r);
    update(l);
    return l;
  }
  left_[static_cast<std::size_t>(r)] = merge(l, left_[static_cast<std::size_t>(r)]);
  update(r);
  return r;
}

int OrderWindow::inorder(std::vector<int>& out) const {
  out.clear();
  if (small_) {
    out = order_;
    return static_cast<int>(out.size());
  }
  std::vector<int> stack;
  int t = root_;
  while (t >= 0 || !stack.empty()) {
    while (t >= 0) {
      stack.push_back(t);
      t = left_[static_cast<std::size_t>(t)];
    }
    t = stack.back();
    stack.pop_back();
    out.push_back(t);
    t = right_[static_cast<std::size_t>(t)];
  }
  return static_cast<int>(out.size());
}

std::vector<double> OrderWindow::sorted() const {
  std::vector<int> ix;
  inorder(ix);
  std::vector<double> v;
  for (int s : ix) v.push_back(ring_.vals[static_cast<std::size_t>(s)]);
  return v;
}

double OrderWindow::kth(int k) const {
  if (small_) return ring_.vals[static_cast<std::size_t>(order_[static_cast<std::size_t>(k)])];
  int t = root_;
  while (t >= 0) {
    std::size_t u = static_cast<std::size_t>(t);
    int ls = left_[u] >= 0 ? size_[static_cast<std::size_t>(left_[u])] : 0;
    if (k < ls) {
      t = left_[u];
    } else if (k == ls) {
      return ring_.vals[u];
    } else {
      k -= ls + 1;
      t = right_[u];
    }
  }
  return 0.0;  // k outside the window: not reached by the callers
}

double OrderWindow::quantile(double q) const {
  return quantilerule(ring_.len, q, [this](int j) { return kth(j); });
}

double OrderWindow::plainwquantile(int set, double x) const {
  std::vector<int> ix;
  inorder(ix);
  double cum = 0.0;
  for (int s : ix) {
    cum += weightof(set, s);
    if (cum > x) return ring_.vals[static_cast<std::size_t>(s)];
  }
  return ring_.vals[static_cast<std::size_t>(ix.back())];
}

double OrderWindow::exactwquantile(int set, double x) const {
  std::vector<int> ix;
  inorder(ix);
  std::vector<double> w;
  w.reserve(ix.size());
  for (int s : ix) {
    w.push_back(weightof(set, s));
    if (exactsumexceeds(static_cast<int>(w.size()), w.data(), x))
      return ring_.vals[static_cast<std::size_t>(s)];
  }
  return ring_.vals[static_cast<std::size_t>(ix.back())];
}

double OrderWindow::wquantile(int set, double x) const {
  if (ring_.len == 0) return 0.0;
  if (!monotone_[set] || !std::isfinite(x)) return plainwquantile(set, x);
  // The search runs on sums in doubles, each within far less than `margin`
  // of its exact value (the total is at least 1); a comparison closer
  // than that is decided by the exact sums.
  const double margin = 1e-9 * total(set);
  auto clear = [&](double c) { return std::fabs(c - x) > margin; };
  if (small_) {
    double cum = 0.0, before = 0.0;
    for (int s : order_) {
      before = cum;
      cum += weightof(set, s);
      if (cum > x) {
        if (clear(cum) && clear(before)) return ring_.vals[static_cast<std::size_t>(s)];
        return exactwquantile(set, x);
      }
    }
    if (clear(cum)) return ring_.vals[static_cast<std::size_t>(order_.back())];
    return exactwquantile(set, x);
  }
  double base = 0.0;
  int t = root_;
  int last = -1;
  while (t >= 0) {
    std::size_t u = static_cast<std::size_t>(t);
    double cl = base + subtreeweight(set, left_[u]);
    if (!clear(cl)) return exactwquantile(set, x);
    if (cl > x) {
      t = left_[u];
      continue;
    }
    double cn = cl + weightof(set, t);
    if (!clear(cn)) return exactwquantile(set, x);
    if (cn > x) return ring_.vals[u];
    base = cn;
    last = t;
    t = right_[u];
  }
  // No value's cumulative weight exceeds x: the largest value.
  return last >= 0 ? ring_.vals[static_cast<std::size_t>(last)] : exactwquantile(set, x);
}

}  // namespace feed
}  // namespace dyad
