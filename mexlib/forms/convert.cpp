// Conversions between the forms of factors, components and mixtures: the
// statistics and point forms (arx2arx), a matrix ARX component and a row of
// factors (arxc2fac, fac2arxc), and the component and mixture conversions
// (com2com, mix2mix) built on them.
#include <cmath>
#include <vector>

#include "../factor/create.h"
#include "../ld/ldalgebra.h"
#include "../mixture/build.h"
#include "../mex/structs.h"
#include "forms.h"
#include "../mex/formsutil.h"

namespace dyad {

namespace {

// These texts name arx2arx even when the failing record came in through arxc2fac, fac2arxc,
// com2com or mix2mix, since those run their form changes through it.
const char* const A2A_KIND = "structure or cellarray expected as input argument of arx2arx";
const char* const A2A_TYPE = "record without a valid type in arx2arx";
const char* const A2A_FACTOR = "invalid factor record in arx2arx";
const char* const A2A_COMPONENT = "invalid matrix ARX component in arx2arx";

// n x n identity times v.
ArrayPtr scaledeye(std::size_t n, double v) {
  // Only the diagonal is written below, so the result is a multiple of the identity only because
  // newmatrix starts from zeros. For n = 3 the loop sets elements 0, 4 and 8 of the column-major
  // array.
  ArrayPtr a = newmatrix(n, n);
  for (std::size_t i = 0; i < n; ++i) mxGetPr(a.get())[i + i * n] = v;
  return a;
}

// The point form (Eth, Cth, cove) of the statistics LD of ny outputs. With
// no regressors there is nothing to invert: cove is the LD with its
// diagonal divided by dfm, and Eth, Cth are empty.
void topoint(const mxArray* LD, double dfm, std::size_t ny, ArrayPtr* Eth, ArrayPtr* Cth,
             ArrayPtr* cove) {
  // LD holds the ny outputs first and the regressors after them, so any size above ny means
  // regressors are present. An LD of size 5 with ny = 2 has 3 of them.
  if (rows(LD) > ny) {
    PointForm p = ldtopoint(LD, dfm, static_cast<int>(ny));
    *Eth = std::move(p.Eth);
    *Cth = std::move(p.Cth);
    *cove = std::move(p.cove);
    return;
  }
  *cove = deepcopy(LD);
  // The callers have checked that LD is square with ny plus the regressor count as its size, so
  // here it is exactly ny x ny and the stride ny is right. The division works on the copy, leaving
  // the caller's record as it was.
  double* c = mxGetPr(cove->get());
  for (std::size_t i = 0; i < ny; ++i) c[i + i * ny] /= dfm;
  *Eth = newmatrix(0, 0);
  *Cth = newmatrix(0, 0);
}

// The statistics LD from a point form; Cth empty with regressors present
// stands for the flat 1e10 * I.
ArrayPtr fromPoint(const mxArray* Eth, const mxArray* Cth, const mxArray* cove, double dfm) {
  // Declared outside the if because Cth may point into it until pointtold has returned.
  ArrayPtr flat;
  if (mxIsEmpty(Cth) && cols(Eth) > 0) {
    flat = scaledeye(cols(Eth), 1e10);
    Cth = flat.get();
  }
  return pointtold(Eth, Cth, cove, dfm);
}

// Sets field k of s to the scalar v through copyfield (the record made by
// a creation already holds a scalar there).
void copyscalar(mxArray* s, const Field& k, double v) {
  ArrayPtr a = newscalar(v);
  copyfield(s, k, a.get());
}

// The fields both factor forms share. The two pointers are borrowed from the source record and are
// valid only while that record lives.
struct Factor {
  const mxArray* ychn;
  const mxArray* str;
  double dfm;
  std::size_t n;  // regressors
};

// Reads and checks what the statistics and point forms have in common. The numeric fields that
// differ (LD, or Eth, Cth and cove) are left to the caller, which checks them against n.
Factor factorparts(const mxArray* f) {
  Factor p;
  p.ychn = field(f, FAC_YCHN);
  p.str = field(f, FAC_STR);
  if (!p.ychn || !p.str) fail(A2A_FACTOR);
  forms::checkstr(p.str, A2A_FACTOR);
  p.dfm = forms::scalarfield(f, FAC_DFM, A2A_FACTOR);
  p.n = forms::strcols(p.str);
  return p;
}

// Statistics to point form: the numbers come from topoint with one output, and a new point record
// made from the same channel and structure receives them.
ArrayPtr factortopoint(const mxArray* f, int type) {
  Factor p = factorparts(f);
  const mxArray* LD = forms::realfield(f, FAC_LD, A2A_FACTOR);
  // One row and column for the output plus one for each regressor: a structure of 2 columns needs
  // a 3 x 3 LD.
  if (rows(LD) != p.n + 1 || cols(LD) != p.n + 1) fail(A2A_FACTOR);
  ArrayPtr Eth, Cth, cove;
  topoint(LD, p.dfm, 1, &Eth, &Cth, &cove);
  ArrayPtr g = termcreatepoint(p.ychn, p.str);
  copyfield(g.get(), FACP_ETH, Eth.get());
  copyfield(g.get(), FACP_CTH, Cth.get());
  copyscalar(g.get(), FAC_DFM, p.dfm);
  copyfield(g.get(), FACP_COVE, cove.get());
  // The type is overwritten only for a predictor, so 101 becomes 102; an estimator keeps the type
  // its new record was created with.
  if (type == rtype::FACTOR + rtype::PREDICTOR)
    copyscalar(g.get(), FAC_TYPE, rtype::FACTORPOINT + rtype::PREDICTOR);
  return g;
}

// The reverse of factortopoint. It rebuilds LD through fromPoint and puts it in a new statistics
// record with the same dfm.
ArrayPtr factortostats(const mxArray* f, int type) {
  Factor p = factorparts(f);
  const mxArray* cove = forms::realfield(f, FACP_COVE, A2A_FACTOR);
  const mxArray* Eth = forms::realfield(f, FACP_ETH, A2A_FACTOR);
  const mxArray* Cth = forms::realfield(f, FACP_CTH, A2A_FACTOR);
  // With 2 regressors Eth must be 1 x 2. With none, any empty Eth passes, whatever its row count,
  // because the row test is skipped.
  if (numel(cove) != 1 || numel(Eth) != p.n || (p.n > 0 && rows(Eth) != 1)) fail(A2A_FACTOR);
  // An empty Cth is let through on purpose: fromPoint puts the flat covariance in its place.
  if (!mxIsEmpty(Cth) && (rows(Cth) != p.n || cols(Cth) != p.n)) fail(A2A_FACTOR);
  ArrayPtr LD = fromPoint(Eth, Cth, cove, p.dfm);
  ArrayPtr g = termcreate(p.ychn, p.str);
  copyfield(g.get(), FAC_LD, LD.get());
  copyscalar(g.get(), FAC_DFM, p.dfm);
  if (type == rtype::FACTORPOINT + rtype::PREDICTOR)
    copyscalar(g.get(), FAC_TYPE, rtype::FACTOR + rtype::PREDICTOR);
  return g;
}

// The matrix counterpart of Factor, with the same borrowed pointers; ny is the number of modelled
// channels and nreg the number of regressors common to them.
struct Component {
  const mxArray* ychns;
  const mxArray* str;
  double dfm;
  std::size_t ny, nreg;
};

Component componentparts(const mxArray* c) {
  Component p;
  p.ychns = forms::realfield(c, COM_YCHNS, A2A_COMPONENT);
  p.str = field(c, COM_STR);
  if (!p.str) fail(A2A_COMPONENT);
  forms::checkstr(p.str, A2A_COMPONENT);
  p.dfm = forms::scalarfield(c, COM_DFM, A2A_COMPONENT);
  // Channels are counted by columns, so ychns has to be a row. An empty one is refused, as a
  // component needs at least one output.
  p.ny = cols(p.ychns);
  p.nreg = forms::strcols(p.str);
  if (p.ny == 0) fail(A2A_COMPONENT);
  return p;
}

// Works as factortopoint does, but topoint is told to split LD after ny outputs instead of one.
ArrayPtr componenttopoint(const mxArray* c, int type) {
  Component p = componentparts(c);
  const mxArray* LD = forms::realfield(c, COM_LD, A2A_COMPONENT);
  // Two channels with three common regressors need a 5 x 5 LD.
  std::size_t dim = p.ny + p.nreg;
  if (rows(LD) != dim || cols(LD) != dim) fail(A2A_COMPONENT);
  ArrayPtr Eth, Cth, cove;
  topoint(LD, p.dfm, p.ny, &Eth, &Cth, &cove);
  ArrayPtr g = membercreatepoint(p.ychns, p.str);
  copyfield(g.get(), COMP_ETH, Eth.get());
  copyfield(g.get(), COMP_CTH, Cth.get());
  copyscalar(g.get(), COM_DFM, p.dfm);
  copyfield(g.get(), COMP_COVE, cove.get());
  if (type == rtype::COMPONENT + rtype::PREDICTOR)
    copyscalar(g.get(), COM_TYPE, rtype::COMPONENTPOINT + rtype::PREDICTOR);
  return g;
}

ArrayPtr componenttostats(const mxArray* c, int type) {
  Component p = componentparts(c);
  const mxArray* cove = forms::realfield(c, COMP_COVE, A2A_COMPONENT);
  const mxArray* Eth = forms::realfield(c, COMP_ETH, A2A_COMPONENT);
  const mxArray* Cth = forms::realfield(c, COMP_CTH, A2A_COMPONENT);
  if (rows(cove) != p.ny || cols(cove) != p.ny) fail(A2A_COMPONENT);
  // Eth has one row per channel and one column per regressor. Without regressors only its
  // emptiness is tested, so 0 x 0 and ny x 0 both pass.
  if (p.nreg > 0 ? (rows(Eth) != p.ny || cols(Eth) != p.nreg) : numel(Eth) != 0)
    fail(A2A_COMPONENT);
  if (!mxIsEmpty(Cth) && (rows(Cth) != p.nreg || cols(Cth) != p.nreg)) fail(A2A_COMPONENT);
  ArrayPtr LD = fromPoint(Eth, Cth, cove, p.dfm);
  ArrayPtr g = comarx(p.ychns, p.str);
  copyfield(g.get(), COM_LD, LD.get());
  copyscalar(g.get(), COM_DFM, p.dfm);
  if (type == rtype::COMPONENTPOINT + rtype::PREDICTOR)
    copyscalar(g.get(), COM_TYPE, rtype::COMPONENT + rtype::PREDICTOR);
  return g;
}

// Converts a factor-based mixture by converting its row of factors and building a new mixture
// around them.
ArrayPtr factormixture(const mxArray* mix, int type) {
  const mxArray* facs = field(mix, MIX_FACS);
  const mxArray* coms = field(mix, MIX_COMS);
  const mxArray* dfcs = field(mix, MIX_DFCS);
  if (!facs || !coms || !dfcs) fail("invalid factor-based mixture in arx2arx");
  ArrayPtr converted = arx2arx(facs);
  // coms and dfcs go over unchanged: the converted row keeps each factor at its position, so the
  // factor numbers in coms still name the same factors.
  ArrayPtr result = blendbuildfactors(converted.get(), coms, dfcs);
  // The mixture is built anew, so an estimator must fetch these two state fields from its source.
  // For a predictor mix2mix copies the whole states record after this call.
  if (type < 100) {
    const mxArray* src = field(mix, MIX_STATES);
    mxArray* dst = field(result.get(), MIX_STATES);
    for (const Field& k : {ST_DFM0, ST_DFCS0}) {
      const mxArray* v = src ? field(src, k) : nullptr;
      if (!v) fail("copyfield: target is not double");
      copyfield(dst, k, v);
    }
  }
  return result;
}

}  // namespace

// Switches a record to the other of its two forms, so a second call leads back to the first form.
// Cells are handled element by element through recursion, which is also how the factors or
// components of a mixture are reached.
ArrayPtr arx2arx(const mxArray* x) {
  if (!x || (!mxIsStruct(x) && !mxIsCell(x))) fail(A2A_KIND);
  if (mxIsCell(x)) {
    std::size_t n = cols(x);
    ArrayPtr out = newcell(1, n);
    // The second test matters for a 0 x n cell: it has n columns but no elements, and the result
    // is then a 1 x n row of unset slots.
    for (std::size_t i = 0; i < n && i < numel(x); ++i) {
      const mxArray* e = mxGetCell(x, i);
      // Unset slots stay unset and empty arrays are copied, so positions in the row do not shift.
      if (!e) continue;
      setcell(out.get(), i, mxIsEmpty(e) ? deepcopy(e) : arx2arx(e));
    }
    return out;
  }
  int type = forms::recordtype(x, A2A_TYPE);
  switch (type) {
    case 1: case 101: return factortopoint(x, type);
    case 2: case 102: return factortostats(x, type);
    case 13: case 113: return componenttopoint(x, type);
    case 14: case 114: return componenttostats(x, type);
    case 21: case 22: case 121: case 122: return factormixture(x, type);
    default: break;
  }
  // Component-based mixtures: their components are converted, the type
  // follows. (Any other record is treated alike through its first field.)
  const int base = type > rtype::PREDICTOR ? type - rtype::PREDICTOR : type;
  const bool commix = base == rtype::MIXTURECOM || base == rtype::MIXTURECOMPOINT;
  const Field first =
      commix ? MIXC_COMS
             : Field{0, mxGetNumberOfFields(x) > 0 ? mxGetFieldNameByNumber(x, 0) : nullptr};
  // Usually a cell of components, which goes through the cell branch above. If the field is
  // neither a structure nor a cell, the call stops here with the A2A_KIND message.
  ArrayPtr conv = arx2arx(field(x, first));
  // The remaining fields are carried over by copying the whole record first and then replacing the
  // one converted field; x itself is not changed.
  ArrayPtr r = deepcopy(x);
  setfield(r.get(), first, std::move(conv));
  int to = type;
  switch (type) {
    case 23: to = 24; break;
    case 24: to = 23; break;
    case 123: to = 124; break;
    case 124: to = 123; break;
    default: break;
  }
  forms::setscalar(r.get(), TYPE, to);
  return r;
}

// ------------------------------------------------------------ arxc2fac

ArrayPtr arxc2fac(const mxArray* c) {
  if (!mxIsStruct(c)) fail("input argument must be a structure in arxc2fac");
  const char* const INVALID = "invalid structure component in arxc2fac";
  int type = forms::recordtype(c, INVALID);
  // Only the point form is accepted (14 or 114). A caller holding statistics must apply arx2arx
  // first, as com2com does with its step A before C.
  if (type != rtype::COMPONENTPOINT && type != rtype::COMPONENTPOINT + rtype::PREDICTOR)
    fail(INVALID);
  const mxArray* ychns = forms::realfield(c, COM_YCHNS, INVALID);
  const mxArray* str = field(c, COM_STR);
  if (!str) fail(INVALID);
  forms::checkstr(str, INVALID);
  const mxArray* Eth = forms::realfield(c, COMP_ETH, INVALID);
  const mxArray* cove = forms::realfield(c, COMP_COVE, INVALID);
  const mxArray* Cth = forms::realfield(c, COMP_CTH, INVALID);
  double dfm = forms::scalarfield(c, COM_DFM, INVALID);
  // Eth sets both sizes and the other fields must agree with it: a 2 x 3 Eth needs 3 structure
  // columns, a 2 x 2 cove, a 3 x 3 Cth and 2 channels. An empty Cth does not stand for a flat one
  // here, so with regressors it is refused.
  std::size_t ny = rows(Eth), nreg = cols(Eth);
  if (forms::strcols(str) != nreg) fail("incompatible dimensions of Eth and str in arxc2fac");
  if (rows(cove) != ny || cols(cove) != ny)
    fail("noise covariance incompatible with the number of channels in arxc2fac");
  if (rows(Cth) != nreg || cols(Cth) != nreg)
    fail("parameter covariance incompatible with parameter size in arxc2fac");
  if (ny == 0 || numel(ychns) != ny)
    fail("modelled channels incompatible with the rows of Eth in arxc2fac");
  const double* y = mxGetPr(ychns);

  // With one channel the component already is a factor, so its fields are copied as they are,
  // without a detour through LD.
  if (ny == 1) {
    ArrayPtr ychn = newscalar(y[0]);
    ArrayPtr f = termcreatepoint(ychn.get(), str);
    copyfield(f.get(), FACP_ETH, Eth);
    copyfield(f.get(), FACP_COVE, cove);
    copyfield(f.get(), FACP_CTH, Cth);
    copyscalar(f.get(), FAC_DFM, dfm);
    if (type == rtype::COMPONENTPOINT + rtype::PREDICTOR)
      copyscalar(f.get(), FAC_TYPE, rtype::FACTORPOINT + rtype::PREDICTOR);
    ArrayPtr cell = newcell(1, 1);
    setcell(cell.get(), 0, std::move(f));
    return cell;
  }

  // Several channels are split on the statistics form, where the factors can be cut out of one LD.
  // LD and ld below point into stats, which therefore has to outlive the loop.
  ArrayPtr stats = arx2arx(c);
  const mxArray* LD = field(stats.get(), COM_LD);
  std::size_t dim = ny + nreg;
  const double* ld = mxGetPr(LD);
  // The extended structure: the channels after the first at delay 0, then
  // the common regressors.
  std::size_t next = ny - 1 + nreg;
  std::vector<double> S(2 * next);
  for (std::size_t k = 1; k < ny; ++k) {
    S[2 * (k - 1)] = y[k];
    S[2 * (k - 1) + 1] = 0.0;
  }
  const double* sp = mxGetPr(str);
  for (std::size_t j = 0; j < 2 * nreg; ++j) S[2 * (ny - 1) + j] = sp[j];

  ArrayPtr cell = newcell(1, ny);
  for (std::size_t i = 0; i < ny; ++i) {
    // Factor i takes the tail of S from column i and the trailing block of LD from row and column
    // i. For ny = 2, nreg = 3: factor 0 has 4 regressors and a 5 x 5 block, factor 1 has 3 and a 4
    // x 4 block. nb stays ns + 1, the size arx2arx demands.
    std::size_t ns = next - i, nb = dim - i;
    ArrayPtr fs = forms::matrixof(2, ns, S.data() + 2 * i);
    ArrayPtr block = newmatrix(nb, nb);
    double* b = mxGetPr(block.get());
    for (std::size_t r = 0; r < nb; ++r)
      for (std::size_t q = 0; q < nb; ++q) b[r + q * nb] = ld[(i + r) + (i + q) * dim];
    int ychn = toint(std::trunc(y[i]), INVALID);
    ArrayPtr f = termadopt(ychn, std::move(fs), std::move(block), dfm);
    // The mark has to be set before the arx2arx below, which reads it and turns 101 into 102; the
    // returned factors are in point form, like the component.
    if (type == rtype::COMPONENTPOINT + rtype::PREDICTOR)
      copyscalar(f.get(), FAC_TYPE, rtype::FACTOR + rtype::PREDICTOR);
    setcell(cell.get(), i, arx2arx(f.get()));
  }
  return cell;
}

// ------------------------------------------------------------ fac2arxc

namespace {

// Whether the factors form a chain: factor k's structure is the first
// factor's structure from its column k on, that column naming factor k's
// channel.
bool ischain(const mxArray* x, const double* ychn, std::size_t nf) {
  const mxArray* s1 = field(mxGetCell(x, 0), FAC_STR);
  std::size_t n1 = forms::strcols(s1);
  const double* a = mxGetPr(s1);
  for (std::size_t k = 2; k <= nf; ++k) {
    const mxArray* f = mxGetCell(x, k - 1);
    const mxArray* sk = field(f, FAC_STR);
    std::size_t nk = forms::strcols(sk);
    // This test comes first because it keeps the read of column k - 1 inside the first structure
    // and the subtraction n1 - (k - 1) from wrapping below zero.
    if (nk == 0 || n1 < k - 1) return false;
    if (a[2 * (k - 2)] != ychn[k - 1]) return false;
    if (nk != n1 - (k - 1)) return false;
    const double* b = mxGetPr(sk);
    for (std::size_t j = 1; j <= nk; ++j) {
      std::size_t c = k - 1 + j;  // 1-based column of s1
      if (b[2 * (j - 1)] != a[2 * (c - 1)] || b[2 * (j - 1) + 1] != a[2 * (c - 1) + 1])
        return false;
    }
  }
  return true;
}

}  // namespace

ArrayPtr fac2arxc(const mxArray* x) {
  ArrayPtr types = cellfield(x, FAC_TYPE);
  std::size_t nf = numel(x);
  // Demands one type number per factor; the loop below then compares them with the first, because
  // the whole row is converted in one way.
  if (!isrealdouble(types.get()) || numel(types.get()) != nf) fail("invalid source form");
  const double* t = mxGetPr(types.get());
  for (std::size_t i = 1; i < nf; ++i)
    if (t[i] != t[0]) fail("factors of different types not supported");
  int t0 = toint(std::trunc(t[0]), "invalid source form");
  if (t0 != 1 && t0 != 2 && t0 != 101 && t0 != 102) fail("invalid source form");
  // Declared out here because x is redirected into it and is read until the end of the function.
  // From then on the factors are in point form, whichever form came in.
  ArrayPtr point;
  if (t0 == 1 || t0 == 101) {
    point = arx2arx(x);
    x = point.get();
  }
  // Taken from the type of the incoming row and applied at the very end, so that both branches
  // below get their type, 14 or 114, from the same line.
  bool predictor = t0 > 100;

  ArrayPtr C;
  // A single factor becomes a component with one channel by copying its fields, the mirror of the
  // ny == 1 case in arxc2fac.
  if (nf == 1) {
    const mxArray* f = mxGetCell(x, 0);
    const char* const BAD = "invalid factor record in fac2arxc";
    const mxArray* ychn = forms::realfield(f, FAC_YCHN, BAD);
    const mxArray* str = field(f, FAC_STR);
    if (!str) fail(BAD);
    ArrayPtr y = newscalar(scalar(ychn, BAD));
    C = membercreatepoint(y.get(), str);
    for (const Field& k : {FACP_ETH, FACP_COVE, FACP_CTH}) {
      // One key serves to read the factor and to write the component, so both records must hold
      // these three fields under it.
      const mxArray* v = forms::realfield(f, k, BAD);
      copyfield(C.get(), k, v);
    }
    copyscalar(C.get(), COM_DFM, forms::scalarfield(f, FAC_DFM, BAD));
  } else {
    int inorder = 1;
    ArrayPtr K = shapemembernormal(x, &inorder);
    if (!inorder) {
      // A factor uses, at delay 0, a channel modelled before it: the form
      // has equations below its diagonal, which the solution for the
      // channels does not read. Re-triangularising it (keeping the channel
      // order) gives equations for the same joint model that it can solve.
      ArrayPtr none = newmatrix(0, 0);
      K = shapereduce(K.get(), none.get());
    }
    C = shapefromnormal(K.get());
    ArrayPtr ychns = cellfield(x, FAC_YCHN);
    // For a row that is no chain, the Cth delivered by shapefromnormal stays in place.
    if (ischain(x, mxGetPr(ychns.get()), nf)) {
      // The exact parameter covariance: the first factor's statistics
      // restricted to the common regressors.
      std::size_t ny = nf;
      const mxArray* f1 = mxGetCell(x, 0);
      const mxArray* s1 = field(f1, FAC_STR);
      std::size_t n1 = forms::strcols(s1);
      // Skips the ny - 1 leading columns that name the other channels. With two factors and n1 =
      // 4, R gets columns 2 to 4. ischain has made sure that at least one column is left.
      ArrayPtr R = forms::matrixof(2, n1 - (ny - 1), mxGetPr(s1) + 2 * (ny - 1));
      // The factors are in point form by now, so this leads back to statistics, which ldreshape
      // needs. Of the resulting point form only Cth is used; Eth and cove stay those of the joint
      // solution.
      ArrayPtr st = arx2arx(f1);
      ArrayPtr LD = ldreshape(field(st.get(), FAC_LD), s1, R.get());
      PointForm p =
          ldtopoint(LD.get(), forms::scalarfield(st.get(), FAC_DFM, "invalid source form"), 1);
      copyfield(C.get(), COMP_CTH, p.Cth.get());
    }
  }
  copyscalar(C.get(), COM_TYPE, predictor ? 114.0 : 14.0);
  return C;
}

// ------------------------------------------------------------ com2com

namespace {

const char* const C2C_PREDICTOR = "conversion between estimator and predictor not supported";

// Source form of a component: a cell row's first factor type plus 10, a
// structure's own type.
int sourceform(const mxArray* x) {
  if (mxIsCell(x)) {
    ArrayPtr types = cellfield(x, FAC_TYPE);
    if (!isrealdouble(types.get()) || mxIsEmpty(types.get())) fail("invalid component");
    return toint(std::trunc(mxGetPr(types.get())[0]), "invalid component") + 10;
  }
  if (!mxIsStruct(x)) fail("invalid component");
  return forms::recordtype(x, "invalid component");
}

// Adds 100 to the type of every factor of the cell row whose type is
// below 100.
void markpredictors(mxArray* cell) {
  for (std::size_t i = 0, n = numel(cell); i < n; ++i) {
    mxArray* f = mxGetCell(cell, i);
    if (!f || !mxIsStruct(f)) continue;
    const mxArray* t = field(f, FAC_TYPE);
    if (!t || !isrealdouble(t) || mxIsEmpty(t)) continue;
    double v = mxGetPr(t)[0];
    if (v < 100) copyscalar(f, FAC_TYPE, v + 100);
  }
}

}  // namespace

// Converts a component between four forms: rows of factors as statistics (11) or points (12), and
// matrix components as statistics (13) or points (14), each plus 100 for predictors. The result is
// a new array even when nothing has to change.
ArrayPtr com2com(const mxArray* x, double tv) {
  if (!std::isfinite(tv)) fail("invalid component form");
  int t0 = toint(std::trunc(tv), "invalid component form");
  switch (t0) {
    case 11: case 12: case 13: case 14: case 111: case 112: case 113: case 114: break;
    default: fail("invalid component form");
  }
  int s0 = sourceform(x);
  int s = s0, t = t0;
  // Estimators and predictors do not convert into each other; this also lets the code below take
  // 100 off both numbers together.
  if ((s < 100 && t > 100) || (s > 100 && t < 100)) fail(C2C_PREDICTOR);
  ArrayPtr r = deepcopy(x);
  if (s == t) {
    return r;
  }
  if (s == 0) fail("mixed conversions not supported");
  // Whatever Cth the predictor held is replaced by the flat one in the working copy. This gives
  // arxc2fac the nreg x nreg matrix it insists on, even if the source had it empty.
  if (s == 114) {
    const mxArray* Eth = forms::realfield(r.get(), COMP_ETH, "invalid component");
    if (!field(r.get(), COMP_CTH)) fail("invalid component");
    setfield(r.get(), COMP_CTH, scaledeye(cols(Eth), 1e10));
  }
  // With the offset gone one table serves both kinds: 114 to 111 is looked up as 1411.
  if (s > 100) {
    s -= 100;
    t -= 100;
  }
  // Steps as letters: A arx2arx, F fac2arxc, C arxc2fac.
  const char* steps = nullptr;
  // F yields form 14, and C takes 14 and yields 12, so changes of shape pass through the point
  // forms and A supplies the steps around them. For 1311: A makes 14 of 13, C makes 12, and A
  // makes 11.
  switch (s * 100 + t) {
    case 1112: steps = "A"; break;
    case 1113: steps = "AFA"; break;
    case 1114: steps = "AF"; break;
    case 1211: steps = "A"; break;
    case 1213: steps = "FA"; break;
    case 1214: steps = "F"; break;
    case 1311: steps = "ACA"; break;
    case 1312: steps = "AC"; break;
    case 1314: steps = "A"; break;
    case 1411: steps = "CA"; break;
    case 1412: steps = "C"; break;
    case 1413: steps = "A"; break;
    default: fail("invalid component");
  }
  for (const char* st = steps; *st; ++st) {
    ArrayPtr next = *st == 'A' ? arx2arx(r.get()) : *st == 'F' ? fac2arxc(r.get()) : arxc2fac(r.get());
    r = std::move(next);
  }
  // Makes sure a predictor leaves as one. A row carries the type in each factor, a matrix
  // component once in its own record; t has lost its 100 above, so it is added back.
  if (s0 >= 100) {
    if (t == 11 || t == 12) {
      markpredictors(r.get());
    } else {
      int rt = forms::recordtype(r.get(), "invalid component");
      if (rt < 100) forms::setscalar(r.get(), COM_TYPE, t + 100);
    }
  }
  return r;
}

// ------------------------------------------------------------ mix2mix

namespace {

const char* const NOTMIX = "not a mixture";

// Factor-based to component-based: component i gathers copies of the
// factors its row of coms names.
ArrayPtr tocomponents(const mxArray* mix, int e0) {
  const char* const BAD = "invalid factor-based mixture";
  const mxArray* facs = field(mix, MIX_FACS);
  const mxArray* coms = forms::realfield(mix, MIX_COMS, BAD);
  const mxArray* dfcs = forms::realfield(mix, MIX_DFCS, BAD);
  if (!facs || !mxIsCell(facs)) fail(BAD);
  // The number of components comes from dfcs. Rows of coms beyond it are ignored, while too few
  // are an error.
  std::size_t ncom = cols(dfcs), nf = cols(coms), nfac = numel(facs);
  if (rows(coms) < ncom) fail(BAD);
  const double* cm = mxGetPr(coms);
  ArrayPtr out = newcell(1, ncom);
  for (std::size_t i = 0; i < ncom; ++i) {
    ArrayPtr com = newcell(1, nf);
    for (std::size_t j = 0; j < nf; ++j) {
      double k = std::trunc(cm[i + j * rows(coms)]);
      // Written as a negated range so that NaN, which fails both comparisons, is refused as well.
      // Factor numbers count from 1, hence the - 1 below.
      if (!(k >= 1 && k <= static_cast<double>(nfac))) fail(BAD);
      const mxArray* f = mxGetCell(facs, static_cast<std::size_t>(k) - 1);
      if (!f) fail(BAD);
      // Several components may name the same factor, and each cell owns its contents, so every use
      // gets its own copy.
      setcell(com.get(), j, deepcopy(f));
    }
    // Mixture forms lie 10 above those of their components: target 23 asks for 13, and 124 for
    // 114.
    setcell(out.get(), i, com2com(com.get(), e0 - 10));
  }
  return blendbuildcomponents(out.get(), dfcs);
}

// Component-based to factor-based: the factors of component i are numbered
// (i - 1) * d + j, d the channels of the first component.
ArrayPtr tofactors(const mxArray* mix, int e0) {
  const char* const BAD = "invalid component-based mixture";
  const mxArray* Coms = field(mix, MIXC_COMS);
  const mxArray* dfcs = forms::realfield(mix, MIXC_DFCS, BAD);
  if (!Coms || !mxIsCell(Coms)) fail(BAD);
  std::size_t ncom = numel(Coms);
  if (ncom == 0) fail(BAD);
  // The converted rows are kept until all have been checked for equal length, because the size of
  // facs depends on the common d.
  std::vector<ArrayPtr> rowsof;
  std::size_t d = 0;
  for (std::size_t i = 0; i < ncom; ++i) {
    const mxArray* c = mxGetCell(Coms, i);
    if (!c) fail(BAD);
    ArrayPtr r = com2com(c, e0 - 10);
    if (i == 0) d = numel(r.get());
    if (numel(r.get()) != d)
      fail("components of the mixture model different numbers of channels");
    rowsof.push_back(std::move(r));
  }
  ArrayPtr facs = newcell(1, ncom * d);
  ArrayPtr coms = newmatrix(ncom, d);
  for (std::size_t i = 0; i < ncom; ++i)
    for (std::size_t j = 0; j < d; ++j) {
      // With 2 components of 3 channels, the first factor of the second component has k = 3 and is
      // entered in coms as number 4. Equal factors are not merged, so each component gets its own.
      std::size_t k = i * d + j;
      setcell(facs.get(), k, deepcopy(mxGetCell(rowsof[i].get(), j)));
      mxGetPr(coms.get())[i + j * ncom] = static_cast<double>(k + 1);
    }
  return blendbuildfactors(facs.get(), coms.get(), dfcs);
}

}  // namespace

int mixformof(const mxArray* mix) {
  if (!mxIsStruct(mix)) fail(NOTMIX);
  return forms::recordtype(mix, NOTMIX);
}

// Brings a mixture to form ev: 21 and 22 are built on factors, 23 and 24 on components, with 100
// added for predictors. A change within one family goes through arx2arx, a change of family
// through tocomponents or tofactors.
ArrayPtr mix2mix(const mxArray* mix, double ev) {
  int f0 = mixformof(mix);
  int e0 = toint(std::trunc(ev), "invalid mixture type");
  int f = f0, e = e0;
  if (f == e) return deepcopy(mix);
  if (f == 0) fail("mixed conversions not supported");
  if ((f < 100 && e > 100) || (f > 100 && e < 100))
    fail("conversion between estimator and predictor not supported");
  if (f > 100) {
    f -= 100;
    e -= 100;
  }
  // Tested after the offset is removed, so records that are no mixtures, such as a component of
  // type 13 or 113, end here.
  if (f < 21 || f > 24) fail(NOTMIX);
  ArrayPtr r;
  bool fbased = f <= 22, ebased = e == 21 || e == 22, cbased = e == 23 || e == 24;
  if ((f == 21 && e == 22) || (f == 22 && e == 21) || (f == 23 && e == 24) ||
      (f == 24 && e == 23))
    r = arx2arx(mix);
  else if (fbased && cbased)
    r = tocomponents(mix, e0);
  else if (!fbased && ebased)
    r = tofactors(mix, e0);
  else
    r = deepcopy(mix);
  // The helpers were given e0 with its 100, so the parts are already predictors. What is left is
  // the type of a mixture that came from components, and the states, which are taken over whole
  // from the source if it has them.
  if (f0 > 100) {
    if (f == 23 || f == 24) forms::setscalar(r.get(), TYPE, e0);
    const mxArray* st = field(mix, MIX_STATES);
    if (st) setfield(r.get(), MIX_STATES, deepcopy(st));
  }
  return r;
}

}  // namespace dyad
