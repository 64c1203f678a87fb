/*
 * Moves matrix ARX components, canonical forms and rows of point-form factors between host
 * structures and the typed values the kernels of model/forms take. The readers go through a record
 * field by field and stop at the first one that is absent or of the wrong kind, so no kernel
 * starts on a half-read record. The writers build a fresh structure from a schema and fill it by
 * field name. The host-array functions at the end chain the two around one kernel call;
 * shapereduce alone starts its result from a copy of the caller's record.
 */
#include "formsrecords.h"

#include <cmath>

#include "factorrecords.h"
#include "formsutil.h"
#include "structs.h"

namespace dyad {

namespace {

const char* const NOTCOMPONENT = "matrix ARX component in point form expected";
const char* const NOTCANONICAL = "canonical form expected";

// A regressor structure field: present, empty or a real matrix of two rows.
Matrix readstr(const mxArray* s, const Field& k, const char* message) {
  // An absent field and an empty one are different cases: absent ends the command, while an empty
  // structure passes checkstr and stands for no regressors.
  const mxArray* str = field(s, k);
  if (!str) fail(message);
  forms::checkstr(str, message);
  return readmatrix(str, message);
}

Matrix readreal(const mxArray* s, const Field& k, const char* message) {
  return readmatrix(forms::realfield(s, k, message), message);
}

}  // namespace

// With withcth false the field Cth is not looked at, so a record lacking it is still accepted and
// p.Cth keeps its default value. Pass true whenever the result is to be used for its Cth.
PointComponent readpointcomponent(const mxArray* c, const char* message, bool withcth) {
  if (!c || !mxIsStruct(c)) fail(message);
  PointComponent p;
  p.ychns = readreal(c, COM_YCHNS, message);
  p.str = readstr(c, COM_STR, message);
  p.dfm = forms::scalarfield(c, COM_DFM, message);
  p.type = forms::recordtype(c, message);
  p.cove = readreal(c, COMP_COVE, message);
  p.Eth = readreal(c, COMP_ETH, message);
  if (withcth) p.Cth = readreal(c, COMP_CTH, message);
  return p;
}

Canonical readcanonical(const mxArray* k, const char* message) {
  if (!k || !mxIsStruct(k)) fail(message);
  Canonical c;
  c.ychns = readreal(k, CAN_YCHNS, message);
  c.str = readstr(k, CAN_STR, message);
  c.dfm = forms::scalarfield(k, CAN_DFM, message);
  c.type = forms::recordtype(k, message);
  c.cove = readreal(k, CAN_COVE, message);
  c.Eth = readreal(k, CAN_ETH, message);
  return c;
}

// Eth and cove come from each cell in turn, but the channels are gathered in one call beforehand,
// so a bad channel is reported before any fault in the factors' other fields.
std::vector<PointFactor> readmemberfactors(const mxArray* x) {
  const char* const MEMBERFACTOR = "point-form factors (type 2 or 102) expected in shapemembernormal";
  const char* const MEMBERSTR = "invalid factor structure in shapemembernormal";
  // The channels as cellfield gathers them: a number from every factor.
  ArrayPtr ychnrow = cellfield(x, FAC_YCHN);
  std::size_t nf = numel(x);
  // One channel per factor is needed because ychn[l] is indexed up to nf - 1 below; a shorter row
  // would be read past its end.
  if (!isrealdouble(ychnrow.get()) || numel(ychnrow.get()) != nf) fail(MEMBERSTR);
  const double* ychn = mxGetPr(ychnrow.get());
  std::vector<PointFactor> facs(nf);
  for (std::size_t l = 0; l < nf; ++l) {
    const mxArray* f = mxGetCell(x, static_cast<mwIndex>(l));
    if (!f || !mxIsStruct(f)) fail(MEMBERFACTOR);
    PointFactor& p = facs[l];
    p.ychn = ychn[l];
    p.type = forms::recordtype(f, MEMBERFACTOR);
    // Statistics factors (type 1 or 101) keep LD instead of Eth and cove, so they are turned away
    // here, before those fields are asked for.
    if (p.type != rtype::FACTORPOINT && p.type != rtype::FACTORPOINT + rtype::PREDICTOR)
      fail(MEMBERFACTOR);
    p.str = readstr(f, FAC_STR, MEMBERSTR);
    p.Eth = readreal(f, FACP_ETH, MEMBERFACTOR);
    // Only the number of coefficients is compared, not their shape: a str of 2 x 3 needs three
    // values, as a row or as a column, and an empty str needs an empty Eth.
    if (p.Eth.size() != strcols(p.str)) fail("Eth incompatible with the structure in shapemembernormal");
    // The noise variance of a single factor is a scalar; it is wrapped as a 1 x 1 matrix because
    // PointFactor holds cove as a Matrix.
    double cove = forms::scalarfield(f, FACP_COVE, MEMBERFACTOR);
    p.cove = Matrix(1, 1, &cove);
    p.dfm = forms::scalarfield(f, FAC_DFM, MEMBERFACTOR);
    // Runs last because it takes the whole factor, so every field of p must be filled by then.
    checkmemberfactor(p);
  }
  return facs;
}

// The field order of the record is fixed by the schema given to newstruct. The setfield calls go
// by name, so reordering them does not alter the layout, but leaving one out would leave that
// field unset.
ArrayPtr writecomponent(const Component& c) {
  ArrayPtr r = newstruct(COMPONENT_SCHEMA.n, COMPONENT_SCHEMA.names);
  setfield(r.get(), COM_YCHNS, writematrix(c.ychns));
  setfield(r.get(), COM_STR, writematrix(c.str));
  setfield(r.get(), COM_DFM, newscalar(c.dfm));
  setfield(r.get(), COM_TYPE, newscalar(c.type));
  setfield(r.get(), COM_LD, writematrix(c.LD));
  return r;
}

// The first four fields share the COM_ keys with the statistics form; only what follows type
// differs. Cth is written as it stands, so c must come from a kernel or a reader that filled it.
ArrayPtr writepointcomponent(const PointComponent& c) {
  ArrayPtr r = newstruct(COMPONENTPOINT_SCHEMA.n, COMPONENTPOINT_SCHEMA.names);
  setfield(r.get(), COM_YCHNS, writematrix(c.ychns));
  setfield(r.get(), COM_STR, writematrix(c.str));
  setfield(r.get(), COM_DFM, newscalar(c.dfm));
  setfield(r.get(), COM_TYPE, newscalar(c.type));
  setfield(r.get(), COMP_COVE, writematrix(c.cove));
  setfield(r.get(), COMP_ETH, writematrix(c.Eth));
  setfield(r.get(), COMP_CTH, writematrix(c.Cth));
  return r;
}

ArrayPtr writecanonical(const Canonical& k) {
  ArrayPtr r = newstruct(CANONICAL_SCHEMA.n, CANONICAL_SCHEMA.names);
  setfield(r.get(), CAN_YCHNS, writematrix(k.ychns));
  setfield(r.get(), CAN_STR, writematrix(k.str));
  setfield(r.get(), CAN_DFM, newscalar(k.dfm));
  setfield(r.get(), CAN_TYPE, newscalar(k.type));
  setfield(r.get(), CAN_COVE, writematrix(k.cove));
  setfield(r.get(), CAN_ETH, writematrix(k.Eth));
  return r;
}

// ------------------------------------------------------------ host-array forms

namespace {

const char* const BADYCHNS = "modelled channels must be a real matrix";
const char* const BADSTR = "invalid structure: a real matrix of two rows is expected";

// Both arrays are tested before either is converted, so *y and *s are still untouched when one of
// these tests fails.
void readcreation(const mxArray* ychns, const mxArray* str, Matrix* y, Matrix* s) {
  if (!isrealdouble(ychns)) fail(BADYCHNS);
  forms::checkstr(str, BADSTR);
  *y = readmatrix(ychns, BADYCHNS);
  *s = readmatrix(str, BADSTR);
}

}  // namespace

ArrayPtr comarx(const mxArray* ychns, const mxArray* str) {
  Matrix y, s;
  readcreation(ychns, str, &y, &s);
  return writecomponent(createcomponent(y, s));
}

ArrayPtr membercreatepoint(const mxArray* ychns, const mxArray* str) {
  Matrix y, s;
  readcreation(ychns, str, &y, &s);
  return writepointcomponent(createpointcomponent(y, s));
}

// Cth is not requested, since the canonical form has no field to carry it.
ArrayPtr shapetonormal(const mxArray* c) {
  return writecanonical(tonormal(readpointcomponent(c, NOTCOMPONENT, false)));
}

ArrayPtr shapemembernormal(const mxArray* x, int* chain) {
  return writecanonical(membernormal(readmemberfactors(x), chain));
}

ArrayPtr shapefromnormal(const mxArray* k) {
  return writepointcomponent(fromnormal(readcanonical(k, NOTCANONICAL)));
}

ArrayPtr shapereduce(const mxArray* k, const mxArray* sel) {
  Canonical c = readcanonical(k, NOTCANONICAL);
  // The reader tests fields one at a time; this check takes the record as a whole and must come
  // before reducenormal works on it.
  checkcanonical(c);
  if (!isrealdouble(sel)) fail("selected channels must be a real matrix");
  // sel is flattened in column-major order, so a row and a column select alike. With sel = [3 1]
  // channel 3 ends up next to last and channel 1 last.
  std::vector<double> s(mxGetPr(sel), mxGetPr(sel) + numel(sel));
  Canonical r = reducenormal(c, s);
  // The result is the caller's record with its equations replaced.
  ArrayPtr R = deepcopy(k);
  // These four fields are replaced together because they describe the same reordered equations.
  // dfm and type are not written, so the copy keeps the caller's values.
  setfield(R.get(), CAN_STR, writematrix(r.str));
  setfield(R.get(), CAN_YCHNS, writematrix(r.ychns));
  setfield(R.get(), CAN_ETH, writematrix(r.Eth));
  setfield(R.get(), CAN_COVE, writematrix(r.cove));
  return R;
}

// b must already be a real double array of a's size: only a's row and column counts are passed on,
// and nothing is allocated or tested here.
void diaginv(const mxArray* a, mxArray* b) {
  dyad::diaginv(mxGetPr(a), rows(a), cols(a), mxGetPr(b));
}

}  // namespace dyad
