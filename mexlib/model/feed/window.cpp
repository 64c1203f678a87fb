/*
 * Keeps the newest w values in a ring and yields their count, mean and squared deviations without
 * rescanning the window. Each push adds to a running head block; when that block is full, the next
 * push first turns it into backward sums stored per slot. A query joins the sum stored at the
 * oldest slot with the head. reset() must come before any push, since it sizes the ring and both
 * tables.
 */
#include "window.h"

#include <cmath>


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
  // len grows with pos only on the first lap; after a wrap pos is smaller, so len stays at w.
  if (pos > len) len = pos;
}

// ------------------------------------------------------------------ moments

Moments Moments::join(const Moments& a, const Moments& b, const double* inv) {
  if (a.n == 0.0) return b;
  if (b.n == 0.0) return a;
  Moments r;
  r.n = a.n + b.n;
  double d = b.mean - a.mean;
  // For a = {1, 3} and b = {8}, d = 6 and f = 1/3, giving mean 4 and m2 = 2 + 0 + 36 * 2/3 = 26.
  double f = b.n * inv[static_cast<int>(r.n)];
  r.mean = a.mean + d * f;
  r.m2 = a.m2 + b.m2 + d * d * (a.n * f);
  return r;
}

void MomentWindow::reset(int w, std::int64_t first) {
  ring_.reset(w);
  suffix_.assign(static_cast<std::size_t>(w), Moments());
  reciprocals_.assign(2 * static_cast<std::size_t>(w) + 1, 0.0);
  for (int c = 1; c <= 2 * w; ++c) reciprocals_[static_cast<std::size_t>(c)] = 1.0 / c;
  next_ = first;
  // Blocks start at multiples of w, so the split depends on arrival numbers alone: w = 5 and first
  // = 12 give headstart_ 10 and toblock_ 3.
  headstart_ = first - first % w;
  toblock_ = static_cast<int>(w - first % w);
  head_ = Moments();
}

void MomentWindow::closeblock() {
  // The head block becomes the tail: the moments of each of its remaining
  // values together with those after it in the block, newest first.
  Moments acc;
  const double* inv = reciprocals_.data();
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
  // Must precede put(), which would overwrite the oldest value before its block is summed.
  if (toblock_ == 0) closeblock();
  ring_.put(x, next_);
  head_.add(x, reciprocals_.data());
  ++next_;
  --toblock_;
}

Moments MomentWindow::moments() const {
  if (ring_.len == 0) return Moments();
  int oldest = ring_.slotofage(ring_.len - 1);
  // The oldest value belongs to the head, so the head is the whole window and no stored sum
  // applies.
  if (ring_.ids[static_cast<std::size_t>(oldest)] >= headstart_) return head_;
  return Moments::join(suffix_[static_cast<std::size_t>(oldest)], head_, reciprocals_.data());
}

}  // namespace feed
}  // namespace dyad
