#include "clean.h"

#include <cmath>

#include "core/interrupt.h"

#include "window.h"

namespace dyad {
namespace feed {

namespace {
const double QMID = 0.5;
const double QHIGH = 0.84135;
const double QLOW = 0.15865;

// Sample standard deviation of the ring (divisor len - 1), the values taken
// oldest first.
double ringdeviation(const Ring& ring) {
  int len = ring.len;
  double sum = 0.0;
  for (int age = len - 1; age >= 0; --age) sum += ring.vals[static_cast<std::size_t>(ring.slotofage(age))];
  double mean = sum / len;
  double ss = 0.0;
  for (int age = len - 1; age >= 0; --age) {
    double d = mean - ring.vals[static_cast<std::size_t>(ring.slotofage(age))];
    ss += d * d;
  }
  return std::sqrt(ss / (len - 1));
}

void savering(const Ring& ring, std::vector<double>& out) {
  out.resize(static_cast<std::size_t>(ring.len));
  for (int age = ring.len - 1, j = 0; age >= 0; --age, ++j)
    out[static_cast<std::size_t>(j)] = ring.vals[static_cast<std::size_t>(ring.slotofage(age))];
}
}  // namespace

bool validmethod(int method) { return method >= 101 && method <= 109; }
bool windowed(int method) { return validmethod(method) && method != 103 && method != 107; }
bool detecting(int method) { return (method >= 101 && method <= 104) || method == 109; }
bool forgetting(int method) { return method == 103 || method == 104 || (method >= 107 && method <= 109); }

namespace {

// The loop over the instants for one method, with the method's steps
// chosen when it is compiled.
template <int METHOD>
void runmethod(const CleanSetup& setup, ChannelState& st, std::size_t r, std::size_t M,
               const double* src, double* dst, const double* times, std::size_t n) {
  constexpr bool detect = METHOD <= 104 || METHOD == 109;
  constexpr bool moments = METHOD == 101 || METHOD == 105;
  constexpr bool ordered = METHOD == 102 || METHOD == 104 || METHOD == 106 || METHOD == 108 ||
                           METHOD == 109;
  const double startup = std::trunc(setup.startup);
  const double level = setup.level;
  const double lam = setup.lambda;
  double H = st.m;
  double S = st.s;

  // The window starts from the stored values; they arrived just before the
  // next value (the count of values seen covers at least them).
  const std::int64_t stored = static_cast<std::int64_t>(st.memory.size());
  std::int64_t seen = st.seen > stored ? st.seen : stored;
  MomentWindow mw;
  OrderWindow ow;
  if constexpr (moments) {
    mw.reset(setup.w, seen - stored);
    for (double v : st.memory) mw.push(v);
  } else if constexpr (ordered) {
    double lams[2] = {lam, setup.mu};
    int sets = METHOD == 109 ? 2 : (METHOD == 104 || METHOD == 108) ? 1 : 0;
    ow.reset(setup.w, sets, lams, seen - stored);
    for (double v : st.memory) ow.push(v);
  }

  // The ranks the quantile levels read, for the window's present size.
  QuantilePlan plans[3];
  int planned = -1;
  auto makeplans = [&](int len) {
    plans[0] = quantileplan(len, QMID);
    plans[1] = quantileplan(len, QHIGH);
    plans[2] = quantileplan(len, QLOW);
    planned = len;
  };

  InterruptPoll poll(8192);
  for (std::size_t i = 0; i < n; ++i) {
    poll();
    const std::size_t at = r + (static_cast<std::size_t>(times[i]) - 1) * M;
    const double x = src[at];
    // Step 1: the value against the location before it is taken in.
    if constexpr (detect) {
      double count;
      if constexpr (moments)
        count = mw.ring().len;
      else if constexpr (ordered)
        count = ow.size();
      else
        count = static_cast<double>(seen);
      if (count > startup && std::fabs(H - x) > level * S) dst[at] = H;
    } else {
      dst[at] = H;
    }
    ++seen;
    // Steps 2 and 3: the window takes the value in; the estimates follow.
    if constexpr (moments) {
      mw.push(x);
      Moments mo = mw.moments();
      H = mo.mean;
      if (METHOD == 101 && mw.ring().len >= 2) S = std::sqrt(mo.m2 * mw.reciprocal(mw.ring().len - 1));
    } else if constexpr (METHOD == 102 || METHOD == 106) {
      ow.push(x);
      int len = ow.size();
      if (len != planned) makeplans(len);
      if (METHOD == 102 && len >= 2 && len <= 10) S = ringdeviation(ow.ring());
      H = ow.quantile(plans[0]);
      if (METHOD == 102 && len >= 11) S = std::fabs(ow.quantile(plans[1]) - ow.quantile(plans[2])) * 0.5;
    } else if constexpr (METHOD == 103) {
      S = std::sqrt(lam * S * S + (1.0 - lam) * (H - x) * (H - x));
      H = lam * H + (1.0 - lam) * x;
    } else if constexpr (METHOD == 107) {
      H = lam * H + (1.0 - lam) * x;
    } else if constexpr (METHOD == 104) {
      ow.push(x);
      double tot = ow.total(0);
      if (ow.size() > 1) {
        // The three levels of one set of weights in one walk.
        double xs[3] = {QLOW * tot, QMID * tot, QHIGH * tot}, q[3];
        ow.wquantiles(0, xs, 3, q);
        H = q[1];
        S = std::fabs(q[2] - q[0]) * 0.5;
      } else {
        H = ow.wquantile(0, QMID * tot);
      }
    } else {  // 108, 109
      ow.push(x);
      H = ow.wquantile(0, QMID * ow.total(0));
      if (METHOD == 109 && ow.size() > 1) {
        double tot = ow.total(1);
        double xs[2] = {QLOW * tot, QHIGH * tot}, q[2];
        ow.wquantiles(1, xs, 2, q);
        S = std::fabs(q[1] - q[0]) * 0.5;
      }
    }
  }

  st.m = H;
  st.s = S;
  st.seen = seen;
  if constexpr (moments) savering(mw.ring(), st.memory);
  if constexpr (ordered) savering(ow.ring(), st.memory);
}

}  // namespace

void cleanchannel(const CleanSetup& setup, ChannelState& st, std::size_t r, std::size_t M,
                  const double* src, double* dst, const double* times, std::size_t n) {
  switch (setup.method) {
    case 101: return runmethod<101>(setup, st, r, M, src, dst, times, n);
    case 102: return runmethod<102>(setup, st, r, M, src, dst, times, n);
    case 103: return runmethod<103>(setup, st, r, M, src, dst, times, n);
    case 104: return runmethod<104>(setup, st, r, M, src, dst, times, n);
    case 105: return runmethod<105>(setup, st, r, M, src, dst, times, n);
    case 106: return runmethod<106>(setup, st, r, M, src, dst, times, n);
    case 107: return runmethod<107>(setup, st, r, M, src, dst, times, n);
    case 108: return runmethod<108>(setup, st, r, M, src, dst, times, n);
    case 109: return runmethod<109>(setup, st, r, M, src, dst, times, n);
    default: return;
  }
}

}  // namespace feed
}  // namespace dyad
