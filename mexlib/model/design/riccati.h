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

#include <cstddef>
#include <vector>

namespace dyad {

// A point-form factor laid over the state: theta[k-1] is the coefficient
// of state entry k (zero where the factor has no regressor), r its noise
// variance (the first element of its cove).
struct DesignFactor {
  std::vector<double> theta;  // d entries
  double r = 0.0;
};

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

}  // namespace dyad

#endif
