#include "clean.h"

#include <cmath>
#include <vector>

#include "core/interrupt.h"
#include "orderwindow.h"
#include "quantile.h"
#include "window.h"

namespace dyad {
namespace feed {

bool validmethod(int method) { return method >= 101 && method <= 109; }
bool windowed(int method) { return validmethod(method) && method != 103 && method != 107; }
bool detecting(int method) { return (method >= 101 && method <= 104) || method == 109; }
bool forgetting(int method) { return method == 103 || method == 104 || (method >= 107 && method <= 109); }

namespace {

const double QMID = 0.5;
const double QHIGH = 0.84135;
const double QLOW = 0.15865;

// The samples of one channel at the instants of a call: value(i) is the
// value at the i-th instant (read where it lies, so that a value met again
// with one output reads its replacement), replace(i, v) writes v there.
struct Column {
  const double* src;
  double* dst;
  const double* times;
  std::size_t n, row, rows;
  std::size_t at(std::size_t i) const {
    // (the caller has checked that every time lies in 1..columns)
    return row + static_cast<std::size_t>(static_cast<std::int64_t>(times[i]) - 1) * rows;
  }
  double value(std::size_t i) const { return src[at(i)]; }
  void replace(std::size_t i, double v) const { dst[at(i)] = v; }
};

// The location and scale of a channel, its count of values seen and the
// settings of its method.
struct Estimate {
  double location, scale;
  std::int64_t seen;
  int method;
  double startup, level;
  bool detects;
  // Step 1 for a value x: replaced by the location when it is an outlier
  // (detecting methods, once `count` exceeds the startup period), always
  // otherwise; a value that is not finite always. Returns whether x is
  // taken in.
  bool test(const Column& col, std::size_t i, double x, double count) const {
    if (!std::isfinite(x) || !detects || (count > startup && std::fabs(location - x) > level * scale))
      col.replace(i, location);
    return std::isfinite(x);
  }
};

// Sample standard deviation of the ring (divisor len - 1), oldest first.
double ringdeviation(const Ring& ring) {
  const int len = ring.len;
  double sum = 0.0;
  for (int age = len - 1; age >= 0; --age) sum += ring.vals[static_cast<std::size_t>(ring.slotofage(age))];
  const double mean = sum / len;
  double squares = 0.0;
  for (int age = len - 1; age >= 0; --age) {
    const double d = mean - ring.vals[static_cast<std::size_t>(ring.slotofage(age))];
    squares += d * d;
  }
  return std::sqrt(squares / (len - 1));
}

void savering(const Ring& ring, std::vector<double>& out) {
  out.resize(static_cast<std::size_t>(ring.len));
  for (int age = ring.len - 1, j = 0; age >= 0; --age, ++j)
    out[static_cast<std::size_t>(j)] = ring.vals[static_cast<std::size_t>(ring.slotofage(age))];
}

// ------------------------------------------------------------------ 103, 107

void runforgotten(const CleanSetup& setup, Estimate& e, const Column& col) {
  const double lam = setup.lambda;
  InterruptPoll poll(8192);
  for (std::size_t i = 0; i < col.n; ++i) {
    poll();
    const double x = col.value(i);
    if (!e.test(col, i, x, static_cast<double>(e.seen))) continue;
    ++e.seen;
    const double d = e.location - x;
    if (e.method == 103) e.scale = std::sqrt(lam * e.scale * e.scale + (1.0 - lam) * d * d);
    e.location = lam * e.location + (1.0 - lam) * x;
  }
}

// ------------------------------------------------------------------ 101, 105

void runmoments(const CleanSetup& setup, Estimate& e, ChannelState& st, const Column& col) {
  MomentWindow mw;
  mw.reset(setup.w, e.seen - static_cast<std::int64_t>(st.memory.size()));
  for (double v : st.memory) mw.push(v);
  InterruptPoll poll(8192);
  for (std::size_t i = 0; i < col.n; ++i) {
    poll();
    const double x = col.value(i);
    if (!e.test(col, i, x, mw.ring().len)) continue;
    ++e.seen;
    mw.push(x);
    const Moments mo = mw.moments();
    const int len = mw.ring().len;
    e.location = mo.mean;
    if (e.method == 101 && len >= 2) e.scale = std::sqrt(mo.m2 * mw.reciprocal(len - 1));
  }
  savering(mw.ring(), st.memory);
}

// ------------------------------------------------------------------ ordered methods

// The quantile plans of the three levels for a window of len values.
struct Plans {
  int len = -1;
  QuantilePlan mid, high, low;
  void make(int n) {
    if (n == len) return;
    mid = quantileplan(n, QMID), high = quantileplan(n, QHIGH), low = quantileplan(n, QLOW);
    len = n;
  }
};

// Step 3 of the ordered methods, after the window took a value in.
template <class Order>
void orderedupdate(Order& ow, Estimate& e, Plans& plans) {
  const int len = ow.size();
  auto kth = [&ow](int k) { return ow.kth(k); };
  switch (e.method) {
    case 102:
    case 106:
      plans.make(len);
      e.location = quantilevalue(plans.mid, kth);
      if (e.method == 106) return;
      if (len >= 2 && len <= 10) e.scale = ringdeviation(ow.ring());
      if (len >= 11) e.scale = std::fabs(quantilevalue(plans.high, kth) - quantilevalue(plans.low, kth)) * 0.5;
      return;
    case 104: {
      const double tot = ow.total(0);
      e.location = ow.level(0, QMID * tot);
      if (len > 1) e.scale = std::fabs(ow.level(0, QHIGH * tot) - ow.level(0, QLOW * tot)) * 0.5;
      return;
    }
    default: {  // 108, 109
      e.location = ow.level(0, QMID * ow.total(0));
      if (e.method != 109 || len < 2) return;
      const double tot = ow.total(1);
      e.scale = std::fabs(ow.level(1, QHIGH * tot) - ow.level(1, QLOW * tot)) * 0.5;
    }
  }
}

// Plans the values from instant i on (x first) as far as the structure
// reads ahead, ending before a value that is not finite.
template <class Order>
void planahead(Order& ow, const Column& col, std::size_t i, double x, std::vector<double>& ahead) {
  std::size_t count = col.n - i;
  if (count > static_cast<std::size_t>(ow.chunk())) count = static_cast<std::size_t>(ow.chunk());
  ahead.resize(count);
  ahead[0] = x;
  for (std::size_t q = 1; q < count; ++q) {
    ahead[q] = col.value(i + q);
    if (!std::isfinite(ahead[q])) {
      count = q;
      break;
    }
  }
  ow.plan(ahead.data(), static_cast<int>(count));
}

template <class Order>
void runordered(const CleanSetup& setup, Estimate& e, ChannelState& st, const Column& col) {
  Order ow;
  const double lambdas[2] = {setup.lambda, setup.mu};
  const int sets = e.method == 109 ? 2 : (e.method == 104 || e.method == 108) ? 1 : 0;
  ow.reset(setup.w, sets, lambdas, e.seen - static_cast<std::int64_t>(st.memory.size()));
  // The stored values, planned as far as the structure reads ahead.
  const std::vector<double>& mem = st.memory;
  for (std::size_t j = 0; j < mem.size();) {
    std::size_t count = mem.size() - j;
    if (count > static_cast<std::size_t>(ow.chunk())) count = static_cast<std::size_t>(ow.chunk());
    ow.plan(mem.data() + j, static_cast<int>(count));
    for (std::size_t q = 0; q < count; ++q) ow.push(mem[j + q]);
    j += count;
  }
  Plans plans;
  std::vector<double> ahead;
  InterruptPoll poll(8192);
  for (std::size_t i = 0; i < col.n; ++i) {
    poll();
    const double x = col.value(i);
    if (!e.test(col, i, x, ow.size())) continue;
    ++e.seen;
    // A value read ahead may have been replaced since (an instant met
    // twice with one output): it is planned anew from there.
    if (!ow.planned(x)) planahead(ow, col, i, x, ahead);
    ow.push(x);
    orderedupdate(ow, e, plans);
  }
  savering(ow.ring(), st.memory);
}

}  // namespace

void cleanchannel(const CleanSetup& setup, ChannelState& st, std::size_t r, std::size_t M,
                  const double* src, double* dst, const double* times, std::size_t n) {
  const Column col{src, dst, times, n, r, M};
  const std::int64_t stored = static_cast<std::int64_t>(st.memory.size());
  // The stored values arrived just before the next value (the count of
  // values seen covers at least them).
  Estimate e{st.m, st.s, st.seen > stored ? st.seen : stored, setup.method, std::trunc(setup.startup),
             setup.level, detecting(setup.method)};
  const int m = setup.method;
  if (m == 103 || m == 107)
    runforgotten(setup, e, col);
  else if (m == 101 || m == 105)
    runmoments(setup, e, st, col);
  else if (setup.w <= SHORTWINDOW)
    runordered<SortedWindow>(setup, e, st, col);
  else
    runordered<RankedWindow>(setup, e, st, col);
  st.m = e.location;
  st.s = e.scale;
  st.seen = e.seen;
}

}  // namespace feed
}  // namespace dyad
