// The structure search's kernels: the adjacent transposition and the
// removal against dense products computed here, the removal's notices and
// errors, and the best list's compact records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/error.h"
#include "model/select/structsearch.h"

namespace ss = dyad::structsearch;

namespace {

using Vec = std::vector<double>;

// A random unit lower-triangular L (column-major) and positive d.
void randomfactor(int n, std::mt19937& g, Vec& L, Vec& d) {
  std::normal_distribution<double> z(0.0, 1.0);
  std::uniform_real_distribution<double> u(-3.0, 3.0);
  const std::size_t N = static_cast<std::size_t>(n);
  // The zeros above the diagonal stay untouched from here on, so unitlower can compare them
  // exactly.
  L.assign(N * N, 0.0);
  d.resize(N);
  for (std::size_t k = 0; k < N; ++k) {
    L[k + k * N] = 1.0;
    for (std::size_t j = k + 1; j < N; ++j) L[j + k * N] = z(g);
    // The exponential of a draw from [-3, 3] lies between about 0.05 and 20, so d is strictly
    // positive and the product is positive definite.
    d[k] = std::exp(u(g));
  }
}

// V = L' diag(d) L and the sums of the magnitudes of its terms.
void expand(int n, const Vec& L, const Vec& d, Vec& V, Vec& S) {
  const std::size_t N = static_cast<std::size_t>(n);
  V.assign(N * N, 0.0);
  S.assign(N * N, 0.0);
  for (std::size_t i = 0; i < N; ++i)
    for (std::size_t j = 0; j < N; ++j)
      for (std::size_t k = 0; k < N; ++k) {
        // Since L is lower triangular, only the terms with k >= max(i, j) contribute.
        const double t = d[k] * L[k + i * N] * L[k + j * N];
        V[i + j * N] += t;
        // Terms of mixed sign may cancel in V. S keeps their full size, which is the right scale
        // for the rounding error of the sum.
        S[i + j * N] += std::fabs(t);
      }
}

// The comparisons are exact on purpose: a transposition has to leave true ones and zeros, not
// values that are merely close to them.
bool unitlower(int n, const Vec& L) {
  const std::size_t N = static_cast<std::size_t>(n);
  for (std::size_t k = 0; k < N; ++k) {
    if (L[k + k * N] != 1.0) return false;
    for (std::size_t j = 0; j < k; ++j)
      if (L[j + k * N] != 0.0) return false;
  }
  return true;
}

// Largest |A(p(i), p(j)) - B(i, j)| relative to the scale of the terms.
double permuted_error(int n, const Vec& A, const Vec& SA, const Vec& B, const std::vector<int>& p) {
  const std::size_t N = static_cast<std::size_t>(n);
  double worst = 0.0;
  for (std::size_t i = 0; i < N; ++i)
    for (std::size_t j = 0; j < N; ++j) {
      // p[i] is the old index of what now stands at position i, so entry (i, j) of B is held
      // against entry (p[i], p[j]) of A.
      const std::size_t a = static_cast<std::size_t>(p[i]) + static_cast<std::size_t>(p[j]) * N;
      worst = std::max(worst, std::fabs(A[a] - B[i + j * N]) / SA[a]);
    }
  return worst;
}

// SelectRemove repeats 12.0 and 3.0 in its own log-likelihood formula, so the values must be
// changed in both places.
ss::Structure randomstructure(int n, std::mt19937& g) {
  Vec L, d, L0, d0;
  randomfactor(n, g, L, d);
  randomfactor(n, g, L0, d0);
  return ss::fullstructure(n, L.data(), d.data(), 12.0, L0.data(), d0.data(), 3.0);
}

}  // namespace

TEST(SelectTranspose, KeepsTheProductUpToThePermutation) {
  std::mt19937 g(17);
  for (int n = 2; n <= 50; ++n) {
    Vec L, d;
    randomfactor(n, g, L, d);
    // Small sizes try every adjacent pair. Larger ones try the first, a middle and the last, where
    // c = n - 2 is the last index that still has a neighbour c + 1.
    std::vector<int> cs;
    if (n <= 12) {
      for (int c = 0; c + 1 < n; ++c) cs.push_back(c);
    } else {
      cs = {0, n / 2, n - 2};
    }
    for (int c : cs) {
      Vec V, S, L2 = L, d2 = d, W, SW;
      expand(n, L, d, V, S);
      ss::transpose(n, L2.data(), d2.data(), c);
      ASSERT_TRUE(unitlower(n, L2)) << n << " " << c;
      expand(n, L2, d2, W, SW);
      std::vector<int> p(static_cast<std::size_t>(n));
      for (int k = 0; k < n; ++k) p[static_cast<std::size_t>(k)] = k;
      // The expected permutation is the identity with c and c + 1 exchanged. For n = 4 and c = 1
      // it is 0 2 1 3.
      std::swap(p[static_cast<std::size_t>(c)], p[static_cast<std::size_t>(c) + 1]);
      EXPECT_LE(permuted_error(n, V, S, W, p), 1e-12) << n << " " << c;
      for (double v : d2) EXPECT_GT(v, 0.0);
    }
  }
}

// Swapping the same pair twice restores the order, and a positive definite matrix has only one
// factor of this form, so L and d themselves must return, up to rounding.
TEST(SelectTranspose, TwiceGivesTheFactorBack) {
  std::mt19937 g(3);
  for (int n : {2, 5, 20}) {
    Vec L, d;
    randomfactor(n, g, L, d);
    Vec L2 = L, d2 = d;
    ss::transpose(n, L2.data(), d2.data(), n - 2);
    ss::transpose(n, L2.data(), d2.data(), n - 2);
    for (std::size_t k = 0; k < L.size(); ++k)
      EXPECT_NEAR(L2[k], L[k], 1e-12 * (1.0 + std::fabs(L[k]))) << n;
    for (std::size_t k = 0; k < d.size(); ++k) EXPECT_NEAR(d2[k], d[k], 1e-12 * d[k]) << n;
  }
}

TEST(SelectRemove, MovesTheEntryInFrontOfTheOutput) {
  std::mt19937 g(5);
  const int n = 9;
  ss::Structure s = randomstructure(n, g);
  Vec V, S, V0, S0;
  // Both products are taken before any removal. Every later stage is compared with these originals
  // through the accumulated s.order, so an error made in an early removal cannot hide in a later
  // one.
  expand(n, s.L, s.d, V, S);
  expand(n, s.L0, s.d0, V0, S0);
  std::vector<std::string> notices;
  auto sink = [&](const std::string& t) { notices.push_back(t); };
  for (int e : {4, 8, 2, 3}) {
    ASSERT_TRUE(ss::removeentry(s, e, sink));
    Vec W, SW;
    expand(n, s.L, s.d, W, SW);
    EXPECT_LE(permuted_error(n, V, S, W, s.order), 1e-12) << e;
    expand(n, s.L0, s.d0, W, SW);
    EXPECT_LE(permuted_error(n, V0, S0, W, s.order), 1e-12) << e;
  }
  EXPECT_TRUE(notices.empty());
  EXPECT_EQ(s.posit1, 4);
  // Removed entries stand in front in the order of their removal, then the output 0, then the
  // remaining regressors in their original order. posit1 is therefore both the number removed and
  // the position of the output.
  EXPECT_EQ(s.order, (std::vector<int>{4, 8, 2, 3, 0, 1, 5, 6, 7}));
  EXPECT_EQ(s.removed, (std::vector<int>{4, 8, 2, 3}));
  EXPECT_EQ(s.rgr, (std::vector<unsigned char>{0, 1, 0, 0, 0, 1, 1, 1, 0}));
  EXPECT_EQ(s.mis, (std::vector<unsigned char>{0, 0, 1, 1, 1, 0, 0, 0, 1}));
  // Entry e has bit e % 8 of byte e / 8. Entries 1, 5, 6 and 7 remain, giving 2 + 32 + 64 + 128 =
  // 0xE2, and entry 8, the only one in the second byte, is gone.
  EXPECT_EQ(s.bits, (std::vector<unsigned char>{0xE2, 0x00}));
  // The search part from its definition on the trailing block.
  const std::size_t p = 4;
  // The output's remainder is weighted by 12 and 3, while each regressor behind it enters with a
  // plain half. Entries in front of the output do not count.
  double ll = -0.5 * 12.0 * std::log(s.d[p]) + 0.5 * 3.0 * std::log(s.d0[p]);
  for (std::size_t j = p + 1; j < 9; ++j) ll += -0.5 * std::log(s.d[j]) + 0.5 * std::log(s.d0[j]);
  EXPECT_NEAR(s.loglik, ll, 1e-13 * (1.0 + std::fabs(ll)));
}

TEST(SelectRemove, OutputOrRemovedEntryWarnsAndChangesNothing) {
  std::mt19937 g(8);
  ss::Structure s = randomstructure(6, g);
  ASSERT_TRUE(ss::removeentry(s, 3, nullptr));
  std::vector<std::string> notices;
  auto sink = [&](const std::string& t) { notices.push_back(t); };
  // Entry 3 was removed above and entry 0 is the output. Both are valid indices, so they give a
  // notice and a false result, not an error.
  for (int e : {3, 0}) {
    const ss::Structure before = s;
    EXPECT_FALSE(ss::removeentry(s, e, sink));
    EXPECT_EQ(s.L, before.L);
    EXPECT_EQ(s.d, before.d);
    EXPECT_EQ(s.L0, before.L0);
    EXPECT_EQ(s.order, before.order);
    EXPECT_EQ(s.bits, before.bits);
    EXPECT_EQ(s.posit1, before.posit1);
    EXPECT_EQ(s.loglik, before.loglik);
  }
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0], "WARNING in termselect, removal of removed element 3 should not happen.\n");
  EXPECT_EQ(notices[1], "WARNING in termselect, removal of removed element 0 should not happen.\n");
  // Indices outside 0 to 5 throw instead of warning, on either side of the range.
  for (int e : {-1, 6, 1000}) {
    try {
      ss::removeentry(s, e, sink);
      ADD_FAILURE() << "no error for entry " << e;
    } catch (const dyad::Error& err) {
      EXPECT_STREQ(err.what(), "ERROR in termselect, positf<0. This should not happen.\n");
    }
  }
}

TEST(SelectSearch, RecordsRebuildTheirStructures) {
  std::mt19937 g(21);
  for (int n : {2, 6, 11}) {
    ss::Structure full = randomstructure(n, g);
    ss::Settings st;
    st.nbest = 25;
    const ss::Outcome out = ss::search(full, st, nullptr);
    ASSERT_FALSE(out.best.empty());
    EXPECT_LE(out.best.size(), 25u);
    const double cst = ss::constantloglik(full.nu, full.nu0);
    for (std::size_t k = 0; k < out.best.size(); ++k) {
      const ss::Structure s = ss::rebuild(full, out.best[k], nullptr);
      EXPECT_EQ(s.bits, out.best[k].bits);
      // Records carry the constant part and structures do not, so it is added here. The equality
      // is exact: rebuilding must arrive at the same rounding as the search did.
      EXPECT_EQ(ss::searchloglik(s) + cst, out.best[k].loglik);
      if (k > 0) {
        EXPECT_GE(out.best[k - 1].loglik, out.best[k].loglik);
      }
    }
    // The 2 stands for the two fixed starts, the full and the smallest structure, which precede
    // the random ones.
    EXPECT_EQ(out.to, out.nrand + 2);
    // Entry 0 is the output and not a choice, so n = 6 leaves 5 free regressors and 32 structures.
    EXPECT_EQ(out.allstrs, std::ldexp(1.0, n - 1));
    EXPECT_GT(out.evaluated, 0);
    // The chosen regressors are those of the first record.
    std::vector<int> rgr;
    for (int e = 1; e < n; ++e)
      if (out.best[0].bits[static_cast<std::size_t>(e) / 8] & (1u << (e % 8))) rgr.push_back(e);
    EXPECT_EQ(rgr, out.rgr);
  }
}

TEST(SelectSearch, OneSlotHoldsTheBestRestartOptimum) {
  std::mt19937 g(4);
  ss::Structure full = randomstructure(9, g);
  ss::Settings one;
  one.nbest = 1;
  ss::Settings many;
  // Nine entries allow 256 structures, so a list of 1000 never fills and nothing is pushed out of
  // it.
  many.nbest = 1000;
  const ss::Outcome a = ss::search(full, one, nullptr);
  const ss::Outcome b = ss::search(full, many, nullptr);
  ASSERT_EQ(a.best.size(), 1u);
  // The same restarts, so the same optima; the long list holds every
  // evaluated structure, among them the optimum of every restart.
  EXPECT_EQ(a.nrand, b.nrand);
  EXPECT_EQ(a.unique, b.unique);
  // The long list also holds structures met on the way down, so its best may exceed the optimum in
  // the single slot but cannot fall below it.
  EXPECT_LE(a.best[0].loglik, b.best[0].loglik);
  bool found = false;
  for (const ss::Record& r : b.best) found = found || r.bits == a.best[0].bits;
  EXPECT_TRUE(found);
}

TEST(SelectSearch, ForcedRegressorsStayInRandomStarts) {
  std::mt19937 g(9);
  const int n = 8;
  ss::Structure full = randomstructure(n, g);
  ss::Settings st;
  st.nbest = 1000;
  st.belief = {0, 1, 0, 4, 0, 0, 1};  // entries 2 and 7 kept, 4 dropped
  const ss::Outcome out = ss::search(full, st, nullptr);
  // Seven regressors less the three fixed by belief leave four free ones, hence 2^4 = 16.
  EXPECT_EQ(out.allstrs, 16.0);
  for (const ss::Record& r : out.best) {
    EXPECT_TRUE(r.bits[0] & (1u << 2));
    EXPECT_TRUE(r.bits[0] & (1u << 7));
    EXPECT_FALSE(r.bits[0] & (1u << 4));
  }
}

namespace {

// Statistics with a few remainders below the reductions' thresholds, so
// that the weight clamp and the skipped gain are exercised too.
ss::Structure thinstructure(int n, std::mt19937& g) {
  Vec L, d, L0, d0;
  randomfactor(n, g, L, d);
  randomfactor(n, g, L0, d0);
  for (std::size_t k = 1; k < d.size(); k += 3) d[k] = 1e-17;
  d0[d0.size() - 1] = 1e-300;
  return ss::fullstructure(n, L.data(), d.data(), 40.0, L0.data(), d0.data(), 2.5);
}

// Trials address an entry by its current position, which shifts with each removal, so it has to be
// looked up again at every stage.
int positionof(const ss::Structure& s, int e) {
  for (int k = 0; k < s.n; ++k)
    if (s.order[static_cast<std::size_t>(k)] == e) return k;
  return -1;
}

// The descent by copies: every candidate removal made on a copy of the
// structure, the best copy kept. The search's own form must give the same
// outcome to the last bit.
ss::Outcome searchbycopies(const ss::Structure& full, const ss::Settings& st) {
  const int n = full.n;
  const std::size_t N = static_cast<std::size_t>(n);
  std::vector<unsigned char> forced(N, 0), dropped(N, 0);
  // belief[e - 1] belongs to entry e. The list may be shorter than the regressors, and entries
  // beyond its end are neither forced nor dropped.
  for (std::size_t e = 1; e < N && e - 1 < st.belief.size(); ++e) {
    forced[e] = st.belief[e - 1] == ss::BELIEF_KEEP;
    dropped[e] = st.belief[e - 1] == ss::BELIEF_REMOVE;
  }
  ss::Structure S = full, Smin = full;
  for (int e = 1; e < n; ++e) {
    // S loses only the dropped entries, whereas Smin loses all that are not forced. Removal runs
    // in ascending order, which fixes the recorded order and the rounding.
    if (dropped[static_cast<std::size_t>(e)]) ss::removeentry(S, e, nullptr);
    if (!forced[static_cast<std::size_t>(e)]) ss::removeentry(Smin, e, nullptr);
  }
  std::vector<ss::Record> list;
  auto keyof = [](const std::vector<unsigned char>& b) { return std::string(b.begin(), b.end()); };
  auto offer = [&](const ss::Structure& s) {
    std::size_t lo = 0;
    // The strict comparison picks the first of equally low slots. Which slot is overwritten
    // matters, because the final stable sort keeps slot order among ties.
    for (std::size_t k = 1; k < list.size(); ++k)
      if (list[k].loglik < list[lo].loglik) lo = k;
    const bool full_list = list.size() == static_cast<std::size_t>(st.nbest);
    if (full_list && !(s.loglik > list[lo].loglik)) return;
    // A structure reached again by another order of removals is refused, so the first record keeps
    // its own removal order and last digits.
    for (const ss::Record& r : list)
      if (keyof(r.bits) == keyof(s.bits)) return;
    ss::Record r{s.bits, s.removed, s.loglik};
    if (full_list) list[lo] = r; else list.push_back(r);
  };
  // This also guarantees that list[0] exists when the single-slot case compares against it below.
  offer(S);
  std::vector<std::string> optima;
  std::mt19937 gen(st.seed);
  ss::Outcome out;
  long long i = -1;
  for (; i <= st.maxiter; ++i) {
    // Pass -1 descends from S, pass 0 from Smin, later ones from S with random removals. A number
    // is drawn only for regressors of S that are not forced, and about half the draws remove. An
    // extra or missing draw would shift all later starts.
    ss::Structure X = i == 0 ? Smin : S;
    if (i > 0)
      for (int e = 1; e < n; ++e)
        if (S.rgr[static_cast<std::size_t>(e)] && !forced[static_cast<std::size_t>(e)] &&
            (gen() >> 1) > 1073741822u)
          ss::removeentry(X, e, nullptr);
    for (;;) {
      ss::Structure B;
      bool better = false;
      double bestll = X.loglik;
      for (int j = 1; j < n; ++j) {
        if (!X.rgr[static_cast<std::size_t>(j)] || forced[static_cast<std::size_t>(j)]) continue;
        ss::Structure T = X;
        ss::removeentry(T, j, nullptr);
        ++out.evaluated;
        // With several slots every trial is offered. With one slot only the end of each descent
        // competes, further down.
        if (st.nbest > 1) offer(T);
        // Only a strict gain counts, so the lowest entry wins a tie and a descent stops on a
        // plateau.
        if (T.loglik > bestll) {
          bestll = T.loglik;
          B = T;
          better = true;
        }
      }
      if (!better) break;
      X = B;
    }
    if (st.nbest == 1 && X.loglik > list[0].loglik) list[0] = ss::Record{X.bits, X.removed, X.loglik};
    if (std::find(optima.begin(), optima.end(), keyof(X.bits)) == optima.end())
      optima.push_back(keyof(X.bits));
    // C is the number of descents finished, and at least one random start is required. With
    // stopshift 0, stopratio 0.5 and C = 10 the left side is 9 / 0.5 - 10 + 1 = 9, so the search
    // stops if fewer than 9 distinct optima were found.
    const double C = static_cast<double>(i + 2);
    if (C > 2 && std::trunc((C - st.stopshift - 1.0) / st.stopratio - C + 1.0) >
                     static_cast<double>(optima.size()))
      break;
  }
  // After a break i is the last pass made; when the iterations run out it is one more than that.
  // The search must report the same number in both cases.
  out.nrand = static_cast<int>(i);
  out.unique = static_cast<int>(optima.size());
  // The constant is added before sorting, as rounding may turn close values into ties, which then
  // fall back on slot order.
  for (ss::Record& r : list) r.loglik += ss::constantloglik(full.nu, full.nu0);
  std::stable_sort(list.begin(), list.end(),
                   [](const ss::Record& a, const ss::Record& b) { return a.loglik > b.loglik; });
  out.best = list;
  return out;
}

}  // namespace

TEST(SelectTrial, GivesTheRemovalsLoglikToTheLastBit) {
  std::mt19937 g(31);
  for (int n : {2, 3, 7, 20, 45}) {
    for (int kind = 0; kind < 2; ++kind) {
      ss::Structure s = kind == 0 ? randomstructure(n, g) : thinstructure(n, g);
      ss::TrialSpace w;
      // Removals in a random order, every remaining candidate tried at each
      // stage against the removal itself.
      std::vector<int> left;
      for (int e = 1; e < n; ++e) left.push_back(e);
      std::shuffle(left.begin(), left.end(), g);
      for (;;) {
        const ss::Structure before = s;
        // The work space belongs to the current state of s, so it is prepared afresh after each
        // removal and then shared by all trials of that stage.
        ss::prepare(s, w);
        for (int e : left) {
          const double ll = ss::trialremoval(s, positionof(s, e), w);
          ss::Structure t = s;
          ASSERT_TRUE(ss::removeentry(t, e, nullptr));
          EXPECT_EQ(ll, t.loglik) << "n " << n << " kind " << kind << " entry " << e
                                  << " removed " << s.posit1;
        }
        // Trials must leave the structure untouched, since the remaining candidates are tried on
        // the same one.
        EXPECT_EQ(s.L, before.L);
        EXPECT_EQ(s.d, before.d);
        EXPECT_EQ(s.L0, before.L0);
        EXPECT_EQ(s.d0, before.d0);
        // Leaving only here lets the stage without candidates run too, so prepare is also
        // exercised with every regressor removed.
        if (left.empty()) break;
        ss::removeentry(s, left.back(), nullptr);
        left.pop_back();
      }
    }
  }
}

TEST(SelectSearch, EqualsTheDescentByCopies) {
  struct Case {
    int n;
    int nbest;
    std::vector<double> belief;
    bool thin;
  };
  // The cases mix one slot, short lists that overflow and longer ones, with and without beliefs
  // and thin statistics. In {4, 0, 0, 1} entry 1 is dropped, entry 4 kept and the rest left free.
  const std::vector<Case> cases = {
      {2, 1, {}, false},         {5, 1, {}, false},  {5, 12, {}, true},
      {9, 3, {0, 1, 0, 4, 0, 0, 1, 0}, false},       {14, 1, {}, true},
      {14, 40, {}, false},       {26, 1, {4, 0, 0, 1}, false},
      {26, 9, {}, true},         {40, 5, {}, false},
  };
  std::mt19937 g(77);
  for (const Case& c : cases) {
    const ss::Structure full = c.thin ? thinstructure(c.n, g) : randomstructure(c.n, g);
    ss::Settings st;
    st.nbest = c.nbest;
    st.belief = c.belief;
    st.maxiter = 40;
    st.seed = static_cast<std::uint32_t>(c.n * 7 + c.nbest);
    const ss::Outcome a = ss::search(full, st, nullptr);
    const ss::Outcome b = searchbycopies(full, st);
    EXPECT_EQ(a.nrand, b.nrand) << c.n;
    EXPECT_EQ(a.unique, b.unique) << c.n;
    // Equal counts show that both forms try the same number of candidates, not just that they end
    // at the same optimum.
    EXPECT_EQ(a.evaluated, b.evaluated) << c.n;
    ASSERT_EQ(a.best.size(), b.best.size()) << c.n;
    for (std::size_t k = 0; k < a.best.size(); ++k) {
      EXPECT_EQ(a.best[k].bits, b.best[k].bits) << c.n << " slot " << k;
      // The removal order is compared as well as the set, so a tie resolved differently shows up
      // even where the bits agree.
      EXPECT_EQ(a.best[k].removed, b.best[k].removed) << c.n << " slot " << k;
      EXPECT_EQ(a.best[k].loglik, b.best[k].loglik) << c.n << " slot " << k;
    }
  }
}
