// The conversions of host records between their forms: arx2arx over
// factors, components, mixtures and cells of them, arxc2fac and fac2arxc,
// and the component and mixture conversions (com2com, mix2mix) that chain
// them. Each single record is read by name into its typed value, converted
// by model/forms/convert and written back in its documented field order;
// what is dispatched here is the kind of record, the cells, and the
// mixtures, which are built anew by the mixture construction.
#include <cmath>
#include <string>
#include <vector>

#include "formsconvert.h"
#include "mixturebuild.h"
#include "../model/forms/convert.h"
#include "factorrecords.h"
#include "formsrecords.h"
#include "structs.h"

namespace dyad {

namespace {

const char* const A2A_KIND = "structure or cellarray expected as input argument of arx2arx";
const char* const A2A_TYPE = "record without a valid type in arx2arx";
constexpr FactorMessages CONVERT = FactorMessages::all(A2A_FACTOR);

// n x n identity times v.
ArrayPtr scaledeye(std::size_t n, double v) {
  ArrayPtr a = newmatrix(n, n);
  for (std::size_t i = 0; i < n; ++i) mxGetPr(a.get())[i + i * n] = v;
  return a;
}

// Sets field k of s to the scalar v through copyfield (the record made by
// a creation already holds a scalar there).
void copyscalar(mxArray* s, const Field& k, double v) {
  ArrayPtr a = newscalar(v);
  copyfield(s, k, a.get());
}

// A component as arx2arx reads it: one that models no channel is refused.
template <class C>
C withchannels(C c) {
  if (c.ychns.cols == 0) fail(A2A_COMPONENT);
  return c;
}

ArrayPtr factorpointcell(const std::vector<PointFactor>& facs) {
  ArrayPtr cell = newcell(1, facs.size());
  for (std::size_t i = 0; i < facs.size(); ++i) setcell(cell.get(), i, writepointfactor(facs[i]));
  return cell;
}

ArrayPtr factormixture(const mxArray* mix, int type) {
  const mxArray* facs = field(mix, MIX_FACS);
  const mxArray* coms = field(mix, MIX_COMS);
  const mxArray* dfcs = field(mix, MIX_DFCS);
  if (!facs || !coms || !dfcs) fail("invalid factor-based mixture in arx2arx");
  ArrayPtr converted = arx2arx(facs);
  ArrayPtr result = blendbuildfactors(converted.get(), coms, dfcs);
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

ArrayPtr arx2arx(const mxArray* x) {
  if (!x || (!mxIsStruct(x) && !mxIsCell(x))) fail(A2A_KIND);
  if (mxIsCell(x)) {
    std::size_t n = cols(x);
    ArrayPtr out = newcell(1, n);
    for (std::size_t i = 0; i < n && i < numel(x); ++i) {
      const mxArray* e = mxGetCell(x, i);
      if (!e) continue;
      setcell(out.get(), i, mxIsEmpty(e) ? deepcopy(e) : arx2arx(e));
    }
    return out;
  }
  int type = recordtype(x, A2A_TYPE);
  switch (type) {
    case rtype::FACTOR:
    case rtype::FACTOR + rtype::PREDICTOR:
      return writepointfactor(
          factortopoint(FactorReader(x, CONVERT).read(), A2A_FACTOR));
    case rtype::FACTORPOINT:
    case rtype::FACTORPOINT + rtype::PREDICTOR:
      return writefactor(
          factortostats(PointFactorReader(x, CONVERT).read(), A2A_FACTOR));
    case rtype::COMPONENT:
    case rtype::COMPONENT + rtype::PREDICTOR:
      return writepointcomponent(componenttopoint(withchannels(readcomponent(x, A2A_COMPONENT)), A2A_COMPONENT));
    case rtype::COMPONENTPOINT:
    case rtype::COMPONENTPOINT + rtype::PREDICTOR:
      return writecomponent(
          componenttostats(withchannels(readpointcomponent(x, A2A_COMPONENT, true)), A2A_COMPONENT));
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
  ArrayPtr conv = arx2arx(field(x, first));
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
  setfield(r.get(), TYPE, newscalar(to));
  return r;
}

// ------------------------------------------------------------ arxc2fac

ArrayPtr arxc2fac(const mxArray* c) {
  if (!mxIsStruct(c)) fail("input argument must be a structure in arxc2fac");
  const char* const INVALID = "invalid structure component in arxc2fac";
  PointComponent p = readpointcomponent(c, INVALID, true);
  if (p.type != rtype::COMPONENTPOINT && p.type != rtype::COMPONENTPOINT + rtype::PREDICTOR)
    fail(INVALID);
  return factorpointcell(splitcomponent(p));
}

// ------------------------------------------------------------ fac2arxc

ArrayPtr fac2arxc(const mxArray* x) {
  ArrayPtr types = cellfield(x, FAC_TYPE);
  std::size_t nf = numel(x);
  if (!isrealdouble(types.get()) || numel(types.get()) != nf) fail("invalid source form");
  const double* t = mxGetPr(types.get());
  for (std::size_t i = 1; i < nf; ++i)
    if (t[i] != t[0]) fail("factors of different types not supported");
  int t0 = toint(std::trunc(t[0]), "invalid source form");
  if (t0 != 1 && t0 != 2 && t0 != 101 && t0 != 102) fail("invalid source form");
  ArrayPtr point;
  if (t0 == 1 || t0 == 101) {
    // Every factor to the point form (all of them, whatever the shape of
    // the cell).
    point = newcell(1, nf);
    for (std::size_t i = 0; i < nf; ++i)
      setcell(point.get(), i, arx2arx(mxGetCell(x, static_cast<mwIndex>(i))));
    x = point.get();
  }
  bool predictor = t0 > 100;

  PointComponent C;
  if (nf == 1) {
    constexpr const char* BADSTR = "invalid structure: a real matrix of two rows is expected";
    constexpr FactorMessages JOIN = FactorMessages::all("invalid factor record in fac2arxc")
                                        .but(&FactorMessages::str, BADSTR)
                                        .but(&FactorMessages::strrows, BADSTR);
    PointFactorReader f(mxGetCell(x, 0), JOIN);
    f.need({FAC_YCHN, FAC_STR});
    double y = f.ychn();
    C = createpointcomponent(Matrix(1, 1, &y), f.strmatrix());
    copyinto(C.Eth, readmatrix(f.eth(), JOIN.eth));
    copyinto(C.cove, readmatrix(f.cove(), JOIN.cove));
    copyinto(C.Cth, readmatrix(f.cth(), JOIN.cth));
    C.dfm = *f.dfm();
  } else {
    std::vector<PointFactor> facs = readmemberfactors(x);
    C = joinfactors(facs);
    if (ischain(facs)) {
      // The exact parameter covariance: the first factor's statistics
      // restricted to the common regressors.
      PointFactor f1 = PointFactorReader(mxGetCell(x, 0), CONVERT).read();
      copyinto(C.Cth, chaincovariance(f1, nf));
    }
  }
  C.type = predictor ? 114.0 : 14.0;
  return writepointcomponent(C);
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
  return recordtype(x, "invalid component");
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

ArrayPtr com2com(const mxArray* x, double tv) {
  if (!std::isfinite(tv)) fail("invalid component form");
  int t0 = toint(std::trunc(tv), "invalid component form");
  switch (t0) {
    case 11: case 12: case 13: case 14: case 111: case 112: case 113: case 114: break;
    default: fail("invalid component form");
  }
  int s0 = sourceform(x);
  int s = s0, t = t0;
  if ((s < 100 && t > 100) || (s > 100 && t < 100)) fail(C2C_PREDICTOR);
  ArrayPtr r = deepcopy(x);
  if (s == t) {
    return r;
  }
  if (s == 0) fail("mixed conversions not supported");
  if (s == 114) {
    RecordReader c(r.get(), "invalid component");
    const mxArray* Eth = c.real(COMP_ETH, "invalid component");
    c.need({COMP_CTH}, "invalid component");
    setfield(r.get(), COMP_CTH, scaledeye(cols(Eth), 1e10));
  }
  if (s > 100) {
    s -= 100;
    t -= 100;
  }
  // The route between the four forms runs through the point forms: each
  // step switches statistics and point form (arx2arx), joins a row of
  // point-form factors into a component (fac2arxc) or splits a point-form
  // component into factors (arxc2fac).
  using Step = ArrayPtr (*)(const mxArray*);
  const Step A = arx2arx, F = fac2arxc, C = arxc2fac;
  const Step route[4][4][3] = {
      // to:  11                 12                 13                 14
      {{nullptr}, {A}, {A, F, A}, {A, F}},   // from 11
      {{A}, {nullptr}, {F, A}, {F}},         // from 12
      {{A, C, A}, {A, C}, {nullptr}, {A}},   // from 13
      {{C, A}, {C}, {A}, {nullptr}}};        // from 14
  auto isform = [](int f) { return f >= rtype::FACTORROW && f <= rtype::COMPONENTPOINT; };
  if (!isform(s) || !isform(t) || s == t) fail("invalid component");
  for (Step step : route[s - rtype::FACTORROW][t - rtype::FACTORROW]) {
    if (!step) break;
    ArrayPtr next = step(r.get());
    r = std::move(next);
  }
  if (s0 >= 100) {
    if (t == 11 || t == 12) {
      markpredictors(r.get());
    } else {
      int rt = recordtype(r.get(), "invalid component");
      if (rt < 100) setfield(r.get(), COM_TYPE, newscalar(t + 100));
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
  RecordReader m(mix, BAD);
  const mxArray* coms = m.real(MIX_COMS, BAD);
  const mxArray* dfcs = m.real(MIX_DFCS, BAD);
  if (!facs || !mxIsCell(facs)) fail(BAD);
  std::size_t ncom = cols(dfcs), nf = cols(coms), nfac = numel(facs);
  if (rows(coms) < ncom) fail(BAD);
  const double* cm = mxGetPr(coms);
  ArrayPtr out = newcell(1, ncom);
  for (std::size_t i = 0; i < ncom; ++i) {
    ArrayPtr com = newcell(1, nf);
    for (std::size_t j = 0; j < nf; ++j) {
      double k = std::trunc(cm[i + j * rows(coms)]);
      if (!(k >= 1 && k <= static_cast<double>(nfac))) fail(BAD);
      const mxArray* f = mxGetCell(facs, static_cast<std::size_t>(k) - 1);
      if (!f) fail(BAD);
      setcell(com.get(), j, deepcopy(f));
    }
    setcell(out.get(), i, com2com(com.get(), e0 - 10));
  }
  return blendbuildcomponents(out.get(), dfcs);
}

// Component-based to factor-based: the factors of component i are numbered
// (i - 1) * d + j, d the channels of the first component.
ArrayPtr tofactors(const mxArray* mix, int e0) {
  const char* const BAD = "invalid component-based mixture";
  const mxArray* Coms = field(mix, MIXC_COMS);
  const mxArray* dfcs = RecordReader(mix, BAD).real(MIXC_DFCS, BAD);
  if (!Coms || !mxIsCell(Coms)) fail(BAD);
  std::size_t ncom = numel(Coms);
  if (ncom == 0) fail(BAD);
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
      std::size_t k = i * d + j;
      setcell(facs.get(), k, deepcopy(mxGetCell(rowsof[i].get(), j)));
      mxGetPr(coms.get())[i + j * ncom] = static_cast<double>(k + 1);
    }
  return blendbuildfactors(facs.get(), coms.get(), dfcs);
}

}  // namespace

int mixformof(const mxArray* mix) {
  if (!mxIsStruct(mix)) fail(NOTMIX);
  return recordtype(mix, NOTMIX);
}

namespace {

// Refuses the square array `a` (when it is one) at its first entry that
// spoils positive definiteness: a diagonal entry that is not positive, an
// entry that is not finite (only the diagonal when `diagonal`). The
// message names part k of the kind and the field `name` of the entry.
void refuseindefinite(const mxArray* a, bool diagonal, const char* kind, std::size_t k,
                      const char* name) {
  if (!isrealdouble(a)) return;
  const std::size_t n = rows(a);
  if (n == 0 || numel(a) != n * n) return;
  const double* v = mxGetPr(a);
  for (std::size_t j = 0; j < n; ++j)
    for (std::size_t i = diagonal ? j : 0; i < (diagonal ? j + 1 : n); ++i) {
      const double x = v[i + j * n];
      if (i == j ? !(x > 0 && std::isfinite(x)) : !std::isfinite(x))
        failf("%s %zu: the statistics are not positive definite (%s(%zu,%zu) = %s)", kind, k + 1,
              name, i + 1, j + 1, numtext(x).c_str());
    }
}

void checkparts(const mxArray* parts, const char* kind, bool point) {
  if (!parts || !mxIsCell(parts)) return;
  for (std::size_t k = 0; k < numel(parts); ++k) {
    const mxArray* e = mxGetCell(parts, k);
    if (!e || !mxIsStruct(e)) continue;
    if (!point) {
      refuseindefinite(field(e, FAC_LD), false, kind, k, "LD");
      continue;
    }
    const mxArray* cove = field(e, FACP_COVE);
    if (cove && isrealdouble(cove) && numel(cove) > 0) {
      const double v = mxGetPr(cove)[0];
      if (!(v > 0 && std::isfinite(v)))
        failf("%s %zu: the statistics are not positive definite (cove = %s)", kind, k + 1,
              numtext(v).c_str());
    }
    refuseindefinite(field(e, FACP_CTH), true, kind, k, "Cth");
  }
}

}  // namespace

void checkdefinite(const mxArray* mix, bool points) {
  if (!mix || !mxIsStruct(mix) || numel(mix) != 1) return;
  const mxArray* t = field(mix, TYPE);
  if (!t || !isrealdouble(t) || numel(t) == 0 || !std::isfinite(mxGetPr(t)[0])) return;
  double type = std::trunc(mxGetPr(t)[0]);
  if (type > 100) type -= 100;
  if (type == 21) checkparts(field(mix, MIX_FACS), "factor", false);
  if (type == 23) checkparts(field(mix, MIXC_COMS), "component", false);
  if (type == 22 && points) checkparts(field(mix, MIX_FACS), "factor", true);
}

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
  if (f0 > 100) {
    if (f == 23 || f == 24) setfield(r.get(), TYPE, newscalar(e0));
    const mxArray* st = field(mix, MIX_STATES);
    if (st) setfield(r.get(), MIX_STATES, deepcopy(st));
  }
  return r;
}

}  // namespace dyad
