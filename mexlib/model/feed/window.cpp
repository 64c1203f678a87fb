#include "window.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "quantile.h"

namespace dyad {
namespace feed {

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

Moments Moments::join(const Moments& a, const Moments& b, const double* inv) {
  if (a.n == 0.0) return b;
  if (b.n == 0.0) return a;
  Moments r;
  r.n = a.n + b.n;
  double d = b.mean - a.mean;
  double f = b.n * inv[static_cast<int>(r.n)];
  r.mean = a.mean + d * f;
  r.m2 = a.m2 + b.m2 + d * d * (a.n * f);
  return r;
}

void MomentWindow::reset(int w, std::int64_t first) {
  ring_.reset(w);
  suffix_.assign(static_cast<std::size_t>(w), Moments());
  inv_.assign(2 * static_cast<std::size_t>(w) + 1, 0.0);
  for (int c = 1; c <= 2 * w; ++c) inv_[static_cast<std::size_t>(c)] = 1.0 / c;
  next_ = first;
  headstart_ = first - first % w;
  toblock_ = static_cast<int>(w - first % w);
  head_ = Moments();
}

void MomentWindow::closeblock() {
  // The head block becomes the tail: the moments of each of its remaining
  // values together with those after it in the block, newest first.
  Moments acc;
  const double* inv = inv_.data();
  for (int age = 0; age < ring_.len; ++age) {
    int s = ring_.slotofage(age);
    if (ring_.ids[static_cast<std::size_t>(s)] < headstart_) break;
    acc.add(ring_.vals[static_cast<std::size_t>(s)], inv);
    suffix_[static_cast<std::size_t>(s)] = acc;
  }
  head_ = Moments();
  headstart_ = next_;
  toblock_ = ring_.w;
}

void MomentWindow::push(double x) {
  if (toblock_ == 0) closeblock();
  ring_.put(x, next_);
  head_.add(x, inv_.data());
  ++next_;
  --toblock_;
}

Moments MomentWindow::moments() const {
  if (ring_.len == 0) return Moments();
  int oldest = ring_.slotofage(ring_.len - 1);
  if (ring_.ids[static_cast<std::size_t>(oldest)] >= headstart_) return head_;
  return Moments::join(suffix_[static_cast<std::size_t>(oldest)], head_, inv_.data());
}

// ------------------------------------------------------------------ order statistics

void OrderWindow::reset(int w, int nweights, const double* lambdas, std::int64_t first) {
  ring_.reset(w);
  next_ = first;
  nsets_ = nweights;
  // About 2 sqrt(w) values per block: a walk over the blocks and one
  // within a block cost alike.
  int cap = static_cast<int>(std::ceil(2.0 * std::sqrt(static_cast<double>(w))));
  cap_ = cap < 16 ? 16 : cap > MAXBLOCK ? MAXBLOCK : cap;
  for (int k = 0; k < nsets_; ++k) {
    double lam = lambdas[k];
    monotone_[k] = lam >= 0.0 && lam <= 1.0;
    exactsums_[k] = lam == 0.0 || lam == 1.0;
    weighttables(lam, w, pw_[k], totals_[k]);
  }
  // Adjacent blocks together hold more than cap/2 values, so there are
  // at most 4w/cap + 1 of them (the pool grows if ever needed).
  std::size_t most = 4 * static_cast<std::size_t>(w) / static_cast<std::size_t>(cap_) + 2;
  pool_.assign(most, Block());
  free_.clear();
  for (std::size_t i = most; i-- > 1;) free_.push_back(static_cast<int>(i));
  order_.assign(1, 0);
  last_.assign(1, 0);
  count_.assign(1, 0);
  start_.assign(1, 0);
  newest_.assign(1, 0);
  for (int k = 0; k < 2; ++k) wsum_[k].assign(1, 0.0);
}

void OrderWindow::restart() {
  int c = 0;
  for (std::size_t j = 0; j < count_.size(); ++j) {
    start_[j] = c;
    c += count_[j];
  }
}

std::size_t OrderWindow::blockofkey(std::uint64_t key, bool orequal) const {
  // The first block (but the last) whose last key is above key (not below
  // it), counted; empty blocks exist only alone.
  std::size_t nb = last_.size(), pos = 0;
  if (orequal)
    for (std::size_t j = 0; j + 1 < nb; ++j) pos += last_[j] <= key;
  else
    for (std::size_t j = 0; j + 1 < nb; ++j) pos += last_[j] < key;
  return pos;
}

std::size_t OrderWindow::addblock(std::size_t j) {
  int id;
  if (free_.empty()) {
    id = static_cast<int>(pool_.size());
    pool_.emplace_back();
  } else {
    id = free_.back();
    free_.pop_back();
  }
  pool_[static_cast<std::size_t>(id)].n = 0;
  order_.insert(order_.begin() + static_cast<long>(j) + 1, id);
  last_.insert(last_.begin() + static_cast<long>(j) + 1, 0);
  count_.insert(count_.begin() + static_cast<long>(j) + 1, 0);
  start_.insert(start_.begin() + static_cast<long>(j) + 1, 0);
  newest_.insert(newest_.begin() + static_cast<long>(j) + 1, 0);
  for (int k = 0; k < nsets_; ++k) wsum_[k].insert(wsum_[k].begin() + static_cast<long>(j) + 1, 0.0);
  return j + 1;
}

void OrderWindow::dropblock(std::size_t j) {
  free_.push_back(order_[j]);
  order_.erase(order_.begin() + static_cast<long>(j));
  last_.erase(last_.begin() + static_cast<long>(j));
  count_.erase(count_.begin() + static_cast<long>(j));
  start_.erase(start_.begin() + static_cast<long>(j));
  newest_.erase(newest_.begin() + static_cast<long>(j));
  for (int k = 0; k < nsets_; ++k) wsum_[k].erase(wsum_[k].begin() + static_cast<long>(j));
  restart();
}

void OrderWindow::push(double x) {
  int s = ring_.nextslot();
  const std::uint64_t key = orderkey(x);
  if (ring_.len == ring_.w) {
    const std::uint64_t oldkey = orderkey(ring_.vals[static_cast<std::size_t>(s)]);
    const std::int64_t oldid = ring_.ids[static_cast<std::size_t>(s)];
    if (order_.size() == 1 && replace(blockat(0), oldkey, oldid, key, x)) {
      sync(0);
      ring_.put(x, next_);
      ++next_;
      return;
    }
    erase(oldkey, oldid);
  }
  ring_.put(x, next_);
  insert(key, x, next_);
  ++next_;
}

bool OrderWindow::replace(Block& b, std::uint64_t oldkey, std::int64_t oldid, std::uint64_t key,
                          double x) {
  // The value leaving is the first of its equals; the new one goes after
  // all its equals, its place counted without the value leaving. Only the
  // values between the two places move.
  int at = 0, to = 0;
  for (int i = 0; i < b.n; ++i) {
    at += b.it[i].key < oldkey;
    to += b.it[i].key <= key;
  }
  if (at >= b.n || b.it[at].id != oldid) return false;
  to -= oldkey <= key;
  // The new value takes the old one's place and moves to its own by
  // exchanges (a few at a time; cheaper than a call to move memory).
  b.it[at] = Item{key, x, next_};
  for (int i = at; i < to; ++i) std::swap(b.it[i], b.it[i + 1]);
  for (int i = at; i > to; --i) std::swap(b.it[i], b.it[i - 1]);
  return true;  // a single block keeps no weights
}

void OrderWindow::refresh(std::size_t j) {
  Block& b = blockat(j);
  b.stale = 0;
  // A single block's weights are never read: the walk goes straight into
  // it (and a split refreshes both halves).
  if (nsets_ == 0 || b.n == 0 || order_.size() == 1) return;
  std::int64_t nw = b.it[0].id;
  for (int i = 1; i < b.n; ++i) nw = b.it[i].id > nw ? b.it[i].id : nw;
  newest_[j] = nw;
  for (int k = 0; k < nsets_; ++k) {
    const double* p = pw_[k].data();
    double s = 0.0;
    for (int i = 0; i < b.n; ++i) s += p[nw - b.it[i].id];
    wsum_[k][j] = s;
  }
}

int OrderWindow::countbelow(const Block& b, std::uint64_t key, bool orequal) {
  // The number of keys below key (or not above it), counted without a
  // branch per key (blocks are short).
  int pos = 0;
  if (orequal)
    for (int i = 0; i < b.n; ++i) pos += b.it[i].key <= key;
  else
    for (int i = 0; i < b.n; ++i) pos += b.it[i].key < key;
  return pos;
}

void OrderWindow::insert(std::uint64_t key, double x, std::int64_t id) {
  // The newest value goes after every value with a key not above its own:
  // into the first block whose last key is above it (or the last block).
  std::size_t nb = order_.size(), bi = blockofkey(key, true);
  Block& b = blockat(bi);
  int at = countbelow(b, key, true);
  for (int i = b.n; i > at; --i) b.it[i] = b.it[i - 1];
  b.it[at] = Item{key, x, id};
  ++b.n;
  for (std::size_t j = bi + 1; j < nb; ++j) ++start_[j];
  if (b.n < cap_) {
    sync(bi);
    if (b.n == 1 || b.stale >= RESUM) {
      refresh(bi);
    } else if (nsets_ > 0 && nb > 1) {
      // The newest value of all: the block's weights move to it.
      for (int s = 0; s < nsets_; ++s)
        wsum_[s][bi] = wsum_[s][bi] * pw_[s][static_cast<std::size_t>(id - newest_[bi])] + 1.0;
      newest_[bi] = id;
      ++b.stale;
    }
    return;
  }
  // A full block splits in halves.
  std::size_t ui = addblock(bi);
  Block& lower = blockat(bi);
  Block& upper = blockat(ui);
  int half = lower.n / 2;
  upper.n = lower.n - half;
  std::memcpy(upper.it, lower.it + half, static_cast<std::size_t>(upper.n) * sizeof lower.it[0]);
  lower.n = half;
  sync(bi);
  sync(ui);
  restart();
  refresh(bi);
  refresh(ui);
}

void OrderWindow::erase(std::uint64_t key, std::int64_t id) {
  // The oldest value is the first of its equals: in the first block whose
  // last key is not below its key, after the keys below it.
  std::size_t nb = order_.size(), bi = blockofkey(key, false);
  Block& b = blockat(bi);
  int at = countbelow(b, key, false);
  while (at < b.n && b.it[at].id != id) ++at;  // equal keys of the same arrival: never more than one
  if (at >= b.n) return;                       // not held: nothing to remove
  for (int i = at; i + 1 < b.n; ++i) b.it[i] = b.it[i + 1];
  --b.n;
  for (std::size_t j = bi + 1; j < nb; ++j) --start_[j];
  sync(bi);
  // The oldest value of all weighs least in its block: its weight comes
  // off the block's sum (refreshed whole now and then).
  const bool fresh = b.stale >= RESUM || b.n == 0;
  if (!fresh && nsets_ > 0 && nb > 1) {
    for (int s = 0; s < nsets_; ++s) wsum_[s][bi] -= pw_[s][static_cast<std::size_t>(newest_[bi] - id)];
    ++b.stale;
  }
  if (nb > 1) {
    if (b.n == 0) {
      dropblock(bi);
      return;
    }
    // Join with a neighbour when both together fill at most half a block.
    std::size_t lo = bi + 1 < nb ? bi : bi - 1, hi = lo + 1;
    Block& a = blockat(lo);
    const Block& c = blockat(hi);
    if (a.n + c.n <= cap_ / 2) {
      std::memcpy(a.it + a.n, c.it, static_cast<std::size_t>(c.n) * sizeof a.it[0]);
      a.n += c.n;
      sync(lo);
      dropblock(hi);  // and the starts anew
      refresh(lo);
      return;
    }
  }
  if (fresh) refresh(bi);
}

std::vector<double> OrderWindow::sorted() const {
  std::vector<double> v;
  for (std::size_t j = 0; j < order_.size(); ++j)
    for (int i = 0; i < blockat(j).n; ++i) v.push_back(blockat(j).it[i].val);
  return v;
}

double OrderWindow::kthblocks(int k) const {
  // The last block starting at or before k.
  std::size_t nb = start_.size(), pos = 0;
  for (std::size_t j = 1; j < nb; ++j) pos += start_[j] <= k;
  const Block& b = blockat(pos);
  int i = k - start_[pos];
  return i >= 0 && i < b.n ? b.it[i].val : 0.0;  // outside: not reached by the callers
}

double OrderWindow::quantile(double q) const {
  return quantilerule(ring_.len, q, [this](int j) { return kth(j); });
}

double OrderWindow::plainwquantile(int set, double x) const {
  const double* p = pw_[set].data();
  const std::int64_t now = next_ - 1;
  double cum = 0.0;
  for (int bid : order_) {
    const Block& b = pool_[static_cast<std::size_t>(bid)];
    for (int i = 0; i < b.n; ++i) {
      cum += p[now - b.it[i].id];
      if (cum > x) return b.it[i].val;
    }
  }
  const Block& b = pool_[static_cast<std::size_t>(order_.back())];
  return b.it[b.n - 1].val;
}

double OrderWindow::exactwquantile(int set, double x) const {
  // One running exact sum of the weights passed, less x: each value's
  // weight is added once, and the sign is read after each (linear in the
  // window, where a check of every prefix anew would be quadratic).
  const double* p = pw_[set].data();
  const std::int64_t now = next_ - 1;
  ExactSum sum(x);
  for (int bid : order_) {
    const Block& b = pool_[static_cast<std::size_t>(bid)];
    for (int i = 0; i < b.n; ++i) {
      sum.add(p[now - b.it[i].id]);
      if (sum.positive()) return b.it[i].val;
    }
  }
  const Block& b = pool_[static_cast<std::size_t>(order_.back())];
  return b.it[b.n - 1].val;
}

void OrderWindow::wquantiles(int set, const double* xs, int k, double* out) const {
  if (ring_.len == 0) {
    for (int j = 0; j < k; ++j) out[j] = 0.0;
    return;
  }
  bool finite = true;
  for (int j = 0; j < k; ++j) finite = finite && std::isfinite(xs[j]);
  if (!monotone_[set] || !finite) {
    for (int j = 0; j < k; ++j) out[j] = plainwquantile(set, xs[j]);
    return;
  }
  // The walk runs on sums in doubles, each within far less than `margin`
  // of its exact value (the total is at least 1); a comparison closer
  // than that is decided by the exact sums.
  // Where every weight is 0 or 1 the sums in doubles are whole numbers
  // far below 2^53, exact: they decide alone.
  const bool exact = exactsums_[set];
  const double margin = exact ? 0.0 : 1e-9 * total(set);
  const double* p = pw_[set].data();
  const std::int64_t now = next_ - 1;
  int j = 0;
  double cum = 0.0;  // weight of the blocks passed
  const bool single = order_.size() == 1;
  const double* ws = wsum_[set].data();
  const std::int64_t* nw = newest_.data();
  // Whether a threshold may be crossed within a block ending at `after`
  // (exact sums: only when after exceeds it).
  auto within = [exact, margin](double after, double x) { return exact ? after > x : !(after < x - margin); };
  for (std::size_t bj = 0; bj < order_.size(); ++bj) {
    const Block& b = blockat(bj);
    if (j == k) return;
    // A single block holds the total weight.
    double after = single ? total(set) : cum + ws[bj] * p[now - nw[bj]];
    if (j < k && within(after, xs[j])) {
      // A threshold is crossed within this block (or too near its end):
      // the cumulative weights of its values ascend (the weights are not
      // negative); the first above a threshold is its quantile.
      double c[MAXBLOCK];
      double run = cum;
      int built = 0;
      while (j < k && within(after, xs[j])) {
        double x = xs[j];
        if (!exact && std::fabs(after - x) <= margin) {
          out[j++] = exactwquantile(set, x);
          continue;
        }
        // The cumulative weights as far as the first above x (those built
        // for a lower threshold are not above this one).
        while (built < b.n && (built == 0 || c[built - 1] <= x)) {
          run += p[now - b.it[built].id];
          c[built++] = run;
        }
        int pos = c[built - 1] > x ? built - 1 : b.n;
        double before = pos > 0 ? c[pos - 1] : cum;
        bool sure = pos < b.n && (exact || (std::fabs(c[pos] - x) > margin && std::fabs(before - x) > margin));
        out[j++] = sure ? b.it[pos].val : exactwquantile(set, x);
      }
    }
    cum = after;
  }
  // No value's cumulative weight exceeds the rest: the largest value.
  const Block& b = pool_[static_cast<std::size_t>(order_.back())];
  for (; j < k; ++j)
    out[j] = exact || std::fabs(cum - xs[j]) > margin ? b.it[b.n - 1].val : exactwquantile(set, xs[j]);
}

}  // namespace feed
}  // namespace dyad
