// Loss kernels of the advisory design and the four operations of the
// Riccati recursion that move a kernel through one factor or one time step.
//
// State vector. The kernel is a function of a state Psi of d entries,
// positions 1..d (1-based throughout this header, as the records count
// them). Position d is the constant entry, always 1; positions 1..s hold
// the current data record, further positions older values. A factor at
// position i models entry i and regresses on entries at positions > i.
//
// Kernel of component c (1-based), three arrays, all column-major:
//   LD   d x d UD array: D_j = LD(j, j) on the diagonal, the unit
//        upper-triangular U above it (U(j, k) = LD(j, k), k > j); the strict
//        lower triangle is never read.
//   lin  ldlin x (d-1) linear terms, lin(c, k) at (c-1) + (k-1)*ldlin,
//        multiplying Psi_k (the constant's coefficient lives in cst).
//   cst  one constant per component, cst(c) at c-1.
// Its value is
//   omega_c(Psi) = sum_j D_j (Psi_j + sum_{k>j} U(j,k) Psi_k)^2
//                + sum_{k<d} lin(c,k) Psi_k + cst(c),
// twice the expected loss of the component. Every change to LD is a sum of
// dyads made by dyadic reduction (udupdtset).
//
// The operations validate their indices (c, i, the factors' sizes) and end
// with dyad::Error when a caller passes one outside its limits; they check
// nothing else: a zero variance gives infinite weights, a non-positive
// argument of a logarithm an infinite or undefined constant, and the
// values are returned as computed.
#ifndef DYAD_MODEL_DESIGN_RICCATI_H
#define DYAD_MODEL_DESIGN_RICCATI_H

#include <cmath>
#include <cstddef>
#include <vector>

#include "ld/dydr.h"

namespace dyad {

// A point-form factor laid over the state: theta[k-1] is the coefficient
// of state entry k (zero where the factor has no regressor), r its noise
// variance (the first element of its cove).
struct DesignFactor {
  std::vector<double> theta;  // d entries
  double r = 0.0;
};

// Fails (dyad::Error, the message starting with op) unless F is laid
// over d positions.
void checkfactor(const char* op, const DesignFactor& F, int d);

// Lays the n coefficients Eth over d positions by pEth (each truncated
// toward zero; a later entry for the same position replaces an earlier
// one). Returns -1, or the 0-based index of the first pEth entry that is
// not a position 1..d (out is then left incomplete).
long scatterfactor(const double* Eth, const double* pEth, std::size_t n, double cove, int d,
                   DesignFactor& out);

// The system factors of a mixture by component and position: coms holds,
// for c = 1..ncom and i = 1..npos, the 0-based index into facs of the
// factor of component c at position i (column-major, ncom rows).
struct DesignMixture {
  std::vector<DesignFactor> facs;
  std::vector<int> coms;
  int ncom = 0;
  int npos = 0;
  // The factor of component c at position i (1-based); fails outside.
  const DesignFactor& factor(int c, int i) const;
};

// Scratch of the kernel operations (grown to d entries on use), so that a
// loop of many operations allocates once.
struct KernelWork {
  std::vector<double> b;
  std::vector<double> v;
};

// Expectation of the kernel of component c over entry i, distributed as
// y = theta_S' Psi + e, var e = r_S (S the system factor of component c at
// position i). Row i of LD is cleared, the dyad of its remaining terms
// with S's coefficients is added with weight D_i, lin(c, 1..i) become zero
// and the linear and constant parts of the expectation go to lin(c, .)
// and cst(c). It is the exact expectation when the kernel does not depend
// on entries 1..i-1 (rows 1..i-1 of LD and lin(c, 1..i-1) zero), which the
// recursion keeps by treating the positions in ascending order.
void ricmean(double* LD, double* lin, double* cst, int c, int i, const DesignFactor& S, int d,
             int ldlin, KernelWork& work);

// Adds to the kernel of component c twice the Kullback-Leibler divergence,
// plus 1, of the system factor S of position i from the ideal factor I of
// that position: ((theta_S - theta_I)' Psi)^2 / r_I + ln(r_I / r_S) +
// r_S / r_I, the quadratic part by one dyad of weight 1/r_I.
void ricdiverge(double* LD, double* lin, double* cst, int c, int i, const DesignFactor& S,
                const DesignFactor& I, int d, int ldlin, KernelWork& work);
// The same with its variance term ln(r_I / r_S) + r_S / r_I given (as
// divergeconstant computes it), for a loop that applies one pair of
// factors many times.
void ricdiverge(double* LD, double* lin, double* cst, int c, int i, const DesignFactor& S,
                const DesignFactor& I, int d, int ldlin, KernelWork& work, double varterm);
double divergeconstant(const DesignFactor& S, const DesignFactor& I);

// ricmean and then ricdiverge of one position i (the same results to the
// last bit), their two dyads added in one pass over the rows of LD so
// that the two reductions overlap; for the recursion's output positions.
void ricmeandiverge(double* LD, double* lin, double* cst, int c, int i, const DesignFactor& S,
                    const DesignFactor& I, int d, int ldlin, KernelWork& work, double varterm);

// Adds the ideal factor I of the input position i: (Psi_i - theta_I' Psi)^2
// / r_I by one dyad of weight 1/r_I, then ln(D_i r_I) with D_i = LD(i, i)
// after the dyad. Row i stays in the kernel: the caller completes the
// square in lin(c, i) and drops the row.
void ricinput(double* LD, double* lin, double* cst, int c, int i, const DesignFactor& I, int d,
              int ldlin, KernelWork& work);

// Moves a kernel one step back in time over a state whose data record has
// s entries (0 <= s <= d-1, m = d - s): dst := 0; the block of positions
// s+1..d-1 of src goes to 1..m-1 with its entries in the constant column
// d; linear element k := element s+k for k = 1..m-1, elements m..d-1 := 0.
// The linear row holds d-1 elements stride apart from linrow. src and dst
// are distinct d x d arrays; dst(d, d) comes out zero.
void ricdelay(const double* src, double* linrow, double* dst, int s, int d, std::ptrdiff_t stride);


// ---------------------------------------------------------------------
// Sized forms for the recursion's loop. A loop of many steps applies the
// same pairs of factors at every step, so the parts of the operations
// that do not depend on the kernel are formed once (DyadTerms), and the
// operations below take them with the state size as a template argument:
// N > 0 is a size fixed at compile time (d must equal N; the loops are
// unrolled and the index arithmetic folded), N = 0 the size d at run time.
// A caller picks N once per call. They make exactly the operations of the
// plain forms above (the same values to the last bit; tests/unit/
// test_design.cpp holds them to that) and check nothing: the caller has
// validated c, i and the factors' sizes. The scratch vectors b and v hold
// d entries each.

// The dyad of ricdiverge (S and I at position i) or of ricinput (I at
// input position i), its weight 1/r_I, and what it adds to the linear
// terms (lin(c, k) += lin[k-1], k = 1..d-1) and to the constant.
struct DyadTerms {
  std::vector<double> b;    // d entries, the constant's entry 0
  std::vector<double> lin;  // d-1 entries
  double weight = 0.0;
  double cst = 0.0;
};
DyadTerms divergedyad(const DesignFactor& S, const DesignFactor& I, int i, int d);
DyadTerms inputdyad(const DesignFactor& I, int i, int d);

namespace sized {

template <int N>
constexpr int dim(int d) {
  return N > 0 ? N : d;
}

// The rows first..d-1 of a dyad's pass, the row step of each of the
// vectors in turn (see dyads). With N > 0 every row is its own code,
// its row of L of fixed length, by recursion over the row index I.
template <int N, int I, int count>
inline void dyadrows(double* LD, double* const* xs, double* ws, int* lows, int first) {
  if constexpr (I < N) {
    if (I >= first) {
      double* dl = LD + I + I * N;
      for (int q = 0; q < count; ++q) {
        double* x = xs[q];
        const double c = x[I];
        if (c == 0.0) continue;
        const RowStep s = rowstep(c, *dl, ws[q]);
        *dl = s.dnew;
        const double gain = s.gain;
        double* l = LD + I;
        for (int p = I + 1; p < N; ++p) {
          x[p] -= c * l[p * N];
          l[p * N] += gain * x[p];
        }
        lows[q] += s.low;
      }
    }
    dyadrows<N, I + 1, count>(LD, xs, ws, lows, first);
  }
}

// The dyads of the `count` vectors xs (weights ws) in turn, row by row
// from row first (0-based; the vectors' entries before it are zero, rows
// the reduction skips): at every row the step of the first, then of the
// second, ... A row is final for a dyad once its step is done (the later
// rows never write it), so each dyad meets every row as it would after
// the whole of those before it: the same operations on the same values
// as udupdtone of each in turn, their chains of divisions side by side.
// The vectors are destroyed.
template <int N, int count>
inline void dyads(double* LD, double* const* xs, const double* weights, int first, int dn) {
  double ws[count];
  int lows[count];
  for (int q = 0; q < count; ++q) {
    ws[q] = weights[q];
    lows[q] = 0;
  }
  if constexpr (N > 0) {
    dyadrows<N, 0, count>(LD, xs, ws, lows, first);
  } else {
    const int d = dn;
    for (int i = first; i < d; ++i) {
      double* dl = LD + i + static_cast<std::ptrdiff_t>(i) * d;
      for (int q = 0; q < count; ++q) {
        double* x = xs[q];
        const double c = x[i];
        if (c == 0.0) continue;
        const RowStep s = rowstep(c, *dl, ws[q]);
        *dl = s.dnew;
        rowapply(x, LD + i, c, s.gain, i + 1, d, 1, d);
        lows[q] += s.low;
      }
    }
  }
  for (int q = 0; q < count; ++q)
    if (lows[q]) warnindefinite(lows[q]);
}

template <int N>
inline void dyad(double* LD, double* x, double w, int first, int dn) {
  double* xs[1] = {x};
  dyads<N, 1>(LD, xs, &w, first, dn);
}

template <int N>
inline void twodyads(double* LD, double* x, double wx, double* y, double wy, int first, int dn) {
  double* xs[2] = {x, y};
  const double ws[2] = {wx, wy};
  dyads<N, 2>(LD, xs, ws, first, dn);
}

// The terms of ricmean of position i before its dyad (formed in b), with
// those of the divergence (div, when not null) added: the kernel's row i
// cleared, the linear terms and the constant. Returns the dyad's weight.
template <int N>
inline double meanlead(double* LD, double* lrow, double* cst, int i, const double* th, double r,
                       const DyadTerms* div, int dn, std::ptrdiff_t ldlin, double* b) {
  const int d = dim<N>(dn);
  double* row = LD + (i - 1);
  const double Dy = row[static_cast<std::ptrdiff_t>(i - 1) * d];
  for (int k = 1; k <= d; ++k) {
    double& e = row[static_cast<std::ptrdiff_t>(k - 1) * d];
    if (k > i) b[k - 1] = e + th[k - 1];
    e = 0.0;
  }
  const double bd = b[d - 1];
  b[d - 1] = 0.0;
  const double p = lrow[static_cast<std::ptrdiff_t>(i - 1) * ldlin];
  if (div) {
    const double* dl = div->lin.data();
    for (int k = 1; k < d; ++k) {
      double& l = lrow[static_cast<std::ptrdiff_t>(k - 1) * ldlin];
      if (k > i) {
        l = 2.0 * bd * b[k - 1] * Dy + th[k - 1] * p + l;
        l += dl[k - 1];
      } else {
        l = 0.0;
      }
    }
  } else {
    for (int k = 1; k < d; ++k) {
      double& l = lrow[static_cast<std::ptrdiff_t>(k - 1) * ldlin];
      l = k > i ? 2.0 * bd * b[k - 1] * Dy + th[k - 1] * p + l : 0.0;
    }
  }
  *cst += bd * bd * Dy + r * Dy + p * th[d - 1];
  if (div) *cst += div->cst;
  return Dy;
}

// The terms of ricinput of position i before its dyad (formed in b).
template <int N>
inline void inputlead(double* lrow, double* cst, int i, const DyadTerms& in, int dn,
                      std::ptrdiff_t ldlin, double* b) {
  const int d = dim<N>(dn);
  *cst += in.cst;
  const double* il = in.lin.data();
  for (int k = i; k < d; ++k) lrow[static_cast<std::ptrdiff_t>(k - 1) * ldlin] += il[k - 1];
  const double* ib = in.b.data();
  for (int k = i - 1; k < d; ++k) b[k] = ib[k];
}

// ricmean of position i (div null) or ricmeandiverge (div the terms of
// divergedyad for the same S, I and i; varterm as there). th and r are
// S's coefficients and variance; lrow points at lin(c, 1), its elements
// ldlin apart; cst at cst(c).
template <int N>
inline void meandiverge(double* LD, double* lrow, double* cst, int i, const double* th, double r,
                        const DyadTerms* div, double varterm, int dn, std::ptrdiff_t ldlin,
                        double* b, double* v) {
  const int d = dim<N>(dn);
  const double Dy = meanlead<N>(LD, lrow, cst, i, th, r, div, d, ldlin, b);
  if (div) {
    const double* db = div->b.data();
    for (int k = i; k < d; ++k) v[k] = db[k];
    twodyads<N>(LD, b, Dy, v, div->weight, i, d);
    *cst += varterm;
  } else {
    dyad<N>(LD, b, Dy, i, d);
  }
}

// ricinput of position i, in the terms of inputdyad for the same I and i.
template <int N>
inline void input(double* LD, double* lrow, double* cst, int i, const DyadTerms& in, int dn,
                  std::ptrdiff_t ldlin, double* b) {
  const int d = dim<N>(dn);
  inputlead<N>(lrow, cst, i, in, d, ldlin, b);
  dyad<N>(LD, b, in.weight, i - 1, d);
  *cst += std::log(LD[static_cast<std::ptrdiff_t>(i - 1) * (d + 1)] / in.weight);
}

// ricdelay, every element of dst written once (with N > 0, every column
// in loops of fixed length).
template <int N>
inline void delay(const double* src, double* linrow, double* dst, int s, int dn,
                  std::ptrdiff_t stride) {
  const int d = dim<N>(dn);
  const int m = d - s;
  for (int k = 1; k < d; ++k) {
    double* col = dst + static_cast<std::ptrdiff_t>(k - 1) * d;
    if (k < m) {
      const double* from = src + s + static_cast<std::ptrdiff_t>(s + k - 1) * d;
      for (int j = 0; j < d; ++j) col[j] = j < m - 1 ? from[j] : 0.0;
    } else {
      for (int j = 0; j < d; ++j) col[j] = 0.0;
    }
  }
  {
    double* col = dst + static_cast<std::ptrdiff_t>(d - 1) * d;
    const double* from = src + s + static_cast<std::ptrdiff_t>(d - 1) * d;
    for (int j = 0; j < d; ++j) col[j] = j < m - 1 ? from[j] : 0.0;
  }
  for (int k = 1; k < m; ++k) linrow[(k - 1) * stride] = linrow[(s + k - 1) * stride];
  for (int k = m; k < d; ++k) linrow[(k - 1) * stride] = 0.0;
}

}  // namespace sized

}  // namespace dyad

#endif
