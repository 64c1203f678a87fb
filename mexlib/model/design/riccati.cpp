#include "model/design/riccati.h"

#include <cmath>

#include "core/error.h"
#include "ld/dydr.h"
#include "ld/rowstep.h"

namespace dyad {

void checkfactor(const char* op, const DesignFactor& F, int d) {
  if (F.theta.size() != static_cast<std::size_t>(d))
    failf("%s: a factor laid over %zu positions, the kernel has %d", op, F.theta.size(), d);
}

namespace {

// Element (j, k) of a d x d column-major array, 1-based.
inline std::size_t at(int j, int k, int d) {
  return static_cast<std::size_t>(j - 1) + static_cast<std::size_t>(k - 1) * static_cast<std::size_t>(d);
}

// lin(c, k), 1-based, in a matrix of ldlin rows.
inline std::size_t linat(int c, int k, int ldlin) {
  return static_cast<std::size_t>(c - 1) +
         static_cast<std::size_t>(k - 1) * static_cast<std::size_t>(ldlin);
}

void checkcall(const char* op, int c, int i, int d, int ldlin) {
  if (d < 2) failf("%s: a kernel needs at least 2 state positions (d = %d)", op, d);
  if (ldlin < 1 || c < 1 || c > ldlin)
    failf("%s: component %d outside 1..%d", op, c, ldlin);
  if (i < 1 || i >= d) failf("%s: position %d outside 1..%d", op, i, d - 1);
}


// The dyad vector b (1-based b[k-1]) and its scratch partner, d long.
void prepare(KernelWork& w, int d) {
  // The buffers only grow and keep values from earlier calls, so an operation must write each
  // element it later reads.
  std::size_t n = static_cast<std::size_t>(d);
  if (w.b.size() < n) w.b.resize(n);
  if (w.v.size() < n) w.v.resize(n);
}

// Adds weight * b b' to the UD kernel; b is destroyed.
void adddyad(double* LD, double* b, double weight, int d) {
  udupdtone(LD, b, weight, d);
}

}  // namespace

long scatterfactor(const double* Eth, const double* pEth, std::size_t n, double cove, int d,
                   DesignFactor& out) {
  out.theta.assign(d > 0 ? static_cast<std::size_t>(d) : 0, 0.0);
  out.r = cove;
  for (std::size_t k = 0; k < n; ++k) {
    double p = pEth[k];
    // Truncated toward zero, the position must be 1..d; NaN fails both.
    if (!(p >= 1.0 && p < static_cast<double>(d) + 1.0)) return static_cast<long>(k);
    // With d = 3, p = 3.7 passes the test and lands in theta[2]. The test precedes the cast
    // because casting NaN or an out-of-range value is undefined.
    out.theta[static_cast<std::size_t>(p) - 1] = Eth[k];
  }
  return -1;
}

const DesignFactor& DesignMixture::factor(int c, int i) const {
  if (c < 1 || c > ncom || i < 1 || i > npos)
    failf("no system factor for component %d at position %d", c, i);
  int f = coms[static_cast<std::size_t>(c - 1) +
               static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(ncom)];
  if (f < 0 || static_cast<std::size_t>(f) >= facs.size())
    failf("no system factor for component %d at position %d", c, i);
  return facs[static_cast<std::size_t>(f)];
}

namespace {

// The terms of ricmean before its dyad: row i of LD is taken out as the
// dyad is formed in b, lin(c, k) := 2 bd b(k) Dy + theta(k) p + lin(c, k)
// for k > i (p the old lin(c, i)) and 0 for k <= i, and cst(c) gains the
// constant part. Returns the dyad's weight Dy (the old D_i).
double meanterms(double* LD, double* lin, double* cst, int c, int i, const DesignFactor& S, int d,
                 int ldlin, double* b) {
  const double* th = S.theta.data();
  double Dy = LD[at(i, i, d)];
  for (int k = 1; k <= i; ++k) {
    b[k - 1] = 0.0;
    LD[at(i, k, d)] = 0.0;
  }
  for (int k = i + 1; k <= d; ++k) {
    double& e = LD[at(i, k, d)];
    b[k - 1] = e + th[k - 1];
    e = 0.0;
  }
  double bd = b[d - 1];
  b[d - 1] = 0.0;
  double p = lin[linat(c, i, ldlin)];
  for (int k = i + 1; k < d; ++k) {
    double& l = lin[linat(c, k, ldlin)];
    l = 2.0 * bd * b[k - 1] * Dy + th[k - 1] * p + l;
  }
  for (int k = 1; k <= i; ++k) lin[linat(c, k, ldlin)] = 0.0;
  cst[c - 1] += bd * bd * Dy + S.r * Dy + p * th[d - 1];
  return Dy;
}

// The terms of ricdiverge before its dyad (formed in b; they do not read
// LD). Returns the dyad's weight 1/r_I.
double divergeterms(double* lin, double* cst, int c, int i, const DesignFactor& S,
                    const DesignFactor& I, int d, int ldlin, double* b) {
  double w = 1.0 / I.r;
  for (int k = 1; k <= i; ++k) b[k - 1] = 0.0;
  for (int k = i + 1; k <= d; ++k) b[k - 1] = S.theta[k - 1] - I.theta[k - 1];
  double bd = b[d - 1];
  b[d - 1] = 0.0;
  cst[c - 1] += bd * bd * w;
  // Entries 1..i of b are zero: their linear terms gain nothing.
  for (int k = i + 1; k < d; ++k) lin[linat(c, k, ldlin)] += 2.0 * bd * b[k - 1] * w;
  return w;
}

// adddyad(LD, x, wx, d) followed by adddyad(LD, y, wy, d), row by row: at
// every row the first dyad's step and then the second's. A row is final
// for the first dyad once its step is done (the later rows never write
// it), so the second dyad meets every row as it would after the whole
// first one: the same operations on the same values, to the last bit, with
// the two reductions' chains of divisions running side by side.
void addtwodyads(double* LD, double* x, double wx, double* y, double wy, int d) {
  int lowx = 0, lowy = 0;
  for (int i = 0; i < d; ++i) {
    double* dl = LD + i + static_cast<std::ptrdiff_t>(i) * d;
    const double cx = x[i];
    if (cx != 0.0) {
      x[i] = 0.0;
      const RowStep s = rowstep(cx, *dl, wx);
      *dl = s.dnew;
      rowapply(x, LD + i, cx, s.gain, i + 1, d, 1, d);
      lowx += s.low;
    }
    const double cy = y[i];
    if (cy != 0.0) {
      y[i] = 0.0;
      const RowStep s = rowstep(cy, *dl, wy);
      *dl = s.dnew;
      rowapply(y, LD + i, cy, s.gain, i + 1, d, 1, d);
      lowy += s.low;
    }
  }
  if (lowx) warnindefinite(lowx);
  if (lowy) warnindefinite(lowy);
}

}  // namespace

void ricmean(double* LD, double* lin, double* cst, int c, int i, const DesignFactor& S, int d,
             int ldlin, KernelWork& work) {
  checkcall("ricmean", c, i, d, ldlin);
  checkfactor("ricmean", S, d);
  prepare(work, d);
  double* b = work.b.data();
  const double Dy = meanterms(LD, lin, cst, c, i, S, d, ldlin, b);
  adddyad(LD, b, Dy, d);
}

double divergeconstant(const DesignFactor& S, const DesignFactor& I) {
  return std::log(I.r / S.r) + S.r / I.r;
}

void ricdiverge(double* LD, double* lin, double* cst, int c, int i, const DesignFactor& S,
                const DesignFactor& I, int d, int ldlin, KernelWork& work) {
  ricdiverge(LD, lin, cst, c, i, S, I, d, ldlin, work, divergeconstant(S, I));
}

void ricdiverge(double* LD, double* lin, double* cst, int c, int i, const DesignFactor& S,
                const DesignFactor& I, int d, int ldlin, KernelWork& work, double varterm) {
  checkcall("ricdiverge", c, i, d, ldlin);
  checkfactor("ricdiverge", S, d);
  checkfactor("ricdiverge", I, d);
  prepare(work, d);
  double* b = work.b.data();
  const double w = divergeterms(lin, cst, c, i, S, I, d, ldlin, b);
  adddyad(LD, b, w, d);
  cst[c - 1] += varterm;
}

void ricmeandiverge(double* LD, double* lin, double* cst, int c, int i, const DesignFactor& S,
                    const DesignFactor& I, int d, int ldlin, KernelWork& work, double varterm) {
  checkcall("ricmean", c, i, d, ldlin);
  checkfactor("ricmean", S, d);
  checkfactor("ricdiverge", I, d);
  prepare(work, d);
  double* b = work.b.data();
  double* v = work.v.data();
  const double Dy = meanterms(LD, lin, cst, c, i, S, d, ldlin, b);
  const double w = divergeterms(lin, cst, c, i, S, I, d, ldlin, v);
  addtwodyads(LD, b, Dy, v, w, d);
  cst[c - 1] += varterm;
}

void ricinput(double* LD, double* lin, double* cst, int c, int i, const DesignFactor& I, int d,
              int ldlin, KernelWork& work) {
  checkcall("ricinput", c, i, d, ldlin);
  checkfactor("ricinput", I, d);
  prepare(work, d);
  double* b = work.b.data();
  double w = 1.0 / I.r;
  for (int k = 1; k < i; ++k) b[k - 1] = 0.0;
  // The 1 at position i is the first non-zero entry of b, so the dyad raises D_i by w and leaves
  // the rows above i unchanged.
  b[i - 1] = 1.0;
  for (int k = i + 1; k <= d; ++k) b[k - 1] = -I.theta[k - 1];
  double bd = b[d - 1];
  b[d - 1] = 0.0;
  cst[c - 1] += bd * bd * w;
  for (int k = i; k < d; ++k) lin[linat(c, k, ldlin)] += 2.0 * bd * b[k - 1] * w;
  adddyad(LD, b, w, d);
  // D_i is read after the dyad: 3 before it and r_I = 0.5 give w = 2, D_i = 5 and ln(2.5).
  cst[c - 1] += std::log(LD[at(i, i, d)] / w);
}

DyadTerms divergedyad(const DesignFactor& S, const DesignFactor& I, int i, int d) {
  checkcall("ricdiverge", 1, i, d, 1);
  checkfactor("ricdiverge", S, d);
  checkfactor("ricdiverge", I, d);
  DyadTerms T;
  T.b.assign(static_cast<std::size_t>(d), 0.0);
  T.lin.assign(static_cast<std::size_t>(d - 1), 0.0);
  T.weight = 1.0 / I.r;
  double* b = T.b.data();
  for (int k = i + 1; k <= d; ++k) b[k - 1] = S.theta[k - 1] - I.theta[k - 1];
  const double bd = b[d - 1];
  b[d - 1] = 0.0;
  T.cst = bd * bd * T.weight;
  for (int k = i + 1; k < d; ++k)
    T.lin[static_cast<std::size_t>(k - 1)] = 2.0 * bd * b[k - 1] * T.weight;
  return T;
}

DyadTerms inputdyad(const DesignFactor& I, int i, int d) {
  checkcall("ricinput", 1, i, d, 1);
  checkfactor("ricinput", I, d);
  DyadTerms T;
  T.b.assign(static_cast<std::size_t>(d), 0.0);
  T.lin.assign(static_cast<std::size_t>(d - 1), 0.0);
  T.weight = 1.0 / I.r;
  double* b = T.b.data();
  b[i - 1] = 1.0;
  for (int k = i + 1; k <= d; ++k) b[k - 1] = -I.theta[k - 1];
  const double bd = b[d - 1];
  b[d - 1] = 0.0;
  T.cst = bd * bd * T.weight;
  for (int k = i; k < d; ++k) T.lin[static_cast<std::size_t>(k - 1)] = 2.0 * bd * b[k - 1] * T.weight;
  return T;
}

void ricdelay(const double* src, double* linrow, double* dst, int s, int d, std::ptrdiff_t stride) {
  if (d < 1) failf("ricdelay: a kernel needs at least 1 state position (d = %d)", d);
  if (s < 0 || s > d - 1) failf("ricdelay: shift %d outside 0..%d", s, d - 1);
  // For d = 5 and s = 2, m is 3: rows and columns 3..4 of src move to 1..2.
  int m = d - s;
  std::size_t dd = static_cast<std::size_t>(d) * static_cast<std::size_t>(d);
  for (std::size_t q = 0; q < dd; ++q) dst[q] = 0.0;
  for (int k = 1; k < m; ++k)
    for (int j = 1; j < m; ++j) dst[at(j, k, d)] = src[at(s + j, s + k, d)];
  for (int j = 1; j < m; ++j) dst[at(j, d, d)] = src[at(s + j, d, d)];
  // The shift is in place. Its source is never behind its target, so ascending k reads an element
  // before overwriting it.
  for (int k = 1; k < m; ++k) linrow[(k - 1) * stride] = linrow[(s + k - 1) * stride];
  for (int k = m; k < d; ++k) linrow[(k - 1) * stride] = 0.0;
}

}  // namespace dyad
