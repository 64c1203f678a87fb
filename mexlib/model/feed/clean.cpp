#include "clean.h"

#include <cmath>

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

void cleanchannel(const CleanSetup& setup, ChannelState& st, std::size_t r, std::size_t M,
                  const double* src, double* dst, const std::size_t* cols, std::size_t n) {
  const int method = setup.method;
  const bool detect = detecting(method);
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
  const bool moments = method == 101 || method == 105;
  const bool ordered = windowed(method) && !moments;
  if (moments) {
    mw.reset(setup.w, seen - stored);
    for (double v : st.memory) mw.push(v);
  } else if (ordered) {
    double lams[2] = {lam, setup.mu};
    int sets = method == 109 ? 2 : (method == 104 || method == 108) ? 1 : 0;
    ow.reset(setup.w, sets, lams, seen - stored);
    for (double v : st.memory) ow.push(v);
  }

  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t at = r + cols[i] * M;
    const double x = src[at];
    // Step 1: the value against the location before it is taken in.
    if (detect) {
      double count = moments ? mw.ring().len : ordered ? ow.size() : static_cast<double>(seen);
      if (count > startup && std::fabs(H - x) > level * S) dst[at] = H;
    } else {
      dst[at] = H;
    }
    ++seen;
    // Steps 2 and 3: the window takes the value in; the estimates follow.
    switch (method) {
      case 101:
      case 105: {
        mw.push(x);
        Moments mo = mw.moments();
        H = mo.mean;
        if (method == 101 && mw.ring().len >= 2) S = std::sqrt(mo.m2 / (mo.n - 1.0));
        break;
      }
      case 102: {
        ow.push(x);
        int len = ow.size();
        if (len >= 2 && len <= 10) S = ringdeviation(ow.ring());
        H = ow.quantile(QMID);
        if (len >= 11) S = std::fabs(ow.quantile(QHIGH) - ow.quantile(QLOW)) * 0.5;
        break;
      }
      case 106:
        ow.push(x);
        H = ow.quantile(QMID);
        break;
      case 103:
        S = std::sqrt(lam * S * S + (1.0 - lam) * (H - x) * (H - x));
        H = lam * H + (1.0 - lam) * x;
        break;
      case 107:
        H = lam * H + (1.0 - lam) * x;
        break;
      case 104:
      case 108:
      case 109: {
        ow.push(x);
        H = ow.wquantile(0, QMID * ow.total(0));
        if (method != 108 && ow.size() > 1) {
          int set = method == 109 ? 1 : 0;
          double tot = ow.total(set);
          S = std::fabs(ow.wquantile(set, QHIGH * tot) - ow.wquantile(set, QLOW * tot)) * 0.5;
        }
        break;
      }
      default:
        break;
    }
  }

  st.m = H;
  st.s = S;
  st.seen = seen;
  if (moments) savering(mw.ring(), st.memory);
  if (ordered) savering(ow.ring(), st.memory);
}

}  // namespace feed
}  // namespace dyad
