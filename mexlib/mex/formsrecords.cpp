/*
 * Turns host records of matrix ARX components, canonical forms and rows of factors into typed
 * values, and typed results back into new records. The conversions here follow one path: a reader
 * checks and copies the fields, a numeric routine computes on the copies, and a writer builds the
 * output, so input records stay unchanged. Failure messages come from the caller or from the
 * constants here, which lets the same reader serve several commands. Two functions differ:
 * shapereduce patches a copy of its input record, and diaginv writes straight into an array the
 * caller supplies.
 */
#include "formsrecords.h"

#include <cmath>

#include "factorrecords.h"
#include "structs.h"

namespace dyad {

namespace {

const char* const NOTCOMPONENT = "matrix ARX component in point form expected";
const char* const NOTCANONICAL = "canonical form expected";

// The fields every matrix ARX component and canonical form begins with:
// ychns, str, dfm, type.
template <class C>
void readhead(const RecordReader& r, C& out, const char* message) {
  out.ychns = r.matrix(COM_YCHNS, message);
  out.str = r.strmatrix(COM_STR, message);
  out.dfm = r.number(COM_DFM, message);
  // The code is stored without being compared with an expected one, so a caller that accepts only
  // certain forms must test it, as arxc2fac does.
  out.type = r.type(message);
}

}  // namespace

Component readcomponent(const mxArray* c, const char* message) {
  RecordReader r(c, message);
  Component p;
  readhead(r, p, message);
  p.LD = r.matrix(COM_LD, message);
  return p;
}

PointComponent readpointcomponent(const mxArray* c, const char* message, bool withcth) {
  RecordReader r(c, message);
  PointComponent p;
  readhead(r, p, message);
  p.cove = r.matrix(COMP_COVE, message);
  p.Eth = r.matrix(COMP_ETH, message);
  // Without withcth, p.Cth stays as constructed and a record lacking that field is still accepted;
  // shapetonormal relies on this because a canonical form carries no Cth.
  if (withcth) p.Cth = r.matrix(COMP_CTH, message);
  return p;
}

Canonical readcanonical(const mxArray* k, const char* message) {
  RecordReader r(k, message);
  Canonical c;
  readhead(r, c, message);
  c.cove = r.matrix(CAN_COVE, message);
  c.Eth = r.matrix(CAN_ETH, message);
  return c;
}

std::vector<PointFactor> readmemberfactors(const mxArray* x) {
  constexpr const char* MEMBERFACTOR = "point-form factors (type 2 or 102) expected in shapemembernormal";
  constexpr const char* MEMBERSTR = "invalid factor structure in shapemembernormal";
  constexpr FactorMessages MEMBER = FactorMessages::all(MEMBERFACTOR)
                                        .but(&FactorMessages::str, MEMBERSTR)
                                        .but(&FactorMessages::strrows, MEMBERSTR);
  // The channels as cellfield gathers them: a number from every factor.
  ArrayPtr ychnrow = cellfield(x, FAC_YCHN);
  std::size_t nf = numel(x);
  // One number per factor is required before the loop, which is what makes ychn[l] valid for every
  // l below nf.
  if (!isrealdouble(ychnrow.get()) || numel(ychnrow.get()) != nf) fail(MEMBERSTR);
  const double* ychn = mxGetPr(ychnrow.get());
  std::vector<PointFactor> facs(nf);
  for (std::size_t l = 0; l < nf; ++l) {
    PointFactorReader r(mxGetCell(x, static_cast<mwIndex>(l)), MEMBER);
    PointFactor& p = facs[l];
    p.ychn = ychn[l];
    p.type = r.type();
    // Only codes 2 and 102 pass; fac2arxc therefore converts rows of type 1 or 101 to point form
    // before it calls here.
    if (p.type != rtype::FACTORPOINT && p.type != rtype::FACTORPOINT + rtype::PREDICTOR)
      fail(MEMBERFACTOR);
    p.str = r.strmatrix();
    p.Eth = readmatrix(r.eth(), MEMBERFACTOR);
    // There is one coefficient per regressor column: a 2 x 3 structure needs an Eth of exactly 3
    // numbers, whether stored as a row or a column.
    if (p.Eth.size() != strcols(p.str)) fail("Eth incompatible with the structure in shapemembernormal");
    double cove = r.number(FACP_COVE, MEMBERFACTOR);
    p.cove = Matrix(1, 1, &cove);
    p.dfm = *r.dfm();
    // This runs last because it is given the whole factor. Cth is never read here, so code that
    // needs it, such as the chain case of fac2arxc, must read that factor again.
    checkmemberfactor(p);
  }
  return facs;
}

ArrayPtr writecomponent(const Component& c) {
  // Values are matched to the schema by position, so this list must keep the schema's field order.
  return writerecord(schema::COMPONENT, {writematrix(c.ychns), writematrix(c.str), newscalar(c.dfm),
                                         newscalar(c.type), writematrix(c.LD)});
}

ArrayPtr writepointcomponent(const PointComponent& c) {
  return writerecord(schema::COMPONENTPOINT,
                     {writematrix(c.ychns), writematrix(c.str), newscalar(c.dfm), newscalar(c.type),
                      writematrix(c.cove), writematrix(c.Eth), writematrix(c.Cth)});
}

ArrayPtr writecanonical(const Canonical& k) {
  return writerecord(schema::CANONICAL,
                     {writematrix(k.ychns), writematrix(k.str), newscalar(k.dfm), newscalar(k.type),
                      writematrix(k.cove), writematrix(k.Eth)});
}

// ------------------------------------------------------------ host-array forms

namespace {

const char* const BADYCHNS = "modelled channels must be a real matrix";
const char* const BADSTR = "invalid structure: a real matrix of two rows is expected";

void readcreation(const mxArray* ychns, const mxArray* str, Matrix* y, Matrix* s) {
  // Both arguments are checked before either is copied, and ychns goes first, so its message wins
  // when both are bad.
  if (!isrealdouble(ychns)) fail(BADYCHNS);
  checkstr(str, BADSTR, BADSTR);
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
  checkcanonical(c);
  if (!isrealdouble(sel)) fail("selected channels must be a real matrix");
  // The selection is flattened in column-major order, so a 1 x 3 row and a 3 x 1 column give the
  // same channel order.
  std::vector<double> s(mxGetPr(sel), mxGetPr(sel) + numel(sel));
  Canonical r = reducenormal(c, s);
  // The result is the caller's record with its equations replaced.
  ArrayPtr R = deepcopy(k);
  // Only these four fields are replaced; dfm, type and whatever else the caller's record holds
  // carry over from k.
  setfield(R.get(), CAN_STR, writematrix(r.str));
  setfield(R.get(), CAN_YCHNS, writematrix(r.ychns));
  setfield(R.get(), CAN_ETH, writematrix(r.Eth));
  setfield(R.get(), CAN_COVE, writematrix(r.cove));
  return R;
}

void diaginv(const mxArray* a, mxArray* b) {
  // The dimensions are taken from a alone, so b must already have room for as many elements.
  dyad::diaginv(mxGetPr(a), rows(a), cols(a), mxGetPr(b));
}

}  // namespace dyad
