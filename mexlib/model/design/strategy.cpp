#include "model/design/strategy.h"

#include <cmath>
#include <cstddef>
#include <limits>

#include "core/error.h"
#include "core/interrupt.h"

namespace dyad {

namespace {

// Element (j, k) of a d x d column-major array, 1-based.
inline std::size_t at(int j, int k, int d) {
  return static_cast<std::size_t>(j - 1) +
         static_cast<std::size_t>(k - 1) * static_cast<std::size_t>(d);
}

// Adds row j of the UD array A (its term A(j,j) (Psi_j + sum_{k>j}
// A(j,k) Psi_k)^2) times `scale` to LD. The strict lower triangle of A is
// not part of the array and is not read. N as in riccati.h's sized forms.
template <int N>
void addrow(double* LD, const double* A, int j, double scale, int dn, double* v) {
  const int d = sized::dim<N>(dn);
  const double w = A[at(j, j, d)] * scale;
  if (w == 0.0) return;  // adds nothing
  v[j - 1] = 1.0;
  for (int k = j + 1; k <= d; ++k) v[k - 1] = A[at(j, k, d)];
  sized::dyad<N>(LD, v, w, j - 1, d);
}

// addrow into rows of LD that are still all zero (rows j..d, row j of A
// added first of them): the dyad's first pivot is its 1 at j, which makes
// D_j = A(j,j) * scale and row j of U the row of A exactly (the gain is
// w/w = 1 and the old row is 0), and leaves a weight of 0 for the rows
// below it, which therefore do not change. The copy gives those numbers
// without the reduction. Returns false, having changed nothing, for a
// weight the reduction treats otherwise (not above its threshold: kept
// as 0, or negative), which the caller adds by addrow.
template <int N>
bool copyrow(double* LD, const double* A, int j, double scale, int dn) {
  const int d = sized::dim<N>(dn);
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

// The number of steps of the horizon, periods x steps per period (the
// largest long long when the product would pass it); a horizon with a part
// of 0 or less runs none.
long long horizonsteps(const StrategyProblem& P) {
  const long long steps = P.steps;
  if (P.periods < 1 || steps < 1) return 0;
  return P.periods > std::numeric_limits<long long>::max() / steps
             ? std::numeric_limits<long long>::max()
             : P.periods * steps;
}

// The working sizes of a run: ncom components, d state positions, s
// entries of a data record of which 1..nout are outputs.
struct Sizes {
  int ncom, d, s, nout;
  std::size_t linat(int c, int k) const {  // lin(c, k), 1-based, ncom rows
    return static_cast<std::size_t>(c - 1) +
           static_cast<std::size_t>(k - 1) * static_cast<std::size_t>(ncom);
  }
};

// Per component and output position (ncom x nout, column-major): the
// variance term of the divergence, the same at every step.
std::vector<double> varianceterms(const StrategyProblem& P, const Sizes& z) {
  std::vector<double> terms(static_cast<std::size_t>(z.ncom) *
                                static_cast<std::size_t>(z.nout > 0 ? z.nout : 1),
                            0.0);
  for (int c = 1; c <= z.ncom; ++c)
    for (int i = 1; i <= z.nout; ++i)
      if (P.flags[static_cast<std::size_t>(i - 1)])
        terms[z.linat(c, i)] =
            divergeconstant(P.mix->factor(c, i), *P.ideal[static_cast<std::size_t>(i - 1)]);
  return terms;
}

// The last component that starts a period from the mixed kernel (0: none):
// it takes the mixed kernel's storage instead of a copy, since that kernel
// is mixed anew from zero before it is read again.
int lastweighted(const StrategyProblem& P) {
  int last = 0;
  for (int c = 1; c <= P.ncom; ++c)
    if (P.basic || P.ufc[static_cast<std::size_t>(c - 1)] != 0.0) last = c;
  return last;
}

// Per component, the rows j = 1..d-s of the ideal's kernel that a period
// start adds (those whose weight A(j,j) u is not zero), found once: the
// kernel and the weight are the same at every period.
std::vector<std::vector<int>> startrows(const StrategyProblem& P, const Sizes& z) {
  std::vector<std::vector<int>> rows(static_cast<std::size_t>(z.ncom));
  for (int c = 1; c <= z.ncom; ++c) {
    const std::vector<double>& A = P.comkern[static_cast<std::size_t>(c - 1)];
    const double u = P.ufc[static_cast<std::size_t>(c - 1)];
    if (A.empty()) continue;  // a component the design leaves out
    for (int j = 1; j <= z.d - z.s; ++j)
      if (A[at(j, j, z.d)] * u != 0.0) rows[static_cast<std::size_t>(c - 1)].push_back(j);
  }
  return rows;
}

// Per component and output position (ncom x nout, column-major), and per
// input position: the factors the loop applies and the parts of their
// operations that do not depend on the kernel, formed and checked once.
struct StepTerms {
  std::vector<const double*> theta;  // S's coefficients, ncom x nout
  std::vector<double> r;             // S's variances
  std::vector<DyadTerms> diverge;    // empty where the position takes no divergence
  std::vector<DyadTerms> inputs;     // per input position nout+1..s
};

// A component's kernel is worked on from the first step when it has a
// weight (or in the basic variant), and within a period (from the
// second step of one) in every case.
StepTerms stepterms(const StrategyProblem& P, const Sizes& z, long long T) {
  StepTerms st;
  const std::size_t n = static_cast<std::size_t>(z.ncom) * static_cast<std::size_t>(z.nout);
  st.theta.assign(n, nullptr);
  st.r.assign(n, 0.0);
  st.diverge.resize(n);
  bool inputsdone = false;
  for (int c = 1; c <= z.ncom; ++c) {
    const bool used = T > 0 && (P.basic || P.ufc[static_cast<std::size_t>(c - 1)] != 0.0 ||
                                (P.steps > 1 && T > 1));
    if (!used) continue;
    for (int i = 1; i <= z.nout; ++i) {
      const DesignFactor& S = P.mix->factor(c, i);
      checkfactor("ricmean", S, z.d);
      const std::size_t q = z.linat(c, i);
      st.theta[q] = S.theta.data();
      st.r[q] = S.r;
      if (P.flags[static_cast<std::size_t>(i - 1)])
        st.diverge[q] = divergedyad(S, *P.ideal[static_cast<std::size_t>(i - 1)], i, z.d);
    }
    if (!inputsdone)
      for (int i = z.nout + 1; i <= z.s; ++i)
        st.inputs.push_back(inputdyad(*P.ideal[static_cast<std::size_t>(i - 1)], i, z.d));
    inputsdone = true;
  }
  return st;
}

// Component c starts a period from the mixed kernel, already in W (and
// the mixed linear terms p0): its constant offset, and the rows of the
// ideal's kernel for it (those startrows lists) added with the user's
// weight u.
template <int N>
void startperiod(const StrategyProblem& P, const Sizes& z, double* W, double* lin, double* cst,
                 const double* p0, int c, double u, long long t, const std::vector<int>& rows,
                 double* v) {
  const int d = sized::dim<N>(z.d);
  for (int k = 1; k < d; ++k) lin[z.linat(c, k)] = p0[static_cast<std::size_t>(k - 1)];
  double offset = P.comconst[static_cast<std::size_t>(c - 1)] - P.nid;
  if (P.basic) offset += t == 1 ? P.kernconst : 0.0;
  cst[static_cast<std::size_t>(c - 1)] = offset;
  const double* A = P.comkern[static_cast<std::size_t>(c - 1)].data();
  for (int j : rows) addrow<N>(W, A, j, u, d, v);
}

// The expectation over every output position of component c, and the
// divergence from the ideal where the position takes one; then the ideal
// of every input position, and the minimum over the input entry:
// completing the square of D_i (Psi_i + ...)^2 + x Psi_i.
template <int N>
void passpositions(const Sizes& z, const StepTerms& st, double* W, double* lin, double* cst, int c,
                   const std::vector<double>& varterm, double* b, double* v) {
  const int d = sized::dim<N>(z.d);
  double* lrow = lin + (c - 1);
  double* cc = cst + (c - 1);
  const std::ptrdiff_t ldlin = z.ncom;
  for (int i = 1; i <= z.nout; ++i) {
    const std::size_t q = z.linat(c, i);
    const DyadTerms* div = st.diverge[q].b.empty() ? nullptr : &st.diverge[q];
    sized::meandiverge<N>(W, lrow, cc, i, st.theta[q], st.r[q], div, varterm[q], d, ldlin, b, v);
  }
  for (int i = z.nout + 1; i <= z.s; ++i) {
    sized::input<N>(W, lrow, cc, i, st.inputs[static_cast<std::size_t>(i - z.nout - 1)], d, ldlin,
                    b);
    const double x = lrow[(i - 1) * ldlin];
    *cc -= x * x / W[at(i, i, d)] * 0.25;
    for (int k = i + 1; k < d; ++k) lrow[(k - 1) * ldlin] -= W[at(i, k, d)] * x;
  }
}

// The weights of the mixing at a period end: exp(-(cst - min cst)/2)
// times the input gain (sqrt of the product of the input D's) and the
// user's weight; when no component keeps a weight, the kernel part alone
// (a fallback, counted and reported). Normalised to sum 1.
//
// exp(-(cst - cmin)/2) is 1 exactly where cst equals the minimum (exp of
// -0), and a single weight divided by itself is 1 exactly when it is
// finite and not zero: both are taken as such, which keeps the exponential
// and the division out of the chain from one step's kernel to the next in
// the common cases (one component, the best of several), the numbers the
// same to the last bit.
inline double lossweight(double cst, double cmin) {
  const double diff = cst - cmin;
  return diff == 0.0 ? 1.0 : std::exp(-0.5 * diff);
}

void periodweights(const StrategyProblem& P, const Sizes& z,
                   const std::vector<std::vector<double>>& LDc, const std::vector<double>& cst,
                   std::vector<double>& pc, std::vector<double>& g, long long& fallbacks) {
  const std::size_t nc = static_cast<std::size_t>(z.ncom);
  double cmin = cst[0];
  for (std::size_t c = 1; c < nc; ++c)
    if (cst[c] < cmin) cmin = cst[c];
  bool any = false;
  for (std::size_t c = 0; c < nc; ++c) {
    const std::vector<double>& L = LDc[c];
    double gc = 1.0;
    if (!P.basic)
      for (int i = z.nout + 1; i <= z.s; ++i) gc *= L[at(i, i, z.d)];
    g[c] = P.basic ? 1.0 : std::sqrt(gc);
    double w = lossweight(cst[c], cmin) * g[c];
    pc[c] = w * P.ufc[c];
    if (pc[c] != 0.0) any = true;
  }
  if (!any) {
    for (std::size_t c = 0; c < nc; ++c) pc[c] = lossweight(cst[c], cmin) * g[c];
    ++fallbacks;
    if (P.onfallback) P.onfallback();
  }
  if (nc == 1 && std::isfinite(pc[0]) && pc[0] != 0.0) {
    pc[0] = 1.0;
    return;
  }
  double sum = 0.0;
  for (double p : pc) sum += p;
  for (double& p : pc) p /= sum;
}

// The mixed kernel K (zero on entry) and its linear terms p0: the rows of
// the delayed positions of every component kernel with its weight pc(c).
// K is zero until the first row goes in: rows of the first component that
// adds any go in by copying (copyrow), the others by reduction.
template <int N>
void mixrows(const Sizes& z, const std::vector<std::vector<double>>& LDc,
             const std::vector<double>& lin, const std::vector<double>& pc, double* K, double* p0,
             double* v) {
  const int d = sized::dim<N>(z.d);
  bool fresh = true;
  for (int c = 1; c <= z.ncom; ++c) {
    const double* L = LDc[static_cast<std::size_t>(c - 1)].data();
    const double w = pc[static_cast<std::size_t>(c - 1)];
    bool added = false;
    for (int i = z.s + 1; i <= d; ++i) {
      if (L[at(i, i, d)] * w == 0.0) continue;  // adds nothing
      if (fresh && copyrow<N>(K, L, i, w, d)) {
        added = true;
        continue;
      }
      addrow<N>(K, L, i, w, d, v);
      // A weight of zero (or one the reduction takes as zero) leaves K as
      // it was; another one has changed it.
      if (!(std::fabs(L[at(i, i, d)] * w) < 2.2e-16)) added = true;
    }
    if (added) fresh = false;
    for (int k = 1; k < d; ++k) p0[static_cast<std::size_t>(k - 1)] += lin[z.linat(c, k)] * w;
  }
}

// The linear terms into the constant column of the kernels: y solves
// U'D y = lin/2 on the positions from the first input (basic: from the
// first delayed position) on. An input's own linear term already holds
// what the earlier inputs contribute (completing their squares moved it
// there), so its y is lin/(2 D) alone: the constant of the minimiser.
// Summing the earlier input rows in again would count them twice.
void constantcolumns(const StrategyProblem& P, StrategyResult& R) {
  const int d = P.d, s = P.s, ncom = P.ncom;
  const int no = P.basic ? P.s : P.no;
  const std::size_t nc = static_cast<std::size_t>(ncom);
  auto linat = [nc](int c, int k) {
    return static_cast<std::size_t>(c - 1) + static_cast<std::size_t>(k - 1) * nc;
  };
  const int from = P.basic ? s + 1 : no + 1;
  std::vector<double> y(static_cast<std::size_t>(d - 1), 0.0);
  for (int c = 1; c <= ncom; ++c) {
    if (!P.basic && P.ufc[static_cast<std::size_t>(c - 1)] == 0.0) continue;
    std::vector<double>& L = R.comkern[static_cast<std::size_t>(c - 1)];
    for (double& e : y) e = 0.0;
    for (int i = from; i <= d - 1; ++i) {
      double rhs = R.lin[linat(c, i)];
      if (i > s)
        for (int k = from; k < i; ++k)
          rhs -= 2.0 * L[at(k, k, d)] * y[static_cast<std::size_t>(k - 1)] * L[at(k, i, d)];
      const double Di = L[at(i, i, d)];
      y[static_cast<std::size_t>(i - 1)] = Di > 1e-15 ? rhs * 0.5 / Di : 0.0;
    }
    for (int k = 1; k < d; ++k) L[at(k, d, d)] = y[static_cast<std::size_t>(k - 1)];
    L[at(d, d, d)] = 0.0;
  }
}

// The designed input factors of the wanted components: Psi_i = -sum_{k>i}
// U(i,k) Psi_k plus noise of variance 1/D_i.
void designinputs(const StrategyProblem& P, StrategyResult& R) {
  const int d = P.d;
  for (int c = 1; c <= P.ncom; ++c) {
    if (P.ufc[static_cast<std::size_t>(c - 1)] == 0.0) continue;
    const std::vector<double>& L = R.comkern[static_cast<std::size_t>(c - 1)];
    for (int i = P.no + 1; i <= P.s; ++i) {
      DesignedFactor F;
      F.c = c;
      F.i = i;
      F.eth.resize(static_cast<std::size_t>(d - i));
      for (int k = 1; k <= d - i; ++k) F.eth[static_cast<std::size_t>(k - 1)] = -L[at(i, i + k, d)];
      F.cove = 1.0 / L[at(i, i, d)];
      R.designed.push_back(std::move(F));
    }
  }
}

// The arrays of a run, made before the loop so that the loop allocates
// nothing.
struct LoopState {
  std::vector<double> p0;  // the mixed kernel's linear terms
  std::vector<double> W, tmp, b, v, pc, g;
};

// The horizon loop, for a state of d = N positions (N > 0) or of z.d.
template <int N>
void runsteps(const StrategyProblem& P, const Sizes& z, const StepTerms& st,
              const std::vector<double>& varterm, const std::vector<std::vector<int>>& rows,
              int lastuser, long long T, StrategyResult& R, LoopState& S) {
  const int d = sized::dim<N>(z.d), s = z.s, ncom = z.ncom;
  const long long steps = P.steps;
  std::vector<std::vector<double>>& LDc = R.comkern;
  double* lin = R.lin.data();
  double* cst = R.comconst.data();
  std::vector<double>& K = R.kern;
  std::vector<double>& W = S.W;
  double* b = S.b.data();
  double* v = S.v.data();
  InterruptPoll poll(1);
  long long r = 0;  // the step within its period, (t - 1) mod steps
  for (long long t = 1; t <= T; ++t) {
    poll();
    if (r == 0) {
      // A period starts from the mixed kernel moved one step back. Without
      // delayed positions (s + 1 = d) the state carries nothing from one
      // step to the next: the shift leaves an empty kernel and no linear
      // terms, so nothing of the previous step's input remains.
      sized::delay<N>(K.data(), S.p0.data(), S.tmp.data(), s, d, 1);
      K.swap(S.tmp);
    }
    for (int c = 1; c <= ncom; ++c) {
      std::vector<double>& L = LDc[static_cast<std::size_t>(c - 1)];
      const double u = P.ufc[static_cast<std::size_t>(c - 1)];
      if (r == 0) {
        if (!P.basic && u == 0.0) {
          // A component the user does not want: infinite loss, no change.
          cst[c - 1] = 1e30;
          continue;
        }
        if (c == lastuser)
          W.swap(K);
        else
          W = K;
        startperiod<N>(P, z, W.data(), lin, cst, S.p0.data(), c, u, t,
                       rows[static_cast<std::size_t>(c - 1)], v);
      } else {
        // Within a period the component's own kernel moves one step back
        // (to an empty one when s + 1 = d, as above).
        sized::delay<N>(L.data(), lin + (c - 1), W.data(), s, d, static_cast<std::ptrdiff_t>(ncom));
        W[at(d, d, d)] = L[at(d, d, d)];
      }
      passpositions<N>(z, st, W.data(), lin, cst, c, varterm, b, v);
      L.swap(W);
    }
    if (++r == steps) {
      // A period ends: the component kernels are mixed.
      r = 0;
      for (double& k : K) k = 0.0;
      for (double& p : S.p0) p = 0.0;
      periodweights(P, z, LDc, R.comconst, S.pc, S.g, R.fallbacks);
      mixrows<N>(z, LDc, R.lin, S.pc, K.data(), S.p0.data(), v);
    }
  }
}

}  // namespace

StrategyResult designstrategy(const StrategyProblem& P) {
  checkproblem(P);
  const Sizes z{P.ncom, P.d, P.s, P.basic ? P.s : P.no};
  const int d = z.d;
  const std::size_t dd = static_cast<std::size_t>(d) * static_cast<std::size_t>(d);
  const std::size_t nl = static_cast<std::size_t>(d - 1);
  const std::size_t nc = static_cast<std::size_t>(z.ncom);

  // The kernels, linear terms and constants are the result's own arrays;
  // everything the loop needs is made here, so the loop allocates nothing.
  StrategyResult R;
  R.comkern.assign(nc, std::vector<double>(dd, 0.0));
  R.lin.assign(nc * nl, 0.0);
  R.comconst.assign(nc, 0.0);
  R.kern = P.kern;  // the mixed kernel
  LoopState S;
  S.p0.assign(nl, 0.0);
  S.W.assign(dd, 0.0);
  S.tmp.assign(dd, 0.0);
  S.b.assign(static_cast<std::size_t>(d), 0.0);
  S.v.assign(static_cast<std::size_t>(d), 0.0);
  S.pc.assign(nc, 0.0);
  S.g.assign(nc, 1.0);
  const long long T = horizonsteps(P);
  const std::vector<double> varterm = varianceterms(P, z);
  const int lastuser = lastweighted(P);
  const std::vector<std::vector<int>> rows = startrows(P, z);
  const StepTerms st = stepterms(P, z, T);
  // The kernels of the usual small designs have their size fixed at
  // compile time.
  switch (d) {
    case 3: runsteps<3>(P, z, st, varterm, rows, lastuser, T, R, S); break;
    case 4: runsteps<4>(P, z, st, varterm, rows, lastuser, T, R, S); break;
    case 5: runsteps<5>(P, z, st, varterm, rows, lastuser, T, R, S); break;
    case 6: runsteps<6>(P, z, st, varterm, rows, lastuser, T, R, S); break;
    case 7: runsteps<7>(P, z, st, varterm, rows, lastuser, T, R, S); break;
    case 8: runsteps<8>(P, z, st, varterm, rows, lastuser, T, R, S); break;
    case 9: runsteps<9>(P, z, st, varterm, rows, lastuser, T, R, S); break;
    default: runsteps<0>(P, z, st, varterm, rows, lastuser, T, R, S); break;
  }
  constantcolumns(P, R);
  if (!P.basic) designinputs(P, R);
  R.kernconst = P.kernconst;
  return R;
}

}  // namespace dyad
