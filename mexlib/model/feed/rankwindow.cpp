#include "rankwindow.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace dyad {
namespace feed {

namespace {

// A plan holds at most this many values, at least MINCHUNK (else the
// trees are not used).
constexpr int MAXCHUNK = 2048;
constexpr int MINCHUNK = 32;
// The smallest weight a plan's arrivals are scaled by (its reciprocal and
// w times it stay far below the largest double).
const double SMALLEST = std::ldexp(1.0, -1000);

std::uint64_t bitsof(double x) {
  std::uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

// order[0..n-1] := 0..n-1 in ascending order of keys[], ties in index
// order: a stable radix sort by bytes, from the lowest; bytes that all
// keys share are passed over. tmp holds n ints.
void sortbykey(const std::uint64_t* keys, int n, int* order, int* tmp) {
  std::uint64_t all = ~0ULL, any = 0;
  for (int i = 0; i < n; ++i) {
    order[i] = i;
    all &= keys[i];
    any |= keys[i];
  }
  const std::uint64_t differ = all ^ any;
  int* from = order;
  int* to = tmp;
  for (int shift = 0; shift < 64; shift += 8) {
    if (((differ >> shift) & 0xff) == 0) continue;
    int count[257] = {0};
    for (int i = 0; i < n; ++i) ++count[((keys[from[i]] >> shift) & 0xff) + 1];
    for (int d = 0; d < 256; ++d) count[d + 1] += count[d];
    for (int i = 0; i < n; ++i) to[count[(keys[from[i]] >> shift) & 0xff]++] = from[i];
    std::swap(from, to);
  }
  if (from != order) std::memcpy(order, from, static_cast<std::size_t>(n) * sizeof *order);
}

// The longest plan for a window of capacity w.
int chunkfor(int w) {
  int c = w < 128 ? 256 : 2 * w;
  return c > MAXCHUNK ? MAXCHUNK : c;
}

// The powers lambda^a (a = 0..n) as repeated products.
void powers(double lam, std::size_t n, std::vector<double>& p) {
  p.assign(n + 1, 1.0);
  for (std::size_t a = 1; a <= n; ++a) p[a] = p[a - 1] * lam;
}

// The longest plan that the weights of factor lam allow: the arrivals of
// a plan are scaled by 1/lam^a, which must stay finite.
int chunkofweights(double lam, int most) {
  if (lam == 1.0) return most;
  if (!(lam >= 0.0 && lam < 1.0)) return 0;
  double p = 1.0;
  int n = 0;
  while (n < most && p >= SMALLEST) {
    ++n;
    p *= lam;
  }
  return n;
}

}  // namespace

bool RankWindow::suits(int w, int nweights, const double* lambdas) {
  if (w < 1 || w > MAXWINDOW) return false;
  for (int k = 0; k < nweights; ++k)
    if (chunkofweights(lambdas[k], chunkfor(w)) < MINCHUNK) return false;
  return true;
}

void RankWindow::reset(int w, int nweights, const double* lambdas, std::int64_t first, bool counts) {
  ring_.reset(w);
  rankof_.assign(static_cast<std::size_t>(w), 0);
  next_ = first;
  nsets_ = nweights;
  chunk_ = chunkfor(w);
  counts_ = counts;
  for (int k = 0; k < nsets_; ++k) {
    double lam = lambdas[k];
    unit_[k] = lam == 1.0;
    counts_ = counts_ || unit_[k];
    int c = chunkofweights(lam, chunk_);
    chunk_ = c < chunk_ ? c : chunk_;
  }
  if (chunk_ < 1) chunk_ = 1;  // not suited: the caller does not use it
  const std::size_t cap = static_cast<std::size_t>(w) + static_cast<std::size_t>(chunk_);
  std::size_t leaves = 1;
  while (leaves < cap) leaves *= 2;
  for (int k = 0; k < nsets_; ++k) {
    std::size_t n = static_cast<std::size_t>(w > chunk_ ? w : chunk_);
    powers(lambdas[k], n, pw_[k]);
    ip_[k].assign(static_cast<std::size_t>(chunk_), 1.0);
    for (std::size_t a = 0; a < static_cast<std::size_t>(chunk_); ++a) ip_[k][a] = 1.0 / pw_[k][a];
    std::vector<double>& t = totals_[k];
    t.assign(static_cast<std::size_t>(w) + 1, 0.0);
    for (std::size_t a = 1; a <= static_cast<std::size_t>(w); ++a) t[a] = t[a - 1] + pw_[k][a - 1];
    lw_[k].assign(cap, 0.0);
    wt_[k].assign(leaves + 1, 0.0);
  }
  un_ = 0;
  nl_ = 1;
  ukey_.assign(cap, 0);
  uval_.assign(cap, 0.0);
  uid_.assign(cap, 0);
  held_.assign(cap, 0);
  cnt_.assign(leaves + 1, 0);
  planrank_.assign(static_cast<std::size_t>(chunk_), 0);
  planbits_.assign(static_cast<std::size_t>(chunk_), 0);
  pn_ = pk_ = 0;
  skey_.assign(static_cast<std::size_t>(w), 0);
  sval_.assign(static_cast<std::size_t>(w), 0.0);
  sid_.assign(static_cast<std::size_t>(w), 0);
  order_.assign(static_cast<std::size_t>(chunk_), 0);
  tmp_.assign(static_cast<std::size_t>(chunk_), 0);
  nkey_.assign(static_cast<std::size_t>(chunk_), 0);
}

bool RankWindow::planned(double x) const {
  return pk_ < pn_ && planbits_[static_cast<std::size_t>(pk_)] == bitsof(x);
}

void RankWindow::plan(const double* xs, int n) {
  // The values in the window, in their order (the held ranks of the last
  // plan, ascending).
  int m = 0;
  for (int r = 0; r < un_; ++r)
    if (held_[static_cast<std::size_t>(r)]) {
      std::size_t i = static_cast<std::size_t>(m++), rr = static_cast<std::size_t>(r);
      skey_[i] = ukey_[rr];
      sval_[i] = uval_[rr];
      sid_[i] = uid_[rr];
    }
  // The new values in ascending order, ties by arrival.
  for (int i = 0; i < n; ++i) {
    nkey_[static_cast<std::size_t>(i)] = orderkey(xs[i]);
    order_[static_cast<std::size_t>(i)] = i;
  }
  const std::uint64_t* nk = nkey_.data();
  sortbykey(nk, n, order_.data(), tmp_.data());
  // Both merged (the window's values arrived first: before the new ones
  // among equals).
  base_ = next_;
  un_ = m + n;
  int i = 0, j = 0;
  for (int r = 0; r < un_; ++r) {
    std::size_t rr = static_cast<std::size_t>(r);
    if (j == n || (i < m && skey_[static_cast<std::size_t>(i)] <= nk[order_[static_cast<std::size_t>(j)]])) {
      std::size_t ii = static_cast<std::size_t>(i++);
      ukey_[rr] = skey_[ii];
      uval_[rr] = sval_[ii];
      uid_[rr] = sid_[ii];
      held_[rr] = 1;
      rankof_[static_cast<std::size_t>(ring_.slotofage(static_cast<int>(next_ - 1 - sid_[ii])))] = r;
    } else {
      int at = order_[static_cast<std::size_t>(j++)];
      ukey_[rr] = nk[at];
      uval_[rr] = xs[at];
      uid_[rr] = base_ + at;
      held_[rr] = 0;
      planrank_[static_cast<std::size_t>(at)] = r;
    }
  }
  // The trees over a power of two of leaves (those past the ranks
  // empty), built from their leaves.
  nl_ = 1;
  while (nl_ < un_) nl_ *= 2;
  if (counts_) {
    int* c = cnt_.data();
    c[0] = 0;
    for (int r = 0; r < un_; ++r) c[r + 1] = held_[static_cast<std::size_t>(r)];
    for (int r = un_; r < nl_; ++r) c[r + 1] = 0;
    for (int q = 1; q <= nl_; ++q) {
      int up = q + (q & -q);
      if (up <= nl_) c[up] += c[q];
    }
  }
  for (int k = 0; k < nsets_; ++k) {
    if (unit_[k]) continue;
    double* lw = lw_[k].data();
    double* t = wt_[k].data();
    const double* p = pw_[k].data();
    const double* ip = ip_[k].data();
    t[0] = 0.0;
    for (int r = 0; r < un_; ++r) {
      std::int64_t id = uid_[static_cast<std::size_t>(r)];
      lw[r] = id < base_ ? p[base_ - id] : ip[id - base_];
      t[r + 1] = held_[static_cast<std::size_t>(r)] ? lw[r] : 0.0;
    }
    for (int r = un_; r < nl_; ++r) t[r + 1] = 0.0;
    for (int q = 1; q <= nl_; ++q) {
      int up = q + (q & -q);
      if (up <= nl_) t[up] += t[q];
    }
  }
  for (int q = 0; q < n; ++q) planbits_[static_cast<std::size_t>(q)] = bitsof(xs[q]);
  pn_ = n;
  pk_ = 0;
}

void RankWindow::hold(int r) {
  held_[static_cast<std::size_t>(r)] = 1;
  if (counts_)
    for (int q = r + 1; q <= nl_; q += q & -q) ++cnt_[static_cast<std::size_t>(q)];
  for (int k = 0; k < nsets_; ++k) {
    if (unit_[k]) continue;
    double v = lw_[k][static_cast<std::size_t>(r)];
    double* t = wt_[k].data();
    for (int q = r + 1; q <= nl_; q += q & -q) t[q] += v;
  }
}

void RankWindow::release(int r) {
  held_[static_cast<std::size_t>(r)] = 0;
  if (counts_)
    for (int q = r + 1; q <= nl_; q += q & -q) --cnt_[static_cast<std::size_t>(q)];
  for (int k = 0; k < nsets_; ++k) {
    if (unit_[k]) continue;
    double v = lw_[k][static_cast<std::size_t>(r)];
    double* t = wt_[k].data();
    for (int q = r + 1; q <= nl_; q += q & -q) t[q] -= v;
  }
}

void RankWindow::push(double x) {
  const int s = ring_.nextslot();
  if (ring_.len == ring_.w) release(rankof_[static_cast<std::size_t>(s)]);
  const int r = planrank_[static_cast<std::size_t>(pk_++)];
  hold(r);
  ring_.put(x, next_);
  rankof_[static_cast<std::size_t>(s)] = r;
  ++next_;
}

void RankWindow::kthpos(const int* ks, int n, int* out) const {
  // The first rank whose count of held ranks up to it reaches k + 1, by
  // descents without branches, side by side (each waits on its loads).
  int pos[3] = {0, 0, 0}, rem[3] = {0, 0, 0};
  for (int j = 0; j < n; ++j) rem[j] = ks[j] + 1;
  const int* c = cnt_.data();
  for (int step = nl_ / 2; step; step >>= 1)
    for (int j = 0; j < 3; ++j) {
      // masks, not branches: the branches would be mispredicted half the time
      int v = c[pos[j] + step];
      int go = -static_cast<int>(v < rem[j]);
      pos[j] += step & go;
      rem[j] -= v & go;
    }
  for (int j = 0; j < n; ++j) out[j] = pos[j];
}

int RankWindow::nextheld(int r) const {
  for (int q = r + 1; q < un_; ++q)
    if (held_[static_cast<std::size_t>(q)]) return q;
  return r;  // not reached: a window value above r exists
}

int RankWindow::lastheld() const {
  for (int q = un_ - 1; q > 0; --q)
    if (held_[static_cast<std::size_t>(q)]) return q;
  return 0;
}

double RankWindow::quantile(const QuantilePlan& pl) const {
  // The same arithmetic as quantilevalue(); the upper neighbour of the
  // lower rank is the next held rank.
  const int plo = kthpos(pl.lo);
  const double vlo = uval_[static_cast<std::size_t>(plo)];
  if (!pl.interpolate) return vlo;
  double r = pl.a * vlo;
  if (pl.b != 0.0) {
    double vhi = pl.hi == pl.lo ? vlo : pl.hi == pl.lo + 1 ? uval_[static_cast<std::size_t>(nextheld(plo))] : kth(pl.hi);
    r += pl.b * vhi;
  }
  return r;
}

double RankWindow::exactwquantile(int set, double x) const {
  const double* p = pw_[set].data();
  const std::int64_t now = next_ - 1;
  ExactSum sum(x);
  for (int r = 0; r < un_; ++r) {
    if (!held_[static_cast<std::size_t>(r)]) continue;
    sum.add(p[now - uid_[static_cast<std::size_t>(r)]]);
    if (sum.positive()) return uval_[static_cast<std::size_t>(r)];
  }
  return uval_[static_cast<std::size_t>(lastheld())];
}

void RankWindow::wquantiles(int set, const double* xs, int k, double* out) const {
  const int len = ring_.len;
  if (len == 0) {
    for (int j = 0; j < k; ++j) out[j] = 0.0;
    return;
  }
  if (unit_[set]) {
    // Every weight 1: the cumulative weight of the j-th smallest is j + 1,
    // above x first at j = floor(x).
    for (int j = 0; j < k; ++j) {
      double x = xs[j];
      int at = x != x || x >= len ? len - 1 : x < 0.0 ? 0 : static_cast<int>(std::floor(x));
      out[j] = kth(at);
    }
    return;
  }
  const std::int64_t now = next_ - 1;
  const double sc = ip_[set][static_cast<std::size_t>(now - base_)];
  const double margin = 1e-9 * total(set) * sc;
  const double* t = wt_[set].data();
  const double* lw = lw_[set].data();
  for (int j0 = 0; j0 < k; j0 += 3) {
    const int nj = k - j0 < 3 ? k - j0 : 3;
    // The first rank whose cumulative weight exceeds T (acc: the weight
    // of the ranks before it), up to three descents side by side.
    double T[3] = {0.0, 0.0, 0.0}, acc[3] = {0.0, 0.0, 0.0};
    int pos[3] = {0, 0, 0};
    for (int j = 0; j < nj; ++j) T[j] = xs[j0 + j] * sc;
    for (int step = nl_ / 2; step; step >>= 1)
      for (int j = 0; j < 3; ++j) {
        // masks, not branches: the branches would be mispredicted half
        // the time (acc + node * 1 is the v compared; acc + node * 0 is acc)
        double node = t[pos[j] + step];
        int go = static_cast<int>(acc[j] + node <= T[j]);
        pos[j] += step & -go;
        acc[j] += node * static_cast<double>(go);
      }
    for (int j = 0; j < nj; ++j) {
      const double x = xs[j0 + j];
      double& o = out[j0 + j];
      if (x != x || x == HUGE_VAL) {  // no cumulative weight exceeds it
        o = uval_[static_cast<std::size_t>(lastheld())];
      } else if (x == -HUGE_VAL) {  // the first weight exceeds it
        o = uval_[static_cast<std::size_t>(nextheld(-1))];
      } else if (pos[j] < un_ && held_[static_cast<std::size_t>(pos[j])] && T[j] - acc[j] > margin &&
                 acc[j] + lw[pos[j]] - T[j] > margin) {
        o = uval_[static_cast<std::size_t>(pos[j])];
      } else if (pos[j] >= un_ && T[j] - acc[j] > margin) {
        o = uval_[static_cast<std::size_t>(lastheld())];
      } else {
        o = exactwquantile(set, x);
      }
    }
  }
}

void RankWindow::quantiles3(const QuantilePlan* pl, double* out) const {
  int ks[3] = {pl[0].lo, pl[1].lo, pl[2].lo}, at[3];
  kthpos(ks, 3, at);
  for (int j = 0; j < 3; ++j) {
    const QuantilePlan& p = pl[j];
    const double vlo = uval_[static_cast<std::size_t>(at[j])];
    if (!p.interpolate) {
      out[j] = vlo;
      continue;
    }
    double r = p.a * vlo;
    if (p.b != 0.0) {
      double vhi = p.hi == p.lo ? vlo : p.hi == p.lo + 1 ? uval_[static_cast<std::size_t>(nextheld(at[j]))] : kth(p.hi);
      r += p.b * vhi;
    }
    out[j] = r;
  }
}

}  // namespace feed
}  // namespace dyad
