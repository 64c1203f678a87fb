/*
 * Turns matrix ARX components and rows of single-output factors into simultaneous equations, one
 * per channel with its own independent noise, and back again. In this form the channels take the
 * first columns of Eth and the regressors follow. The way back reads only the upper triangle of
 * the channel block, so a form with entries below the diagonal has to pass through reducenormal
 * before fromnormal. reducenormal can also reorder the channels, and it works on copies, leaving
 * its argument unchanged. The conversions check shapes first, and their later indexing relies on
 * those checks.
 */
#include "canonical.h"

#include <cmath>
#include <utility>

#include "../../core/error.h"
#include "../../ld/ldalgebra.h"
#include "../../ld/ldkernels.h"
#include "component.h"

namespace dyad {

namespace {

const char* const BADCOVE = "noise covariance incompatible with the number of channels";
const char* const BADETH = "incompatible dimensions of Eth and str";
const char* const BADYCHNS = "modelled channels incompatible with the rows of Eth";

// The 2 x (ny + nreg) list of variables: (ychns(k), 0) for every channel,
// then the nreg columns of reg starting at column `from` (0-based).
Matrix variables(const double* ychns, std::size_t ny, const double* reg, std::size_t from,
                 std::size_t nreg) {
  Matrix s(2, ny + nreg);
  for (std::size_t k = 0; k < ny; ++k) {
    s.v[2 * k] = ychns[k];
    s.v[2 * k + 1] = 0.0;
  }
  for (std::size_t j = 0; j < nreg; ++j) {
    s.v[2 * (ny + j)] = reg[2 * (from + j)];
    s.v[2 * (ny + j) + 1] = reg[2 * (from + j) + 1];
  }
  return s;
}

// R := the inverse of the upper triangle of the n x n a.
Matrix upperinverse(const Matrix& a) {
  Matrix r(a.rows, a.rows);
  triuinvraw(a.data(), r.data(), static_cast<int>(a.rows));
  return r;
}

}  // namespace

// Zero or equal indices return quietly, but only after the upper bound test, so an index above n
// fails even when i equals j.
void swapcols(double* a, std::size_t m, std::size_t n, std::size_t i, std::size_t j) {
  if (i > n || j > n) fail("col index exceeds dimension of the matrix");
  if (i < 1 || j < 1 || i == j) return;
  for (std::size_t r = 0; r < m; ++r) std::swap(a[r + (i - 1) * m], a[r + (j - 1) * m]);
}

void diaginv(const double* a, std::size_t m, std::size_t n, double* b) {
  for (std::size_t k = 0; k < m * n; ++k) b[k] = 0.0;
  for (std::size_t i = 0; i < m && i < n; ++i) b[i + i * m] = 1.0 / a[i + i * m];
}

// ------------------------------------------------------------ tonormal

Canonical tonormal(const PointComponent& c) {
  std::size_t ny = c.ychns.cols, nreg = strcols(c.str);
  if (ny == 0) fail("a component models at least one channel");
  if (c.cove.rows != ny || c.cove.cols != ny) fail(BADCOVE);
  // Eth must have ny rows even without regressors; it then has to hold no elements.
  if (c.Eth.rows != ny || (nreg > 0 && c.Eth.cols != nreg) || (nreg == 0 && c.Eth.size() != 0))
    fail(BADETH);
  if (c.ychns.size() < ny) fail(BADYCHNS);
  if (nreg > 0 && c.str.rows != 2) fail(BADETH);

  // Li = inverse of L', L the unit lower triangle packed below cove's
  // diagonal.
  Matrix Lt(ny, ny);
  // The unit diagonal is written here because cove keeps the variances in that place. For two
  // channels with cove(1, 0) = 0.5, Lt is [1 0.5; 0 1] and Li is [1 -0.5; 0 1], so the first
  // equation begins -y1 + 0.5*y2.
  for (std::size_t i = 0; i < ny; ++i) {
    Lt(i, i) = 1.0;
    for (std::size_t k = i + 1; k < ny; ++k) Lt(i, k) = c.cove(k, i);
  }
  Matrix Li = upperinverse(Lt);

  std::size_t ncol = ny + nreg;
  Canonical K;
  K.Eth = Matrix(ny, ncol);
  for (std::size_t i = 0; i < ny; ++i)
    for (std::size_t k = 0; k < ny; ++k) K.Eth(i, k) = -Li(i, k);
  for (std::size_t i = 0; i < ny; ++i)
    for (std::size_t j = 0; j < nreg; ++j) {
      double sum = 0.0;
      // Li is upper triangular, so the terms with k < i would add nothing and the sum starts at i.
      for (std::size_t k = i; k < ny; ++k) sum += Li(i, k) * c.Eth(k, j);
      K.Eth(i, ny + j) = sum;
    }
  K.cove = Matrix(ny, ny);
  for (std::size_t i = 0; i < ny; ++i) K.cove(i, i) = c.cove(i, i);
  K.ychns = c.ychns;
  K.str = variables(c.ychns.data(), ny, c.str.data(), 0, nreg);
  K.dfm = c.dfm;
  K.type = std::trunc(c.type) >= 100 ? 119.0 : 19.0;
  return K;
}

// ------------------------------------------------------------ membernormal

namespace {

const char* const MEMBERFACTOR = "point-form factors (type 2 or 102) expected in shapemembernormal";
const char* const MEMBERSTR = "invalid factor structure in shapemembernormal";
const char* const MEMBERCONST = "constant regressor other than (0, 1) in shapemembernormal";
const char* const MEMBERDELAY = "delays of 1000 or more are not supported in shapemembernormal";

// A factor's structure column, truncated to whole numbers and checked
// against what the variable codes (channel * 1000 + delay) can carry.
struct Column {
  int ch, delay;
};

// The range test is negated so that NaN, for which both comparisons are false, is refused together
// with infinities and values too large for an int. Truncation goes towards zero: 2.9 becomes 2 and
// -0.5 becomes 0.
int whole(double v) {
  double t = std::trunc(v);
  if (!(t > -2147483648.0 && t < 2147483648.0)) fail(MEMBERSTR);
  return static_cast<int>(t);
}

// Delays stay below 1000 so that a code stands for one pair only: channel 1 at delay 1000 would
// give 2000, the same as channel 2 at delay 0.
Column column(const double* s, std::size_t j) {
  Column c;
  c.ch = whole(s[2 * j]);
  c.delay = whole(s[2 * j + 1]);
  if (c.ch < 0 || c.delay < 0) fail(MEMBERSTR);
  if (c.ch == 0 && c.delay != 1) fail(MEMBERCONST);
  if (c.delay >= 1000) fail(MEMBERDELAY);
  return c;
}

// Keeps codes in order of first appearance, which fixes the order of the regressor columns and
// lets several factors share one column.
void addcode(std::vector<long>& list, long code) {
  for (long c : list)
    if (c == code) return;
  list.push_back(code);
}

}  // namespace

void checkmemberfactor(const PointFactor& f) {
  double t = std::trunc(f.type);
  if (t != 2.0 && t != 102.0) fail(MEMBERFACTOR);
  if (!f.str.empty() && f.str.rows != 2) fail(MEMBERSTR);
  std::size_t n = strcols(f.str);
  if (f.Eth.size() != n) fail("Eth incompatible with the structure in shapemembernormal");
  if (f.cove.empty()) fail(MEMBERFACTOR);
  for (std::size_t j = 0; j < n; ++j) column(f.str.data(), j);
}

// First collects the distinct regressors of all factors to fix the columns, then writes each
// coefficient under its matching column. The factors are all checked before that, since the later
// loops index str, Eth and cove without further tests.
Canonical membernormal(const std::vector<PointFactor>& facs, int* chain) {
  std::size_t nf = facs.size();
  if (nf == 0) fail("1st argument does not contain structures");
  for (const PointFactor& f : facs) checkmemberfactor(f);
  std::vector<double> ychn(nf);
  for (std::size_t l = 0; l < nf; ++l) ychn[l] = facs[l].ychn;

  int inorder = 1;
  bool constant = false;
  std::vector<long> codes;
  for (std::size_t l = 0; l < nf; ++l) {
    const double* sp = facs[l].str.data();
    std::size_t n = strcols(facs[l].str);
    // Puts this factor's unmodelled delay 0 channels ahead of its other regressors. p counts from
    // 1 and l from 0, so p <= l + 1 means the channel belongs to this factor or an earlier one.
    // With factors for channels 1 and 2, the second using (1, 0), p = 1 against l + 1 = 2 clears
    // inorder.
    for (std::size_t j = 0; j < n; ++j) {
      Column c = column(sp, j);
      if (c.ch == 0 || c.delay != 0) continue;
      std::size_t p = findvalue(ychn.data(), nf, c.ch);
      if (p > 0) {
        if (p <= l + 1) inorder = 0;
      } else {
        addcode(codes, 1000L * c.ch);
      }
    }
    // Meets the delay 0 channels again, but addcode ignores those already listed. Modelled
    // channels at delay 0 are skipped because they have columns among the first nf.
    for (std::size_t j = 0; j < n; ++j) {
      Column c = column(sp, j);
      if (c.ch == 0) {
        constant = true;
        continue;
      }
      if (c.delay == 0 && findvalue(ychn.data(), nf, c.ch) > 0) continue;
      addcode(codes, 1000L * c.ch + c.delay);
    }
  }

  std::size_t ncol = nf + codes.size() + (constant ? 1 : 0);
  Canonical K;
  K.str = Matrix(2, ncol);
  double* sv = K.str.data();
  for (std::size_t l = 0; l < nf; ++l) {
    sv[2 * l] = ychn[l];
    sv[2 * l + 1] = 0.0;
  }
  for (std::size_t k = 0; k < codes.size(); ++k) {
    // Code 3002 gives channel 3, then 3002 - 3000 = 2 as the delay.
    double ch = std::floor(static_cast<double>(codes[k]) * 0.001);
    sv[2 * (nf + k)] = ch;
    sv[2 * (nf + k) + 1] = static_cast<double>(codes[k]) - 1000.0 * ch;
  }
  if (constant) {
    sv[2 * (ncol - 1)] = 0.0;
    sv[2 * (ncol - 1) + 1] = 1.0;
  }

  K.Eth = Matrix(nf, ncol);
  K.cove = Matrix(nf, nf);
  for (std::size_t l = 0; l < nf; ++l) {
    const PointFactor& f = facs[l];
    const double* sp = f.str.data();
    // Writes ychn = sum + e as -ychn + sum + e = 0, hence the -1 for the factor's own channel.
    K.Eth(l, l) = -1.0;
    for (std::size_t j = 0, n = strcols(f.str); j < n; ++j) {
      Column c = column(sp, j);
      for (std::size_t m = 0; m < ncol; ++m)
        if (sv[2 * m] == c.ch && sv[2 * m + 1] == c.delay) {
          K.Eth(l, m) = f.Eth.v[j];
          break;
        }
    }
    K.cove(l, l) = f.cove.v[0];
  }
  K.ychns = Matrix(1, nf, ychn.data());
  // dfm is taken from the first factor but the predictor type from the last, so the order of a
  // mixed row matters.
  K.dfm = facs[0].dfm;
  K.type = std::trunc(facs[nf - 1].type) >= 100 ? 119.0 : 19.0;
  if (chain) *chain = inorder;
  return K;
}

// ------------------------------------------------------------ fromnormal

void checkcanonical(const Canonical& c) {
  std::size_t ny = c.Eth.rows, ncol = c.Eth.cols;
  // ncol >= ny also lets callers compute the number of regressors as cols - ny without unsigned
  // wrap-around.
  if (ny == 0 || ncol < ny) fail("invalid equations of the canonical form");
  if (c.ychns.cols != ny || c.ychns.rows != 1) fail(BADYCHNS);
  if (strcols(c.str) != ncol || c.str.rows != 2) fail(BADETH);
  if (c.cove.rows != ny || c.cove.cols != ny) fail(BADCOVE);
}

// Solves A*y + B*x + e = 0 for the channels y. Entries of Eth below the channel diagonal are
// ignored, so a caller whose form has them must re-triangularise it first.
PointComponent fromnormal(const Canonical& k) {
  checkcanonical(k);
  std::size_t ny = k.Eth.rows, nreg = k.Eth.cols - ny;
  Matrix A(ny, ny);
  for (std::size_t i = 0; i < ny; ++i)
    for (std::size_t j = i; j < ny; ++j) A(i, j) = k.Eth(i, j);
  Matrix Ai = upperinverse(A);

  Matrix reg(2, nreg, k.str.data() + 2 * ny);
  PointComponent C = createpointcomponent(k.ychns, reg);
  for (std::size_t i = 0; i < ny; ++i)
    for (std::size_t j = 0; j < nreg; ++j) {
      double sum = 0.0;
      for (std::size_t m = i; m < ny; ++m) sum += Ai(i, m) * k.Eth(m, ny + j);
      C.Eth(i, j) = -sum;
    }
  // The variances are copied first, then the part below the diagonal is overwritten. With the
  // channel block [-1 0.5; 0 -1], Ai is [-1 -0.5; 0 -1] and cove(1, 0) becomes 0.5, the value that
  // gives this block in tonormal.
  C.cove = k.cove;
  for (std::size_t r = 0; r < ny; ++r)
    for (std::size_t kk = 0; kk < r; ++kk) C.cove(r, kk) = -Ai(kk, r);
  C.dfm = k.dfm;
  C.type = std::trunc(k.type) > 100 ? 114.0 : 14.0;
  return C;
}

// ------------------------------------------------------------ reducenormal

Canonical reducenormal(const Canonical& k, const std::vector<double>& sel) {
  checkcanonical(k);
  std::size_t m = k.Eth.rows, ncol = k.Eth.cols;
  // Tests the whole of sel up front, because the placing loop stops at position 1 and may not
  // reach the first entries.
  for (double s : sel)
    if (findvalue(k.ychns.data(), k.ychns.size(), s) == 0)
      fail("selected channel is not modelled by the canonical form");

  Matrix ych = k.ychns;
  Matrix E = k.Eth;
  std::size_t pos = m;
  // Fills positions from the last one backwards. With channels 1, 2, 3 and sel = {1, 2}, channel 2
  // swaps with 3 to give 1, 3, 2, then 1 swaps with 3 to give 3, 1, 2. Channels outside sel may
  // change their relative order; an empty sel moves nothing.
  for (std::size_t q = sel.size(); q > 0 && pos > 1; --q) {
    double ch = sel[q - 1];
    std::size_t i = findvalue(ych.data(), ych.size(), ch);
    if (i == 0) fail("selected channel is not modelled by the canonical form");
    if (i != pos) {
      swapcols(E.data(), m, ncol, i, pos);
      ych.v[i - 1] = ych.v[pos - 1];
    }
    ych.v[pos - 1] = ch;
    --pos;
  }

  // The equations are weighted by their inverse variances, and the diagonal that udbuild returns
  // is inverted again at the end to give variances.
  Matrix W(m, m);
  diaginv(k.cove.data(), m, m, W.data());
  Matrix U(m, ncol), D(m, m);
  udbuild(E.data(), W.data(), U.data(), D.data(), static_cast<int>(ncol), static_cast<int>(m));
  // An equation equal to zero keeps its meaning and its noise variance when all its signs are
  // flipped.
  for (double& u : U.v) u = -u;

  Canonical R;
  R.ychns = std::move(ych);
  // Only channel columns were swapped, so the regressor columns of k.str still match those of Eth.
  // The channels are read through R because ych has been moved from.
  R.str = variables(R.ychns.data(), m, k.str.data(), m, ncol - m);
  R.dfm = k.dfm;
  R.type = k.type;
  R.Eth = std::move(U);
  R.cove = Matrix(m, m);
  diaginv(D.data(), m, m, R.cove.data());
  return R;
}

}  // namespace dyad
