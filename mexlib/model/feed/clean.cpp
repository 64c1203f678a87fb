#include "clean.h"

#include <cfloat>
#include <cmath>
#include <type_traits>

#include "core/interrupt.h"

#include "plainwindow.h"
#include "rankwindow.h"
#include "smallwindow.h"
#include "window.h"

namespace dyad {
namespace feed {

namespace {
const double QMID = 0.5;
const double QHIGH = 0.84135;
const double QLOW = 0.15865;
// How far (a share of the total weight) the bounds on the weighted levels
// lie beyond the levels when they are placed.
const double BOUNDSPREAD = 0.03;
// What a read of the levels costs in tests the bounds settle (in the rank
// structure, and in the short form), the most credit kept, and how long
// the levels are then read at every value.
const int BOUNDREAD = 3;
const int SMALLREAD = 1;
const int BOUNDCREDIT = 64;
const std::size_t EAGERSPAN = 256;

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

// The 0-based column of a time (its caller has checked that it lies in
// 1..columns; truncated toward zero, by the conversion that is one
// instruction where size_t's is not).
std::size_t column(double t) { return static_cast<std::size_t>(static_cast<std::int64_t>(t) - 1); }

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

// The values of three quantile plans.
template <class Order>
void quantiles3(Order& ow, const QuantilePlan* pl, double* out) {
  for (int j = 0; j < 3; ++j) out[j] = ow.quantile(pl[j]);
}
void quantiles3(RankWindow& ow, const QuantilePlan* pl, double* out) { ow.quantiles3(pl, out); }

// The window takes x in: in the rank structure, by the path of one set of
// weights for the methods that have one.
template <int METHOD, class Order>
void takein(Order& ow, double x) {
  ow.push(x);
}
template <int METHOD>
void takein(RankWindow& ow, double x) {
  if constexpr (METHOD == 104 || METHOD == 108)
    ow.pushweighted(x);
  else
    ow.push(x);
}

// Whether the weights of a full window fix the place of every level the
// method asks for (the short form then reads them as order statistics).
bool fixedlevels(const CleanSetup& setup) {
  const double three[3] = {QLOW, QMID, QHIGH}, spread[2] = {QLOW, QHIGH};
  switch (setup.method) {
    case 104: return SmallWindow::fixes(setup.w, setup.lambda, three, 3);
    case 108: return SmallWindow::fixes(setup.w, setup.lambda, &QMID, 1);
    case 109:
      return SmallWindow::fixes(setup.w, setup.lambda, &QMID, 1) && SmallWindow::fixes(setup.w, setup.mu, spread, 2);
    default: return false;
  }
}

// Whether x passes the test of method 104 (|H - x| > level S failing)
// whatever values H and S take within bounds on the three weighted
// levels: H within hlo..hhi, the upper level at least up, the lower one at
// most down. level >= 0 and finite. The test's doubles are monotone in
// each value (rounding is), so its ends are taken at the bounds: |H - x|
// is largest at an end of H's bounds, S is smallest at the upper level's
// lower bound less the lower level's upper bound (S is at least 0: the
// upper level's value is never below the lower one's). A NaN fails a
// comparison, and the levels are read.
bool keptbetween(double hlo, double hhi, double up, double down, double x, double level) {
  const double d = up - down;
  const double least = level * ((d >= 0.0 ? d : 0.0) * 0.5);
  return (std::fabs(hlo - x) <= least) & (std::fabs(hhi - x) <= least);
}

// keptbetween() by the rank structure's bounds on the levels of set 0,
// read by pointers 0, 1, 2 for the levels QLOW, QMID, QHIGH.
bool keptwithin(RankWindow& ow, double x, double level) {
  RankWindow::BoundScale bs;
  if (!ow.boundscale(0, bs)) return false;
  const double tot = ow.total(0);
  const double xs[3] = {QLOW * tot, QMID * tot, QHIGH * tot};
  double v[4];
  if (ow.guardbounds(0, bs, xs, v)) return keptbetween(v[0], v[1], v[2], v[3], x, level);
  double hlo, hhi, up, down;
  if (!ow.wbound<false>(0, bs, 1, QMID * tot, BOUNDSPREAD, hlo) ||
      !ow.wbound<true>(0, bs, 1, QMID * tot, BOUNDSPREAD, hhi) ||
      !ow.wbound<false>(0, bs, 2, QHIGH * tot, BOUNDSPREAD, up) ||
      !ow.wbound<true>(0, bs, 0, QLOW * tot, BOUNDSPREAD, down))
    return false;
  return keptbetween(hlo, hhi, up, down, x, level);
}

// keptbetween() by the short form's bounds: the values at the ends of the
// places the weights leave each level (the levels as the read asks for
// them, so that both share the places found for a length).
bool keptwithin(SmallWindow& ow, double x, double level) {
  const double tot = ow.total(0);
  const double xs[3] = {QLOW * tot, QMID * tot, QHIGH * tot};
  double lo[3], hi[3];
  if (!ow.wbounds(0, xs, 3, lo, hi)) return false;
  return keptbetween(lo[1], hi[1], lo[2], hi[0], x, level);
}

// After a read of the levels, and where the levels are read at every
// value for a while: the rank structure's pointers change hands (see
// runmethod()); the short form keeps none.
void boundsfromlevels(RankWindow& ow) { ow.boundsfromlevels(0); }
void boundsfromlevels(SmallWindow&) {}
void dropbounds(RankWindow& ow) { ow.dropbounds(0); }
void dropbounds(SmallWindow&) {}

// The loop over the instants for one method, with the method's steps
// chosen when it is compiled; Order keeps the window's order statistics.
// BOUNDED: method 104 with its tests settled by bounds where they can be
// (see below): in the rank structure, and in the short form where the
// weights do not fix the levels' places.
template <int METHOD, class Order,
          bool BOUNDED = METHOD == 104 && std::is_same<Order, RankWindow>::value>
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
  Order ow;
  if constexpr (moments) {
    mw.reset(setup.w, seen - stored);
    for (double v : st.memory) mw.push(v);
  } else if constexpr (ordered) {
    double lams[2] = {lam, setup.mu};
    int sets = METHOD == 109 ? 2 : (METHOD == 104 || METHOD == 108) ? 1 : 0;
    ow.reset(setup.w, sets, lams, seen - stored);
    // The stored values, planned as far as the structure reads ahead.
    const double* mem = st.memory.data();
    for (std::size_t j = 0; j < st.memory.size();) {
      std::size_t cnt = st.memory.size() - j;
      if (cnt > static_cast<std::size_t>(ow.chunk())) cnt = static_cast<std::size_t>(ow.chunk());
      ow.plan(mem + j, static_cast<int>(cnt));
      for (std::size_t q = 0; q < cnt; ++q) ow.push(mem[j + q]);
      j += cnt;
    }
  }
  // The values ahead, read for a structure that ranks them before they
  // arrive. A value read ahead may be replaced before it is reached (an
  // instant met twice with one output): then it is planned anew from
  // there.
  std::vector<double> ahead;
  auto planfrom = [&](std::size_t i, double x) {
    std::size_t cnt = n - i;
    if (cnt > static_cast<std::size_t>(ow.chunk())) cnt = static_cast<std::size_t>(ow.chunk());
    ahead.resize(cnt);
    ahead[0] = x;
    // (a plan ends before a value that is not finite: it is never taken in)
    for (std::size_t q = 1; q < cnt; ++q) {
      ahead[q] = src[r + column(times[i + q]) * M];
      if (!std::isfinite(ahead[q])) {
        cnt = q;
        break;
      }
    }
    ow.plan(ahead.data(), static_cast<int>(cnt));
  };

  // The ranks the quantile levels read, for the window's present size.
  QuantilePlan plans[3];
  int planned = -1;
  auto makeplans = [&](int len) {
    plans[0] = quantileplan(len, QMID);
    plans[1] = quantileplan(len, QHIGH);
    plans[2] = quantileplan(len, QLOW);
    planned = len;
  };

  // The forgetting-weighted levels in the rank structure, and in the
  // short form where the weights do not fix their places (BOUNDED), are
  // read only when a value's test needs them (and at the end): H and S
  // are then pending. Mostly the test is settled by bounds on the three
  // levels, which cost far less than the levels themselves. In the rank
  // structure the levels' pointers move a few ranks every value, the
  // bounds' pointers seldom do; the short form's bounds are the values at
  // the ends of the places the weights leave each level, read without
  // summing weights.
  // Where the bounds seldom settle a test (a level near 0, data that are
  // mostly outliers), keeping them costs more than it saves: a read costs
  // BOUNDREAD settled tests of credit (SMALLREAD in the short form, whose
  // bounds cost less), and with none left the levels are read at every
  // value for the next EAGERSPAN values, the bounds' guards not kept
  // meanwhile.
  constexpr bool lazy = BOUNDED;
  constexpr int readcost = std::is_same<Order, SmallWindow>::value ? SMALLREAD : BOUNDREAD;
  const bool bounded = lazy && level >= 0.0 && level <= DBL_MAX;
  bool pending = false;
  int credit = 0;
  std::size_t eageruntil = 0;
  bool eager = false;
  // (the three levels of one set of weights in one walk)
  auto readlevels = [&]() {
    double tot = ow.total(0);
    double xs[3] = {QLOW * tot, QMID * tot, QHIGH * tot}, q[3];
    ow.wquantiles(0, xs, 3, q);
    H = q[1];
    S = std::fabs(q[2] - q[0]) * 0.5;
    pending = false;
  };

  auto valueat = [=](std::size_t i) { return src[r + column(times[i]) * M]; };
  auto settles = [=](double x, const double* v) { return keptbetween(v[0], v[1], v[2], v[3], x, level); };

  InterruptPoll poll(8192);
  for (std::size_t i = 0; i < n; ++i) {
    if constexpr (lazy && std::is_same<Order, RankWindow>::value) {
      // In the usual state between reads, the rank structure takes in at
      // once the values whose tests its guards settle: for those the steps
      // below replace nothing and leave the levels pending.
      if (pending && !eager && i >= eageruntil) {
        const bool testing = static_cast<double>(ow.size()) > startup;
        const double tot = ow.total(0);
        const double xs[3] = {QLOW * tot, QMID * tot, QHIGH * tot};
        const std::size_t k = ow.guardrun(i, n, xs, BOUNDSPREAD, testing, valueat, settles);
        if (k > i) {
          if (testing) {
            const std::size_t room = static_cast<std::size_t>(BOUNDCREDIT - credit);
            credit = k - i < room ? credit + static_cast<int>(k - i) : BOUNDCREDIT;
          }
          seen += static_cast<std::int64_t>(k - i);
          poll(k - i);
          i = k;
          if (i == n) break;
        }
      }
    }
    poll();
    const std::size_t at = r + column(times[i]) * M;
    const double x = src[at];
    // A value that is not finite is an outlier of every method: it is
    // replaced by the location and never taken in (the window, the
    // estimates and the count of values seen stay as they are).
    if (!std::isfinite(x)) {
      if constexpr (lazy) {
        if (pending) {
          readlevels();
          boundsfromlevels(ow);
        }
      }
      dst[at] = H;
      continue;
    }
    // Step 1: the value against the location before it is taken in.
    if constexpr (detect) {
      double count;
      if constexpr (moments)
        count = mw.ring().len;
      else if constexpr (ordered)
        count = ow.size();
      else
        count = static_cast<double>(seen);
      if (count > startup) {
        if constexpr (lazy) {
          if (pending) {
            if (keptwithin(ow, x, level)) {
              credit += credit < BOUNDCREDIT;
            } else {
              readlevels();
              boundsfromlevels(ow);
              credit -= readcost;
              if (credit < 0) {
                eageruntil = i + EAGERSPAN;
                eager = true;
                credit = 0;
                dropbounds(ow);
              }
            }
          }
          if (!pending && std::fabs(H - x) > level * S) dst[at] = H;
        } else if (std::fabs(H - x) > level * S) {
          dst[at] = H;
        }
      }
    } else {
      dst[at] = H;
    }
    ++seen;
    if constexpr (ordered) {
      if (!ow.planned(x)) planfrom(i, x);
    }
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
      if (METHOD == 102 && len >= 11) {
        double q[3];
        quantiles3(ow, plans, q);
        H = q[0];
        S = std::fabs(q[1] - q[2]) * 0.5;
      } else {
        H = ow.quantile(plans[0]);
      }
    } else if constexpr (METHOD == 103) {
      S = std::sqrt(lam * S * S + (1.0 - lam) * (H - x) * (H - x));
      H = lam * H + (1.0 - lam) * x;
    } else if constexpr (METHOD == 107) {
      H = lam * H + (1.0 - lam) * x;
    } else if constexpr (METHOD == 104) {
      takein<METHOD>(ow, x);
      if (ow.size() > 1) {
        if (bounded && i >= eageruntil) {
          // Back from reading at every value: the levels' pointers are no
          // longer kept by push (the next read takes them up from the
          // guards, which the next tests place).
          if constexpr (lazy) {
            if (eager) boundsfromlevels(ow);
          }
          eager = false;
          pending = true;
        } else {
          readlevels();
        }
      } else {
        H = ow.wquantile(0, QMID * ow.total(0));
      }
    } else {  // 108, 109
      takein<METHOD>(ow, x);
      H = ow.wquantile(0, QMID * ow.total(0));
      if (METHOD == 109 && ow.size() > 1) {
        double tot = ow.total(1);
        double xs[2] = {QLOW * tot, QHIGH * tot}, q[2];
        ow.wquantiles(1, xs, 2, q);
        S = std::fabs(q[1] - q[0]) * 0.5;
      }
    }
  }

  if (pending) readlevels();
  st.m = H;
  st.s = S;
  st.seen = seen;
  if constexpr (moments) savering(mw.ring(), st.memory);
  if constexpr (ordered) savering(ow.ring(), st.memory);
}

// An ordered method with the structure its setup chooses.
template <int METHOD>
void runordered(const CleanSetup& setup, ChannelState& st, std::size_t r, std::size_t M,
                const double* src, double* dst, const double* times, std::size_t n) {
  switch (orderform(setup)) {
    case OrderForm::plain: return runmethod<METHOD, PlainWindow>(setup, st, r, M, src, dst, times, n);
    case OrderForm::small:
      if (METHOD == 104 && !fixedlevels(setup))
        return runmethod<METHOD, SmallWindow, METHOD == 104>(setup, st, r, M, src, dst, times, n);
      return runmethod<METHOD, SmallWindow>(setup, st, r, M, src, dst, times, n);
    case OrderForm::ranks: return runmethod<METHOD, RankWindow>(setup, st, r, M, src, dst, times, n);
    default: return runmethod<METHOD, OrderWindow>(setup, st, r, M, src, dst, times, n);
  }
}

}  // namespace

static_assert(SMALLWINDOW <= SmallWindow::MAXW, "the short form keeps every window it is chosen for");

namespace {
// Whether method 104's tests in the short form are mostly settled by the
// bounds on its levels there (runmethod()) for a full window: where level
// times half the least spread of the outer levels' places covers the range
// of H's places (in places, as a measure of the values between them). Then
// the short form is faster than the rank structure for the windows it
// keeps, though the levels' places are not fixed.
bool boundedlevels(const CleanSetup& setup) {
  if (setup.method != 104 || !(setup.level >= 0.0 && setup.level <= DBL_MAX)) return false;
  const double three[3] = {QLOW, QMID, QHIGH};
  int lo[3], hi[3];
  if (!SmallWindow::placeranges(setup.w, setup.lambda, three, 3, lo, hi)) return false;
  const int spread = lo[2] - hi[0], width = hi[1] - lo[1];
  return spread > 0 && setup.level * spread >= 2.0 * width;
}
}  // namespace

OrderForm orderform(const CleanSetup& setup) {
  if (setup.plain) return OrderForm::plain;
  if (setup.w <= SMALLWEIGHTED) return OrderForm::small;
  const int m = setup.method;
  double lams[2] = {setup.lambda, setup.mu};
  int sets = m == 109 ? 2 : (m == 104 || m == 108) ? 1 : 0;
  const bool ranks = RankWindow::suits(setup.w, sets, lams);
  if (setup.w <= SMALLWINDOW && (sets == 0 || !ranks || fixedlevels(setup) || boundedlevels(setup)))
    return OrderForm::small;
  return ranks ? OrderForm::ranks : OrderForm::blocks;
}

void cleanchannel(const CleanSetup& setup, ChannelState& st, std::size_t r, std::size_t M,
                  const double* src, double* dst, const double* times, std::size_t n) {
  switch (setup.method) {
    case 101: return runmethod<101, OrderWindow>(setup, st, r, M, src, dst, times, n);
    case 102: return runordered<102>(setup, st, r, M, src, dst, times, n);
    case 103: return runmethod<103, OrderWindow>(setup, st, r, M, src, dst, times, n);
    case 104: return runordered<104>(setup, st, r, M, src, dst, times, n);
    case 105: return runmethod<105, OrderWindow>(setup, st, r, M, src, dst, times, n);
    case 106: return runordered<106>(setup, st, r, M, src, dst, times, n);
    case 107: return runmethod<107, OrderWindow>(setup, st, r, M, src, dst, times, n);
    case 108: return runordered<108>(setup, st, r, M, src, dst, times, n);
    case 109: return runordered<109>(setup, st, r, M, src, dst, times, n);
    default: return;
  }
}

}  // namespace feed
}  // namespace dyad
