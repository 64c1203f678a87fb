// Canonical forms: the joint model of a component's channels as
// simultaneous equations with independent noises, over one list of variables
// (the channels at the current time, then the regressors). Conversions from a
// matrix ARX component and from a row of point-form factors, back to a
// matrix ARX component, and the re-triangularisation that puts chosen
// channels last (their marginal model).
#include <cmath>
#include <vector>

#include "../factor/create.h"
#include "../ld/ldalgebra.h"
#include "../mex/structs.h"
#include "forms.h"
#include "../mex/formsutil.h"

namespace dyad {

namespace {

// newcanonical passes the count 6 by hand, so a field added here needs that number changed as
// well.
const char* const CANNAMES[] = {"ychns", "str", "dfm", "type", "cove", "Eth"};

const char* const NOTCOMPONENT = "matrix ARX component in point form expected";
const char* const NOTCANONICAL = "canonical form expected";
const char* const BADCOVE = "noise covariance incompatible with the number of channels";
const char* const BADETH = "incompatible dimensions of Eth and str";
const char* const BADYCHNS = "modelled channels incompatible with the rows of Eth";

// Element (i, j) of an m-row column-major array.
inline double& el(double* a, std::size_t m, std::size_t i, std::size_t j) { return a[i + j * m]; }
inline double el(const double* a, std::size_t m, std::size_t i, std::size_t j) {
  return a[i + j * m];
}

// The 2 x (ny + nreg) list of variables: (ychns(k), 0) for every channel,
// then the nreg columns of reg starting at column `from` (0-based).
ArrayPtr variables(const double* ychns, std::size_t ny, const double* reg, std::size_t from,
                   std::size_t nreg) {
  ArrayPtr s = newmatrix(2, ny + nreg);
  double* p = mxGetPr(s.get());
  for (std::size_t k = 0; k < ny; ++k) {
    p[2 * k] = ychns[k];
    p[2 * k + 1] = 0.0;
  }
  // shapereduce passes a whole variable list as reg and uses `from` to step over its leading
  // channel columns; shapetonormal passes pure regressors and starts at 0.
  for (std::size_t j = 0; j < nreg; ++j) {
    p[2 * (ny + j)] = reg[2 * (from + j)];
    p[2 * (ny + j) + 1] = reg[2 * (from + j) + 1];
  }
  return s;
}

ArrayPtr newcanonical() { return newstruct(6, CANNAMES); }

}  // namespace

// Columns i and j are 1-based, as findval returns them. An index above n ends the command, while
// an index of 0 or two equal indices leave the matrix as it is.
void swapcols(double* a, std::size_t m, std::size_t n, std::size_t i, std::size_t j) {
  if (i > n || j > n) fail("col index exceeds dimension of the matrix");
  if (i < 1 || j < 1 || i == j) return;
  for (std::size_t r = 0; r < m; ++r) std::swap(a[r + (i - 1) * m], a[r + (j - 1) * m]);
}

// b must already have the shape of a. Only the diagonal of a is read, so whatever a holds off its
// diagonal is dropped and b comes out purely diagonal.
void diaginv(const mxArray* a, mxArray* b) {
  std::size_t m = rows(a), n = cols(a);
  const double* pa = mxGetPr(a);
  double* pb = mxGetPr(b);
  for (std::size_t k = 0; k < m * n; ++k) pb[k] = 0.0;
  for (std::size_t i = 0; i < m && i < n; ++i) pb[i + i * m] = 1.0 / pa[i + i * m];
}

// Multiplies the model y = Eth*psi + noise by the inverse of L', which makes the noises
// independent with the variances on cove's diagonal. Everything is then moved to one side, giving
// Eth = [-Li, Li*Eth] over the channels followed by the regressors. With two channels, 0.5 below
// cove's diagonal and Eth = (3; 4), Li is (1 -0.5; 0 1) and the equations are (-1 0.5 1) and (0 -1
// 4). shapefromnormal undoes this.
ArrayPtr shapetonormal(const mxArray* c) {
  if (!mxIsStruct(c)) fail(NOTCOMPONENT);
  const mxArray* ychns = forms::realfield(c, COM_YCHNS, NOTCOMPONENT);
  const mxArray* str = field(c, COM_STR);
  if (!str) fail(NOTCOMPONENT);
  forms::checkstr(str, NOTCOMPONENT);
  double dfm = forms::scalarfield(c, COM_DFM, NOTCOMPONENT);
  int type = forms::recordtype(c, NOTCOMPONENT);
  const mxArray* cove = forms::realfield(c, COMP_COVE, NOTCOMPONENT);
  const mxArray* Eth = forms::realfield(c, COMP_ETH, NOTCOMPONENT);
  std::size_t ny = cols(ychns), nreg = forms::strcols(str);
  if (ny == 0) fail("a component models at least one channel");
  if (rows(cove) != ny || cols(cove) != ny) fail(BADCOVE);
  // Without regressors any Eth with no elements is accepted, whatever its column count, since an
  // empty matrix may come in as 0 x 0.
  if (rows(Eth) != ny || (nreg > 0 && cols(Eth) != nreg) || (nreg == 0 && numel(Eth) != 0))
    fail(BADETH);
  const double* cv = mxGetPr(cove);
  const double* th = mxGetPr(Eth);

  // Li = inverse of L', L the unit lower triangle packed below cove's
  // diagonal.
  ArrayPtr Lt = newmatrix(ny, ny);
  double* lt = mxGetPr(Lt.get());
  for (std::size_t i = 0; i < ny; ++i) {
    el(lt, ny, i, i) = 1.0;
    // Only the part of cove below the diagonal is read here, transposed into the upper triangle
    // that triuinv works on.
    for (std::size_t k = i + 1; k < ny; ++k) el(lt, ny, i, k) = el(cv, ny, k, i);
  }
  ArrayPtr Li = triuinv(Lt.get());
  const double* li = mxGetPr(Li.get());

  std::size_t ncol = ny + nreg;
  ArrayPtr E = newmatrix(ny, ncol);
  double* e = mxGetPr(E.get());
  for (std::size_t i = 0; i < ny; ++i)
    for (std::size_t k = 0; k < ny; ++k) el(e, ny, i, k) = -el(li, ny, i, k);
  for (std::size_t i = 0; i < ny; ++i)
    for (std::size_t j = 0; j < nreg; ++j) {
      double sum = 0.0;
      // Li is upper triangular, so the terms with k below i are zero and the sum starts at i.
      for (std::size_t k = i; k < ny; ++k) sum += el(li, ny, i, k) * el(th, ny, k, j);
      el(e, ny, i, ny + j) = sum;
    }
  ArrayPtr D = newmatrix(ny, ny);
  for (std::size_t i = 0; i < ny; ++i) el(mxGetPr(D.get()), ny, i, i) = el(cv, ny, i, i);

  ArrayPtr K = newcanonical();
  setfield(K.get(), CAN_YCHNS, deepcopy(ychns));
  setfield(K.get(), CAN_STR, variables(mxGetPr(ychns), ny, mxGetPr(str), 0, nreg));
  forms::setscalar(K.get(), CAN_DFM, dfm);
  // Types from 100 up mark the predictor variant, and the mark is carried over to the canonical
  // type.
  forms::setscalar(K.get(), CAN_TYPE, type >= 100 ? 119.0 : 19.0);
  setfield(K.get(), CAN_COVE, std::move(D));
  setfield(K.get(), CAN_ETH, std::move(E));
  return K;
}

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

// Limits each column to what the codes can carry. Delays stay below 1000 so that a code splits
// back uniquely, and the constant is accepted only as (0, 1) because shapemembernormal gives it a
// single column of its own, outside the codes.
Column column(const double* s, std::size_t j) {
  Column c;
  c.ch = toint(std::trunc(s[2 * j]), MEMBERSTR);
  c.delay = toint(std::trunc(s[2 * j + 1]), MEMBERSTR);
  if (c.ch < 0 || c.delay < 0) fail(MEMBERSTR);
  if (c.ch == 0 && c.delay != 1) fail(MEMBERCONST);
  if (c.delay >= 1000) fail(MEMBERDELAY);
  return c;
}

// Keeps the order of first appearance, which becomes the column order of the regressors, and lists
// a variable shared by several factors once.
void addcode(std::vector<long>& list, long code) {
  for (long c : list)
    if (c == code) return;
  list.push_back(code);
}

}  // namespace

// Each factor becomes one row of Eth, with -1 at its own channel and its coefficients at the
// columns of its regressors; its cove becomes one diagonal element of the noise covariance. The
// variable list is the union of the factors' structures. If chain is not null it receives 1 when
// every factor uses current values only of channels modelled later in the row, else 0.
ArrayPtr shapemembernormal(const mxArray* x, int* chain) {
  ArrayPtr ychnrow = cellfield(x, FAC_YCHN);
  std::size_t nf = numel(x);
  // There must be exactly one channel per factor, since ychn is indexed by factor from here on.
  if (!isrealdouble(ychnrow.get()) || numel(ychnrow.get()) != nf) fail(MEMBERSTR);
  const double* ychn = mxGetPr(ychnrow.get());

  // Every factor checked before anything is read from it.
  for (std::size_t l = 0; l < nf; ++l) {
    const mxArray* f = mxGetCell(x, l);
    if (!f || !mxIsStruct(f)) fail(MEMBERFACTOR);
    int t = forms::recordtype(f, MEMBERFACTOR);
    if (t != rtype::FACTORPOINT && t != rtype::FACTORPOINT + rtype::PREDICTOR) fail(MEMBERFACTOR);
    const mxArray* s = field(f, FAC_STR);
    if (!s) fail(MEMBERSTR);
    forms::checkstr(s, MEMBERSTR);
    std::size_t n = forms::strcols(s);
    const mxArray* th = forms::realfield(f, FACP_ETH, MEMBERFACTOR);
    if (numel(th) != n) fail("Eth incompatible with the structure in shapemembernormal");
    forms::scalarfield(f, FACP_COVE, MEMBERFACTOR);
    forms::scalarfield(f, FAC_DFM, MEMBERFACTOR);
    for (std::size_t j = 0; j < n; ++j) column(mxGetPr(s), j);
  }

  int inorder = 1;
  bool constant = false;
  std::vector<long> codes;
  for (std::size_t l = 0; l < nf; ++l) {
    const mxArray* s = field(mxGetCell(x, l), FAC_STR);
    std::size_t n = forms::strcols(s);
    const double* sp = mxGetPr(s);
    for (std::size_t j = 0; j < n; ++j) {
      Column c = column(sp, j);
      if (c.ch == 0 || c.delay != 0) continue;
      std::size_t p = findval(ychnrow.get(), c.ch);
      if (p > 0) {
        // p is 1-based and l is 0-based, so p <= l + 1 means the channel is the factor's own or an
        // earlier one. With channels 1, 2, factor 1 may use channel 2 at delay 0, but factor 2
        // using channel 1 gives p = 1 <= 2 and clears the flag. While the flag stays 1 the channel
        // block of Eth is upper triangular, the only part of that block shapefromnormal reads.
        if (p <= l + 1) inorder = 0;
      } else {
        addcode(codes, 1000L * c.ch);
      }
    }
    // The first pass has already listed this factor's current values of channels outside the row,
    // so they come before its delayed regressors; addcode ignores them when they turn up again
    // here.
    for (std::size_t j = 0; j < n; ++j) {
      Column c = column(sp, j);
      if (c.ch == 0) {
        constant = true;
        continue;
      }
      // Current values of modelled channels already have a column among the first nf, so they get
      // no code.
      if (c.delay == 0 && findval(ychnrow.get(), c.ch) > 0) continue;
      addcode(codes, 1000L * c.ch + c.delay);
    }
  }

  std::size_t ncol = nf + codes.size() + (constant ? 1 : 0);
  ArrayPtr S = newmatrix(2, ncol);
  double* sv = mxGetPr(S.get());
  for (std::size_t l = 0; l < nf; ++l) {
    sv[2 * l] = ychn[l];
    sv[2 * l + 1] = 0.0;
  }
  for (std::size_t k = 0; k < codes.size(); ++k) {
    // Splits a code back into channel and delay: 3002 gives floor(3.002) = 3 and 3002 - 3000 = 2.
    double ch = std::floor(static_cast<double>(codes[k]) * 0.001);
    sv[2 * (nf + k)] = ch;
    sv[2 * (nf + k) + 1] = static_cast<double>(codes[k]) - 1000.0 * ch;
  }
  // The constant always takes the last column, wherever it stood in the factors.
  if (constant) {
    sv[2 * (ncol - 1)] = 0.0;
    sv[2 * (ncol - 1) + 1] = 1.0;
  }

  ArrayPtr E = newmatrix(nf, ncol), D = newmatrix(nf, nf);
  double* e = mxGetPr(E.get());
  for (std::size_t l = 0; l < nf; ++l) {
    const mxArray* f = mxGetCell(x, l);
    const mxArray* s = field(f, FAC_STR);
    const double* sp = mxGetPr(s);
    const double* th = mxGetPr(field(f, FACP_ETH));
    el(e, nf, l, l) = -1.0;
    for (std::size_t j = 0, n = forms::strcols(s); j < n; ++j) {
      Column c = column(sp, j);
      // Finds the variable's column. A modelled channel at delay 0 matches among the first nf
      // columns, which places its coefficient in the channel block.
      for (std::size_t m = 0; m < ncol; ++m)
        if (sv[2 * m] == c.ch && sv[2 * m + 1] == c.delay) {
          el(e, nf, l, m) = th[j];
          break;
        }
    }
    el(mxGetPr(D.get()), nf, l, l) = mxGetPr(field(f, FACP_COVE))[0];
  }

  const mxArray* first = mxGetCell(x, 0);
  const mxArray* last = mxGetCell(x, nf - 1);
  ArrayPtr K = newcanonical();
  setfield(K.get(), CAN_YCHNS, deepcopy(ychnrow.get()));
  setfield(K.get(), CAN_STR, std::move(S));
  // The form has room for one dfm and one type: the dfm is the first factor's, and the predictor
  // mark follows the last factor's type.
  forms::setscalar(K.get(), CAN_DFM, forms::scalarfield(first, FAC_DFM, MEMBERFACTOR));
  forms::setscalar(K.get(), CAN_TYPE,
                   forms::recordtype(last, MEMBERFACTOR) >= 100 ? 119.0 : 19.0);
  setfield(K.get(), CAN_COVE, std::move(D));
  setfield(K.get(), CAN_ETH, std::move(E));
  if (chain) *chain = inorder;
  return K;
}

namespace {

// The parts of a canonical form, checked: ny equations over ncol variables.
struct Canonical {
  const mxArray* ychns;
  const mxArray* str;
  const mxArray* cove;
  const mxArray* Eth;
  double dfm;
  int type;
  std::size_t ny, ncol;
};

Canonical canonical(const mxArray* k) {
  if (!mxIsStruct(k)) fail(NOTCANONICAL);
  Canonical c;
  c.ychns = forms::realfield(k, CAN_YCHNS, NOTCANONICAL);
  c.str = field(k, CAN_STR);
  if (!c.str) fail(NOTCANONICAL);
  forms::checkstr(c.str, NOTCANONICAL);
  c.dfm = forms::scalarfield(k, CAN_DFM, NOTCANONICAL);
  c.type = forms::recordtype(k, NOTCANONICAL);
  c.cove = forms::realfield(k, CAN_COVE, NOTCANONICAL);
  c.Eth = forms::realfield(k, CAN_ETH, NOTCANONICAL);
  c.ny = rows(c.Eth);
  c.ncol = cols(c.Eth);
  // Requiring ncol >= ny keeps the unsigned difference ncol - ny, the number of regressors, from
  // wrapping around.
  if (c.ny == 0 || c.ncol < c.ny) fail("invalid equations of the canonical form");
  if (cols(c.ychns) != c.ny || rows(c.ychns) != 1) fail(BADYCHNS);
  if (forms::strcols(c.str) != c.ncol) fail(BADETH);
  if (rows(c.cove) != c.ny || cols(c.cove) != c.ny) fail(BADCOVE);
  return c;
}

}  // namespace

// Solves the equations A*y + B*psi + e = 0 for y, A being the first ny columns of Eth, so the new
// Eth is -inv(A)*B. For the rows (-1 0.5 1) and (0 -1 4), inv(A) is (-1 -0.5; 0 -1), which gives
// Eth = (3; 4) and 0.5 below cove's diagonal.
ArrayPtr shapefromnormal(const mxArray* k) {
  Canonical c = canonical(k);
  std::size_t ny = c.ny, nreg = c.ncol - ny;
  const double* e = mxGetPr(c.Eth);
  ArrayPtr A = newmatrix(ny, ny);
  double* a = mxGetPr(A.get());
  for (std::size_t i = 0; i < ny; ++i)
    for (std::size_t j = i; j < ny; ++j) el(a, ny, i, j) = el(e, ny, i, j);
  ArrayPtr Ai = triuinv(A.get());
  const double* ai = mxGetPr(Ai.get());

  ArrayPtr reg = newmatrix(2, nreg);
  const double* sp = mxGetPr(c.str);
  for (std::size_t j = 0; j < 2 * nreg; ++j) mxGetPr(reg.get())[j] = sp[2 * ny + j];
  // Supplies a complete record with defaults. Eth, cove, dfm and type are replaced below, while
  // Cth keeps its default because the canonical form carries no counterpart to it.
  ArrayPtr C = membercreatepoint(c.ychns, reg.get());

  ArrayPtr th = newmatrix(ny, nreg);
  double* t = mxGetPr(th.get());
  for (std::size_t i = 0; i < ny; ++i)
    for (std::size_t j = 0; j < nreg; ++j) {
      double sum = 0.0;
      for (std::size_t m = i; m < ny; ++m) sum += el(ai, ny, i, m) * el(e, ny, m, ny + j);
      el(t, ny, i, j) = -sum;
    }
  ArrayPtr cove = deepcopy(c.cove);
  double* cv = mxGetPr(cove.get());
  // The diagonal of cove keeps the noise variances; the part below it takes the negated transpose
  // of inv(A), the packed triangle shapetonormal reads.
  for (std::size_t r = 0; r < ny; ++r)
    for (std::size_t kk = 0; kk < r; ++kk) el(cv, ny, r, kk) = -el(ai, ny, kk, r);
  setfield(C.get(), COMP_ETH, std::move(th));
  setfield(C.get(), COMP_COVE, std::move(cove));
  forms::setscalar(C.get(), COM_DFM, c.dfm);
  forms::setscalar(C.get(), COM_TYPE, c.type > 100 ? 114.0 : 14.0);
  return C;
}

// Moves the selected channels to the end of the channel list, in the order of sel, and rebuilds
// triangular equations for the new order. The last equations then involve only the selected
// channels and the regressors. The input form is not changed.
ArrayPtr shapereduce(const mxArray* k, const mxArray* sel) {
  Canonical c = canonical(k);
  if (!isrealdouble(sel)) fail("selected channels must be a real matrix");
  std::size_t m = c.ny, ncol = c.ncol, nsel = numel(sel);
  const double* sv = mxGetPr(sel);
  for (std::size_t q = 0; q < nsel; ++q)
    if (findval(c.ychns, sv[q]) == 0) fail("selected channel is not modelled by the canonical form");

  ArrayPtr ych = deepcopy(c.ychns);
  ArrayPtr E = deepcopy(c.Eth);
  double* y = mxGetPr(ych.get());
  double* e = mxGetPr(E.get());
  std::size_t pos = m;
  // Fills the slots from the last one back. For channels 1, 2, 3 and sel = (1, 2), channel 2 swaps
  // into slot 3 and gives 1, 3, 2; then channel 1 swaps into slot 2 and gives 3, 1, 2. The search
  // runs on ych, which follows the swaps, not on the original list. When one slot is left nothing
  // remains to be chosen, so the loop stops.
  for (std::size_t q = nsel; q > 0 && pos > 1; --q) {
    double ch = sv[q - 1];
    std::size_t i = findval(ych.get(), ch);
    if (i != pos) {
      swapcols(e, m, ncol, i, pos);
      y[i - 1] = y[pos - 1];
    }
    y[pos - 1] = ch;
    --pos;
  }

  // The equations enter udbuild weighted by the inverses of their noise variances, so the D it
  // returns holds weights too and is inverted again below to give variances.
  ArrayPtr W = newmatrix(m, m);
  diaginv(c.cove, W.get());
  ArrayPtr U = newmatrix(m, ncol), D = newmatrix(m, m);
  udbuild(e, mxGetPr(W.get()), mxGetPr(U.get()), mxGetPr(D.get()), static_cast<int>(ncol),
          static_cast<int>(m));

  double* u = mxGetPr(U.get());
  // Returns to the sign convention of the other conversions, where an equation has -1 at its own
  // channel.
  for (std::size_t j = 0; j < m * ncol; ++j) u[j] = -u[j];
  ArrayPtr cove = newmatrix(m, m);
  diaginv(D.get(), cove.get());

  // Starting from a copy of k carries over dfm and type.
  ArrayPtr R = deepcopy(k);
  // Only the channels were reordered, so the regressor columns come unchanged from the old list,
  // after its m channels. y points into ych, so the list is built before ych is handed over.
  setfield(R.get(), CAN_STR, variables(y, m, mxGetPr(c.str), m, ncol - m));
  setfield(R.get(), CAN_YCHNS, std::move(ych));
  setfield(R.get(), CAN_ETH, std::move(U));
  setfield(R.get(), CAN_COVE, std::move(cove));
  return R;
}

}  // namespace dyad
