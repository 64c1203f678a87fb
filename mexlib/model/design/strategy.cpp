#include "model/design/strategy.h"

#include <cmath>
#include <cstddef>
#include <limits>

#include "core/error.h"
#include "core/interrupt.h"
#include "ld/dydr.h"

namespace dyad {

namespace {

// Element (j, k) of a d x d column-major array, 1-based.
inline std::size_t at(int j, int k, int d) {
  return static_cast<std::size_t>(j - 1) +
         static_cast<std::size_t>(k - 1) * static_cast<std::size_t>(d);
}

// Adds weight * v v' to the UD array LD (d x d); v is destroyed. A zero
// weight adds nothing.
void adddyad(double* LD, double* v, double weight, int d) {
  if (weight == 0.0) return;
  udupdtone(LD, v, weight, d);
}

// Adds row j of the UD array A (its term A(j,j) (Psi_j + sum_{k>j}
// A(j,k) Psi_k)^2) times `scale` to LD. The strict lower triangle of A is
// not part of the array and is not read.
void addrow(double* LD, const double* A, int j, double scale, int d, std::vector<double>& v) {
  if (A[at(j, j, d)] * scale == 0.0) return;  // adds nothing
  for (int k = 1; k < j; ++k) v[static_cast<std::size_t>(k - 1)] = 0.0;
  v[static_cast<std::size_t>(j - 1)] = 1.0;
  for (int k = j + 1; k <= d; ++k) v[static_cast<std::size_t>(k - 1)] = A[at(j, k, d)];
  adddyad(LD, v.data(), A[at(j, j, d)] * scale, d);
}

// addrow into rows of LD that are still all zero (rows j..d, row j of A
// added first of them): the dyad's first pivot is its 1 at j, which makes
// D_j = A(j,j) * scale and row j of U the row of A exactly (the gain is
// w/w = 1 and the old row is 0), and leaves a weight of 0 for the rows
// below it, which therefore do not change. The copy gives those numbers
// without the reduction. Returns false, having changed nothing, for a
// weight the reduction treats otherwise (not above its threshold: kept
// as 0, or negative), which the caller adds by addrow.
bool copyrow(double* LD, const double* A, int j, double scale, int d) {
  const double w = A[at(j, j, d)] * scale;
  if (!(w > 2.2e-16)) return false;
  LD[at(j, j, d)] = w;
  for (int k = j + 1; k <= d; ++k) LD[at(j, k, d)] = A[at(j, k, d)];
  return true;
}

void checkproblem(const StrategyProblem& P) {
  const std::size_t ncom = static_cast<std::size_t>(P.ncom > 0 ? P.ncom : 0);
  if (!P.mix || P.ncom < 1 || P.d < 2 || P.s < 0 || P.s > P.d - 1 || P.no < 0 || P.no > P.s)
    fail("designstrategy: inconsistent problem");
  if (P.mix->ncom < P.ncom || P.mix->npos < P.s)
    fail("designstrategy: the system mixture does not cover the components and positions");
  if (P.ideal.size() != static_cast<std::size_t>(P.s) ||
      P.flags.size() != static_cast<std::size_t>(P.s) || P.ufc.size() != ncom ||
      P.comkern.size() != ncom || P.comconst.size() != ncom)
    fail("designstrategy: inconsistent problem");
  const std::size_t dd = static_cast<std::size_t>(P.d) * static_cast<std::size_t>(P.d);
  if (P.kern.size() != dd) fail("designstrategy: a starting kernel of the wrong size");
  for (std::size_t c = 0; c < ncom; ++c) {
    bool used = P.basic || P.ufc[c] != 0.0;
    if (used && P.comkern[c].size() != dd)
      fail("designstrategy: a component kernel of the wrong size");
  }
  const int nout = P.basic ? P.s : P.no;
  for (int i = 1; i <= P.s; ++i) {
    const DesignFactor* I = P.ideal[static_cast<std::size_t>(i - 1)];
    bool needed = i > nout || P.flags[static_cast<std::size_t>(i - 1)];
    if (needed && !I) fail("designstrategy: a position without its ideal factor");
  }
}

}  // namespace

StrategyResult designstrategy(const StrategyProblem& P) {
  checkproblem(P);
  const int ncom = P.ncom, d = P.d, s = P.s;
  const int no = P.basic ? P.s : P.no;  // positions 1..no are outputs
  const std::size_t dd = static_cast<std::size_t>(d) * static_cast<std::size_t>(d);
  const std::size_t nl = static_cast<std::size_t>(d - 1);
  const std::size_t nc = static_cast<std::size_t>(ncom);
  auto linat = [nc](int c, int k) {
    return static_cast<std::size_t>(c - 1) + static_cast<std::size_t>(k - 1) * nc;
  };

  StrategyResult R;
  std::vector<std::vector<double>>& LDc = R.comkern;
  LDc.assign(nc, std::vector<double>(dd, 0.0));
  std::vector<double>& lin = R.lin;
  lin.assign(nc * nl, 0.0);
  std::vector<double>& cst = R.comconst;
  cst.assign(nc, 0.0);
  std::vector<double>& K = R.kern;
  K = P.kern;
  std::vector<double> p0(nl, 0.0), W(dd, 0.0), tmp(dd, 0.0), v(static_cast<std::size_t>(d), 0.0);
  std::vector<double> pc(nc, 0.0), g(nc, 1.0);
  KernelWork work;

  // The number of steps; a horizon with a part of 0 or less runs none.
  long long steps = P.steps, T = 0;
  if (P.periods >= 1 && steps >= 1)
    T = P.periods > std::numeric_limits<long long>::max() / steps
            ? std::numeric_limits<long long>::max()
            : P.periods * steps;

  // The variance terms of the divergences, the same at every step.
  std::vector<double> varterm(nc * static_cast<std::size_t>(no > 0 ? no : 1), 0.0);
  for (int c = 1; c <= ncom; ++c)
    for (int i = 1; i <= no; ++i)
      if (P.flags[static_cast<std::size_t>(i - 1)])
        varterm[static_cast<std::size_t>(c - 1) + static_cast<std::size_t>(i - 1) * nc] =
            divergeconstant(P.mix->factor(c, i), *P.ideal[static_cast<std::size_t>(i - 1)]);

  // The last component that starts a period from the mixed kernel takes
  // K's storage instead of a copy: K is mixed anew from zero before it is
  // read again.
  int lastuser = 0;
  for (int c = 1; c <= ncom; ++c)
    if (P.basic || P.ufc[static_cast<std::size_t>(c - 1)] != 0.0) lastuser = c;

  InterruptPoll poll(1);
  for (long long t = 1; t <= T; ++t) {
    poll();
    const long long r = (t - 1) % steps;
    if (r == 0) {
      // A period starts from the mixed kernel moved one step back. Without
      // delayed positions (s + 1 = d) the state carries nothing from one
      // step to the next: the shift leaves an empty kernel and no linear
      // terms, so nothing of the previous step's input remains.
      ricdelay(K.data(), p0.data(), tmp.data(), s, d, 1);
      K.swap(tmp);
      K[at(d, d, d)] = 0.0;
    }
    for (int c = 1; c <= ncom; ++c) {
      std::vector<double>& L = LDc[static_cast<std::size_t>(c - 1)];
      const double u = P.ufc[static_cast<std::size_t>(c - 1)];
      if (r == 0) {
        if (!P.basic && u == 0.0) {
          // A component the user does not want: infinite loss, no change.
          cst[static_cast<std::size_t>(c - 1)] = 1e30;
          continue;
        }
        if (c == lastuser)
          W.swap(K);
        else
          W = K;
        for (int k = 1; k < d; ++k) lin[linat(c, k)] = p0[static_cast<std::size_t>(k - 1)];
        double offset = P.comconst[static_cast<std::size_t>(c - 1)] - P.nid;
        if (P.basic) offset += t == 1 ? P.kernconst : 0.0;
        cst[static_cast<std::size_t>(c - 1)] = offset;
        const double* A = P.comkern[static_cast<std::size_t>(c - 1)].data();
        for (int j = 1; j <= d - s; ++j)
          if (A[at(j, j, d)] * u != 0.0) addrow(W.data(), A, j, u, d, v);
      } else {
        // Within a period the component's own kernel moves one step back
        // (to an empty one when s + 1 = d, as above).
        ricdelay(L.data(), lin.data() + (c - 1), W.data(), s, d, static_cast<std::ptrdiff_t>(ncom));
        W[at(d, d, d)] = L[at(d, d, d)];
      }
      for (int i = 1; i <= no; ++i) {
        const DesignFactor& S = P.mix->factor(c, i);
        ricmean(W.data(), lin.data(), cst.data(), c, i, S, d, ncom, work);
        if (P.flags[static_cast<std::size_t>(i - 1)])
          ricdiverge(W.data(), lin.data(), cst.data(), c, i, S,
                     *P.ideal[static_cast<std::size_t>(i - 1)], d, ncom, work,
                     varterm[static_cast<std::size_t>(c - 1) + static_cast<std::size_t>(i - 1) * nc]);
      }
      for (int i = no + 1; i <= s; ++i) {
        ricinput(W.data(), lin.data(), cst.data(), c, i, *P.ideal[static_cast<std::size_t>(i - 1)],
                 d, ncom, work);
        // The minimum over the input entry: completing the square of
        // D_i (Psi_i + ...)^2 + x Psi_i.
        const double x = lin[linat(c, i)];
        cst[static_cast<std::size_t>(c - 1)] -= x * x / W[at(i, i, d)] * 0.25;
        for (int k = i + 1; k < d; ++k) lin[linat(c, k)] -= W[at(i, k, d)] * x;
      }
      L.swap(W);
    }
    if (t % steps == 0) {
      // A period ends: the component kernels are mixed.
      for (double& k : K) k = 0.0;
      for (double& p : p0) p = 0.0;
      double cmin = cst[0];
      for (std::size_t c = 1; c < nc; ++c)
        if (cst[c] < cmin) cmin = cst[c];
      bool any = false;
      for (int c = 1; c <= ncom; ++c) {
        const std::vector<double>& L = LDc[static_cast<std::size_t>(c - 1)];
        double gc = 1.0;
        if (!P.basic)
          for (int i = no + 1; i <= s; ++i) gc *= L[at(i, i, d)];
        g[static_cast<std::size_t>(c - 1)] = P.basic ? 1.0 : std::sqrt(gc);
        double w = std::exp(-0.5 * (cst[static_cast<std::size_t>(c - 1)] - cmin)) *
                   g[static_cast<std::size_t>(c - 1)];
        pc[static_cast<std::size_t>(c - 1)] = w * P.ufc[static_cast<std::size_t>(c - 1)];
        if (pc[static_cast<std::size_t>(c - 1)] != 0.0) any = true;
      }
      if (!any) {
        for (std::size_t c = 0; c < nc; ++c) pc[c] = std::exp(-0.5 * (cst[c] - cmin)) * g[c];
        ++R.fallbacks;
        if (P.onfallback) P.onfallback();
      }
      double sum = 0.0;
      for (double p : pc) sum += p;
      for (double& p : pc) p /= sum;
      // K is zero until the first row goes in: rows of the first component
      // that adds any go in by copying (copyrow), the others by reduction.
      bool fresh = true;
      for (int c = 1; c <= ncom; ++c) {
        const double* L = LDc[static_cast<std::size_t>(c - 1)].data();
        const double w = pc[static_cast<std::size_t>(c - 1)];
        bool added = false;
        for (int i = s + 1; i <= d; ++i) {
          if (L[at(i, i, d)] * w == 0.0) continue;  // adds nothing
          if (fresh && copyrow(K.data(), L, i, w, d)) {
            added = true;
            continue;
          }
          addrow(K.data(), L, i, w, d, v);
          // A weight of zero (or one the reduction takes as zero) leaves
          // K as it was; another one has changed it.
          if (!(std::fabs(L[at(i, i, d)] * w) < 2.2e-16)) added = true;
        }
        if (added) fresh = false;
        for (int k = 1; k < d; ++k) p0[static_cast<std::size_t>(k - 1)] += lin[linat(c, k)] * w;
      }
    }
  }

  // The linear terms into the constant column of the kernels: y solves
  // U'D y = lin/2 on the positions from the first input (basic: from the
  // first delayed position) on. An input's own linear term already holds
  // what the earlier inputs contribute (completing their squares moved it
  // there), so its y is lin/(2 D) alone: the constant of the minimiser.
  // Summing the earlier input rows in again would count them twice.
  const int from = P.basic ? s + 1 : no + 1;
  std::vector<double> y(nl, 0.0);
  for (int c = 1; c <= ncom; ++c) {
    if (!P.basic && P.ufc[static_cast<std::size_t>(c - 1)] == 0.0) continue;
    std::vector<double>& L = LDc[static_cast<std::size_t>(c - 1)];
    for (double& e : y) e = 0.0;
    for (int i = from; i <= d - 1; ++i) {
      double rhs = lin[linat(c, i)];
      if (i > s)
        for (int k = from; k < i; ++k)
          rhs -= 2.0 * L[at(k, k, d)] * y[static_cast<std::size_t>(k - 1)] * L[at(k, i, d)];
      const double Di = L[at(i, i, d)];
      y[static_cast<std::size_t>(i - 1)] = Di > 1e-15 ? rhs * 0.5 / Di : 0.0;
    }
    for (int k = 1; k < d; ++k) L[at(k, d, d)] = y[static_cast<std::size_t>(k - 1)];
    L[at(d, d, d)] = 0.0;
  }

  // The designed input factors: Psi_i = -sum_{k>i} U(i,k) Psi_k plus noise
  // of variance 1/D_i.
  if (!P.basic)
    for (int c = 1; c <= ncom; ++c) {
      if (P.ufc[static_cast<std::size_t>(c - 1)] == 0.0) continue;
      const std::vector<double>& L = LDc[static_cast<std::size_t>(c - 1)];
      for (int i = no + 1; i <= s; ++i) {
        DesignedFactor F;
        F.c = c;
        F.i = i;
        F.eth.resize(static_cast<std::size_t>(d - i));
        for (int k = 1; k <= d - i; ++k) F.eth[static_cast<std::size_t>(k - 1)] = -L[at(i, i + k, d)];
        F.cove = 1.0 / L[at(i, i, d)];
        R.designed.push_back(std::move(F));
      }
    }
  R.kernconst = P.kernconst;
  return R;
}

}  // namespace dyad
