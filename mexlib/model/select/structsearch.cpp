// The structure search: removals by adjacent transpositions, greedy
// descents, the best list and the stopping rule.
#include "model/select/structsearch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <new>
#include <random>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/error.h"
#include "core/interrupt.h"
#include "math/specfun.h"
#include "ld/dydr.h"
#include "ld/rowstep.h"

namespace dyad {
namespace structsearch {

void transpose(int n, double* L, double* d, int c) {
  const std::size_t N = static_cast<std::size_t>(n);
  const std::size_t c0 = static_cast<std::size_t>(c);
  const std::size_t c1 = c0 + 1;
  std::swap(d[c0], d[c1]);
  // Rows c and c+1 (nothing lies right of column c+1 in either).
  for (std::size_t k = 0; k <= c1; ++k) std::swap(L[c0 + k * N], L[c1 + k * N]);
  // Columns c and c+1 (nothing lies above row c in either).
  for (std::size_t r = c0; r < N; ++r) std::swap(L[r + c0 * N], L[r + c1 * N]);
  // Row c now holds its 1 at column c and the former L(c+1, c) at column
  // c+1; row c+1 is a proper row (0 at column c). One reduction of row c
  // against row c+1 clears the element above the diagonal.
  double gain = 0.0;
  dydrs(L + c0, L + c1, d + c0, d + c1, L + c0 + c1 * N, 0, c + 1, &gain, n, n);
  // Keep the unit diagonal of row c (the reduction leaves it at 1; the
  // scaling keeps the product exact should it not).
  const double s = L[c0 + c0 * N];
  if (s != 1.0 && s != 0.0 && std::isfinite(s)) {
    for (std::size_t k = 0; k < c0; ++k) L[c0 + k * N] /= s;
    d[c0] *= s * s;
  }
  L[c0 + c0 * N] = 1.0;
}

Structure fullstructure(int n, const double* L, const double* d, double nu, const double* L0,
                        const double* d0, double nu0) {
  Structure s;
  const std::size_t N = static_cast<std::size_t>(n);
  s.n = n;
  s.posit1 = 0;
  s.L.assign(N * N, 0.0);
  s.L0.assign(N * N, 0.0);
  for (std::size_t k = 0; k < N; ++k) {
    s.L[k + k * N] = 1.0;
    s.L0[k + k * N] = 1.0;
    for (std::size_t j = k + 1; j < N; ++j) {
      s.L[j + k * N] = L[j + k * N];
      s.L0[j + k * N] = L0[j + k * N];
    }
  }
  s.d.assign(d, d + N);
  s.d0.assign(d0, d0 + N);
  s.nu = nu;
  s.nu0 = nu0;
  s.order.resize(N);
  for (int k = 0; k < n; ++k) s.order[static_cast<std::size_t>(k)] = k;
  s.rgr.assign(N, 1);
  s.rgr[0] = 0;
  s.mis.assign(N, 0);
  s.bits.assign(N / 8 + 1, 0);
  for (std::size_t e = 1; e < N; ++e) s.bits[e / 8] |= static_cast<unsigned char>(1u << (e % 8));
  s.loglik = searchloglik(s);
  return s;
}

double searchloglik(const Structure& s) {
  const std::size_t p = static_cast<std::size_t>(s.posit1);
  const std::size_t N = static_cast<std::size_t>(s.n);
  double sd = 0.0, sd0 = 0.0;
  for (std::size_t j = p + 1; j < N; ++j) {
    sd += std::log(s.d[j]);
    sd0 += std::log(s.d0[j]);
  }
  // Like terms of the prior and the data are subtracted first, so that
  // equal statistics give exactly 0.
  return 0.5 * (s.nu0 * std::log(s.d0[p]) - s.nu * std::log(s.d[p])) + 0.5 * (sd0 - sd);
}

double constantloglik(double nu, double nu0) {
  return (gammaln(nu / 2.0) - gammaln(nu0 / 2.0)) - (nu / 2.0 - nu0 / 2.0) * LNPI;
}

bool removeentry(Structure& s, int e, const NoticeSink& notice) {
  int pos = -1;
  if (e >= 0 && e < s.n) {
    for (int k = 0; k < s.n; ++k)
      if (s.order[static_cast<std::size_t>(k)] == e) {
        pos = k;
        break;
      }
  }
  if (pos < 0) fail("ERROR in termselect, positf<0. This should not happen.\n");
  if (pos <= s.posit1) {
    if (notice) {
      char buf[128];
      std::snprintf(buf, sizeof buf,
                    "WARNING in termselect, removal of removed element %i should not happen.\n", e);
      notice(buf);
    }
    return false;
  }
  for (int c = pos - 1; c >= s.posit1; --c) {
    transpose(s.n, s.L.data(), s.d.data(), c);
    transpose(s.n, s.L0.data(), s.d0.data(), c);
    std::swap(s.order[static_cast<std::size_t>(c)], s.order[static_cast<std::size_t>(c) + 1]);
  }
  const std::size_t ue = static_cast<std::size_t>(e);
  s.posit1 += 1;
  s.rgr[ue] = 0;
  s.mis[ue] = 1;
  s.bits[ue / 8] &= static_cast<unsigned char>(~(1u << (ue % 8)));
  s.removed.push_back(e);
  s.loglik = searchloglik(s);
  return true;
}

void prepare(const Structure& s, TrialSpace& w) {
  const std::size_t N = static_cast<std::size_t>(s.n);
  w.lg.resize(N);
  w.lg0.resize(N);
  w.x.resize(N);
  w.dn.resize(N);
  w.dn0.resize(N);
  for (std::size_t j = static_cast<std::size_t>(s.posit1) + 1; j < N; ++j) {
    w.lg[j] = std::log(s.d[j]);
    w.lg0[j] = std::log(s.d0[j]);
  }
}

namespace {

// The remainders that the transpositions of removeentry leave at positions
// p+1 .. q when the entry at q moves to p, into dn[p+1 .. q]. Transposition
// c (from q-1 down to p) reduces the moving entry's row (then at position
// c+1) against row c, which no earlier transposition has touched: the
// pivot is the moving row's element at column c, the new remainder of the
// entry at c is rowstep's, the moving entry's remainder is the chain's
// weight, and the moving row loses pivot times row c over columns p .. c-1
// (the columns left of p belong to removed entries and no remainder of a
// kept entry depends on them). The operations are those of transpose() on
// the same values, so the results are the same to the last bit.
void trialchain(int n, const double* L, const double* d, int p, int q, double* x, double* dn) {
  const std::size_t N = static_cast<std::size_t>(n);
  const std::size_t uq = static_cast<std::size_t>(q);
  for (int k = p; k < q; ++k) x[k] = L[uq + static_cast<std::size_t>(k) * N];
  double w = d[uq];
  for (int c = q - 1; c >= p; --c) {
    const double piv = x[c];
    const RowStep st = rowstep(piv, d[c], w);
    dn[c + 1] = st.dnew;
    const double* row = L + c;
    for (int k = p; k < c; ++k) x[k] -= piv * row[static_cast<std::size_t>(k) * N];
  }
}

}  // namespace

double trialremoval(const Structure& s, int pos, TrialSpace& w) {
  const int p = s.posit1;
  const std::size_t N = static_cast<std::size_t>(s.n);
  if (pos <= p || pos >= s.n || w.lg.size() != N)
    fail("ERROR in termselect, positf<0. This should not happen.\n");
  trialchain(s.n, s.L.data(), s.d.data(), p, pos, w.x.data(), w.dn.data());
  trialchain(s.n, s.L0.data(), s.d0.data(), p, pos, w.x.data(), w.dn0.data());
  // searchloglik of the removed structure (posit1 + 1), summed in its order.
  const std::size_t o = static_cast<std::size_t>(p) + 1;
  const std::size_t uq = static_cast<std::size_t>(pos);
  double sd = 0.0, sd0 = 0.0;
  for (std::size_t j = o + 1; j <= uq; ++j) {
    sd += std::log(w.dn[j]);
    sd0 += std::log(w.dn0[j]);
  }
  for (std::size_t j = uq + 1; j < N; ++j) {
    sd += w.lg[j];
    sd0 += w.lg0[j];
  }
  return 0.5 * (s.nu0 * std::log(w.dn0[o]) - s.nu * std::log(w.dn[o])) + 0.5 * (sd0 - sd);
}

namespace {

std::string key(const std::vector<unsigned char>& bits) {
  return std::string(bits.begin(), bits.end());
}

Record recordof(const Structure& s) {
  Record r;
  r.bits = s.bits;
  r.removed = s.removed;
  r.loglik = s.loglik;
  return r;
}

// The best list: slots filled in order, then replacement of the (first)
// smallest loglik by a strictly greater one; structures with the same
// membership are kept once.
class BestList {
 public:
  explicit BestList(int nbest) : nbest_(static_cast<std::size_t>(nbest)) {
    slots_.reserve(nbest_);
  }

  void offer(const Structure& s) {
    if (slots_.size() == nbest_ && !(s.loglik > slots_[minslot_].loglik)) return;
    std::string k = key(s.bits);
    if (index_.count(k)) return;
    if (slots_.size() < nbest_) {
      slots_.push_back(recordof(s));
      index_.emplace(std::move(k), slots_.size() - 1);
    } else {
      index_.erase(key(slots_[minslot_].bits));
      slots_[minslot_] = recordof(s);
      index_.emplace(std::move(k), minslot_);
    }
    if (slots_.size() == nbest_) findmin();
  }

  // The structure s with entry e removed, of search loglik ll (a record
  // is formed only when the structure enters the list).
  void offerremoval(Structure& s, int e, double ll) {
    if (slots_.size() == nbest_ && !(ll > slots_[minslot_].loglik)) return;
    const std::size_t ue = static_cast<std::size_t>(e);
    const unsigned char mask = static_cast<unsigned char>(1u << (ue % 8));
    const unsigned char was = s.bits[ue / 8];
    s.bits[ue / 8] = static_cast<unsigned char>(was & ~mask);
    std::string k = key(s.bits);
    s.bits[ue / 8] = was;
    if (index_.count(k)) return;
    Record r;
    r.bits.assign(k.begin(), k.end());
    r.removed = s.removed;
    r.removed.push_back(e);
    r.loglik = ll;
    if (slots_.size() < nbest_) {
      slots_.push_back(std::move(r));
      index_.emplace(std::move(k), slots_.size() - 1);
    } else {
      index_.erase(key(slots_[minslot_].bits));
      slots_[minslot_] = std::move(r);
      index_.emplace(std::move(k), minslot_);
    }
    if (slots_.size() == nbest_) findmin();
  }

  // Slot 0 replaced (used with a one-slot list).
  void replacefirst(const Structure& s) {
    index_.erase(key(slots_[0].bits));
    slots_[0] = recordof(s);
    index_.emplace(key(slots_[0].bits), 0);
    if (slots_.size() == nbest_) findmin();
  }

  std::vector<Record>& slots() { return slots_; }

 private:
  void findmin() {
    minslot_ = 0;
    for (std::size_t k = 1; k < slots_.size(); ++k)
      if (slots_[k].loglik < slots_[minslot_].loglik) minslot_ = k;
  }

  std::size_t nbest_;
  std::vector<Record> slots_;
  std::unordered_map<std::string, std::size_t> index_;
  std::size_t minslot_ = 0;
};

// a before b: greater loglik first, NaN last (a strict weak order).
bool higher(double a, double b) {
  if (std::isnan(a)) return false;
  if (std::isnan(b)) return true;
  return a > b;
}

}  // namespace

namespace {

// The entries the beliefs keep in every structure (forced) and those they
// leave out of every one (dropped), by entry; kin and kout count them.
struct Beliefs {
  std::vector<unsigned char> forced, dropped;
  int kin = 0, kout = 0;
};

Beliefs readbeliefs(const Structure& full, const Settings& st) {
  const std::size_t N = static_cast<std::size_t>(full.n);
  Beliefs b;
  b.forced.assign(N, 0);
  b.dropped.assign(N, 0);
  for (std::size_t e = 1; e < N && e - 1 < st.belief.size(); ++e) {
    const double v = st.belief[e - 1];
    if (v == BELIEF_KEEP) {
      b.forced[e] = 1;
      ++b.kin;
    } else if (v == BELIEF_REMOVE) {
      b.dropped[e] = 1;
      ++b.kout;
    }
  }
  return b;
}

// The start of restart i: the largest structure the beliefs allow (i = -1),
// the smallest (i = 0), then random ones: each free regressor of S dropped
// with probability one half.
void restartstart(Structure& X, long long i, const Structure& S, const Structure& Smin,
                  const Beliefs& b, std::mt19937& gen, const NoticeSink& notice) {
  if (i == -1) {
    X = S;
    return;
  }
  if (i == 0) {
    X = Smin;
    return;
  }
  X = S;
  for (int e = 1; e < S.n; ++e) {
    const std::size_t ue = static_cast<std::size_t>(e);
    if (!S.rgr[ue] || b.forced[ue]) continue;
    // A draw in 0 .. 2^31-1; above 1073741822 drops the regressor.
    if ((gen() >> 1) > 1073741822u) removeentry(X, e, notice);
  }
}

// Greedy descent by single removals from X: every candidate removal is
// evaluated on X in place, and only the best one is made, until no removal
// raises the log-likelihood. Candidates enter the best list (nbest > 1);
// `evaluated` counts them.
void descend(Structure& X, const Beliefs& b, int nbest, BestList& list, TrialSpace& w,
             std::vector<int>& where, long long& evaluated, const NoticeSink& notice) {
  const int n = X.n;
  const std::size_t N = static_cast<std::size_t>(n);
  for (;;) {
    prepare(X, w);
    for (std::size_t k = 0; k < N; ++k) where[static_cast<std::size_t>(X.order[k])] = static_cast<int>(k);
    int bestj = -1;
    double bestll = X.loglik;
    for (int j = 1; j < n; ++j) {
      const std::size_t uj = static_cast<std::size_t>(j);
      if (!X.rgr[uj] || b.forced[uj]) continue;
      const double ll = trialremoval(X, where[uj], w);
      ++evaluated;
      if (nbest > 1) list.offerremoval(X, j, ll);
      if (ll > bestll) {
        bestll = ll;
        bestj = j;
      }
    }
    if (bestj < 0) return;
    removeentry(X, bestj, notice);
  }
}

// The restarts end once the distinct optima found so far (Bn) fall below
// the limit that C restarts set by the stopping rule.
bool enoughrestarts(long long C, double Bn, const Settings& st) {
  const double limit = std::trunc((static_cast<double>(C) - st.stopshift - 1.0) / st.stopratio -
                                  static_cast<double>(C) + 1.0);
  return C > 2 && limit > Bn;
}

// The outcome's best list and chosen regressors from the slots of the list:
// the constant part of the log-likelihood added, the best first.
void takebest(Outcome& out, BestList& list, const Structure& full) {
  std::vector<Record>& slots = list.slots();
  const double cst = constantloglik(full.nu, full.nu0);
  for (Record& r : slots) r.loglik += cst;
  std::size_t bestslot = 0;
  for (std::size_t k = 1; k < slots.size(); ++k)
    if (higher(slots[k].loglik, slots[bestslot].loglik)) bestslot = k;
  for (int e = 1; e < full.n; ++e) {
    const std::size_t ue = static_cast<std::size_t>(e);
    if (slots[bestslot].bits[ue / 8] & (1u << (ue % 8))) out.rgr.push_back(e);
  }
  out.best = slots;
  std::stable_sort(out.best.begin(), out.best.end(),
                   [](const Record& a, const Record& b) { return higher(a.loglik, b.loglik); });
}

}  // namespace

Outcome search(const Structure& full, const Settings& st, const NoticeSink& notice) {
  const int n = full.n;
  const Beliefs b = readbeliefs(full, st);
  const int nbest = std::clamp(st.nbest, 1, MAXBEST);

  Outcome out;
  try {
    Structure S = full;
    Structure Smin = full;
    for (int e = 1; e < n; ++e)
      if (b.dropped[static_cast<std::size_t>(e)]) removeentry(S, e, notice);
    for (int e = 1; e < n; ++e)
      if (!b.forced[static_cast<std::size_t>(e)]) removeentry(Smin, e, notice);
    const double t0 = cputime();

    BestList list(nbest);
    list.offer(S);
    std::unordered_set<std::string> optima;
    std::mt19937 gen(st.seed);
    Structure X;
    TrialSpace w;
    std::vector<int> where(static_cast<std::size_t>(n));  // position of each entry in X

    long long i = -1;
    InterruptPoll poll(1);  // a restart is a whole descent: ask every time
    for (; i <= static_cast<long long>(st.maxiter); ++i) {
      poll();
      restartstart(X, i, S, Smin, b, gen, notice);
      descend(X, b, nbest, list, w, where, out.evaluated, notice);
      if (nbest == 1 && X.loglik > list.slots()[0].loglik) list.replacefirst(X);
      // Distinct local optima.
      std::string k = key(X.bits);
      if (!optima.count(k)) {
        try {
          optima.insert(std::move(k));
        } catch (const std::bad_alloc&) {
          fail("Problem re-allocating array.");
        }
      }
      if (enoughrestarts(i + 2, static_cast<double>(optima.size()), st)) break;
    }
    out.nrand = static_cast<int>(std::min<long long>(i, 2147483647LL));
    out.to = static_cast<int>(std::min<long long>(i + 2, 2147483647LL));
    out.unique = static_cast<int>(optima.size());
    takebest(out, list, full);
    out.cputime = std::max(0.0, cputime() - t0);
  } catch (const std::bad_alloc&) {
    fail("termselect(250): Unable to allocate memory.\n");
  }
  out.allstrs = std::ldexp(1.0, n - b.kin - b.kout - 1);
  out.itemspeed = out.cputime > 0.0 ? static_cast<double>(out.to) / out.cputime : 0.0;
  return out;
}

Structure rebuild(const Structure& full, const Record& r, const NoticeSink& notice) {
  Structure s = full;
  for (int e : r.removed) removeentry(s, e, notice);
  s.loglik = r.loglik;
  return s;
}

double cputime() {
  const std::clock_t c = std::clock();
  if (c == static_cast<std::clock_t>(-1)) return 0.0;
  return static_cast<double>(c) / static_cast<double>(CLOCKS_PER_SEC);
}

}  // namespace structsearch
}  // namespace dyad
