// Projection records: reading the components and mixtures to project,
// building the projected factors, the projection record and the projected
// mixture, and the predictor component of one evaluation. The numbers come
// from model/forms/projection.
#include "projectrecords.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "../core/limits.h"
#include "datasource.h"
#include "factorrecords.h"
#include "formsconvert.h"
#include "formsrecords.h"
#include "shared.h"
#include "structs.h"
#include "../model/design/target.h"
#include "../model/forms/projection.h"
#include "../model/mixture/build.h"

namespace dyad {

namespace {

const char* const NOTMIXTURE = "mixture expected";
const char* const NOSTATES = "the mixture's states do not hold its modelled channels";
const char* const BADFACS = "Facs of the mixture must be a cell of factors";
const char* const BADCOMS = "coms of the mixture must list a factor of Facs for every component";
const char* const BADDFCS = "dfcs of the mixture must be a non-empty row";
const char* const BADCHANNELS = "channels must be given as a real numeric row";
const char* const BADCOMPONENT = "first argument must be a component";
const char* const TWICE = "a component models a channel twice";
const char* const BADAUX = "second input must be the auxiliary cell of a projected component";
const char* const BADPRO = "first input must be the cell of the factors of a projected component";
const char* const BADFACTOR = "projected factor expected (fields str, cove, Eth and states.pstr)";
const char* const BADDV = "data vector must be a real matrix";
const char* const BADSTRC = "target structure must be a real matrix of two rows";
const char* const BADSEL = "sel selects more factors than a component has";
const char* const NOTPROJECTED = "projected mixture expected (fields Facs, coms and states)";

// The values of a channel list: null or empty gives none.
std::vector<double> values(const mxArray* a, const char* message) {
  if (!a || mxIsEmpty(a)) return {};
  const double* p = doubles(a, message);
  return std::vector<double>(p, p + numel(a));
}

bool contains(const std::vector<double>& v, double x) {
  for (double y : v)
    if (y == x) return true;
  return false;
}

// The number of distinct values as sortuniq counts them.
std::size_t distinct(const std::vector<double>& v) {
  return ascendingdistinct(v.data(), v.size()).size();
}

// The 1-based index held at element k of a, checked against 1 ... n.
std::size_t index(const double* a, std::size_t k, std::size_t n, const char* message) {
  // NaN and infinity are refused before truncation, and the range is tested after it. With n = 3 a
  // value of 3.5 counts as 3, while 0.9 becomes 0 and is refused. Callers subtract 1 to address an
  // array.
  double v = a[k];
  if (!std::isfinite(v)) fail(message);
  double t = std::trunc(v);
  if (t < 1.0 || t > static_cast<double>(n)) fail(message);
  return static_cast<std::size_t>(t);
}

// Only the third default is wanted; c and r are there because termdefaults writes three values.
double defaultdfm() {
  double c, r, n;
  termdefaults('a', &c, &r, &n);
  return n;
}

// The projected factor (type 102) record of f, the positions of its
// regressors in states.pstr.
ArrayPtr profac(const project::ProjectedFactor& f) {
  std::size_t n = f.cols();
  PointFactor p;
  p.ychn = f.ychn;
  p.str = Matrix(2, n, f.str.data());
  p.dfm = defaultdfm();
  p.type = rtype::FACTORPOINT + rtype::PREDICTOR;
  p.cove = Matrix(1, 1, &f.cove);
  p.Eth = Matrix(1, n, f.eth.data());
  ArrayPtr r = writepointfactor(p);
  ArrayPtr pstr = f.pstr.empty() ? newmatrix(0, 0) : matrixof(1, n, f.pstr.data());
  setfield(r.get(), PFAC_STATES, writerecord(schema::PROFACSTATES, {std::move(pstr)}));
  return r;
}

}  // namespace

ComProjection com2pro(const mxArray* x, const mxArray* pchns, const mxArray* cchns) {
  if (!x) fail("chtelo by to nejaky vstup!");
  const mxArray* typed = nullptr;
  if (mxIsStruct(x)) {
    typed = x;
  } else if (mxIsCell(x)) {
    if (numel(x) == 0) fail(BADCOMPONENT);
    typed = mxGetCell(x, 0);
    if (!typed || !mxIsStruct(typed)) fail(BADCOMPONENT);
  } else {
    fail(BADCOMPONENT);
  }
  int type = recordtype(typed, BADCOMPONENT);
  ArrayPtr facs = com2com(x, type >= 100 ? 112.0 : 12.0);

  // The channels of the component, each once.
  std::size_t ny = numel(facs.get());
  ArrayPtr chrow = cellfield(facs.get(), FAC_YCHN);
  if (!isrealdouble(chrow.get()) || numel(chrow.get()) != ny) fail(BADCOMPONENT);
  std::vector<double> channels(mxGetPr(chrow.get()), mxGetPr(chrow.get()) + ny);
  if (distinct(channels) != ny) fail(TWICE);

  std::vector<double> cv = values(cchns, BADCHANNELS);
  std::vector<double> pv = values(pchns, BADCHANNELS);
  if (pv.empty()) pv = project::setdelta(channels.data(), ny, cv.data(), cv.size());
  std::vector<double> sel = pv;
  sel.insert(sel.end(), cv.begin(), cv.end());
  if (distinct(sel) != sel.size())
    fail("predicted channels and channels in condition must be distinct");
  for (double s : sel)
    if (!contains(channels, s)) fail("a channel to project is not modelled by the component");
  std::size_t np = pv.size(), nc = cv.size(), m = ny - np - nc;

  // The canonical form with the other channels first, then the predicted
  // ones, then those in condition.
  Canonical R = reducenormal(membernormal(readmemberfactors(facs.get()), nullptr), sel);
  project::ReducedForm form;
  form.ny = R.Eth.rows;
  form.ncol = R.Eth.cols;
  form.E = R.Eth.data();
  form.cove = R.cove.data();
  form.str = R.str.data();
  project::Projection p = project::projectform(form, m, np, nc);

  ComProjection out;
  out.factors = newcell(1, ny);
  for (std::size_t k = 0; k < ny; ++k) setcell(out.factors.get(), k, profac(p.factors[k]));
  out.aux = newcell(1, 7);
  setcell(out.aux.get(), 0, matrixof(2, p.ncolR, p.S.data()));
  setcell(out.aux.get(), 1, matrixof(np, np, p.V.data()));
  setcell(out.aux.get(), 2, valuesrow(p.W));
  setcell(out.aux.get(), 3, valuesrow(p.Q));
  setcell(out.aux.get(), 4, valuesrow(pv));
  setcell(out.aux.get(), 5, valuesrow(cv));
  setcell(out.aux.get(), 6, valuesrow(p.zerodelayed));
  return out;
}

namespace {

// The predicted channels pv and those in condition cv, each distinct and
// modelled by the mixture, none in both.
void readprojectionchannels(const mxArray* mix, const mxArray* pchns, const mxArray* cchns,
                            std::vector<double>& pv, std::vector<double>& cv) {
  const mxArray* states = RecordReader(mix, NOSTATES).structure(MIX_STATES, NOSTATES);
  const mxArray* modelled = RecordReader(states, NOSTATES).real(PRO_MODELLED, NOSTATES);
  std::vector<double> mv = values(modelled, NOSTATES);
  pv = values(pchns, BADCHANNELS);
  cv = values(cchns, BADCHANNELS);
  if (distinct(pv) != pv.size()) fail("predicted channels are not unique");
  for (double p : pv)
    if (!contains(mv, p)) fail("invalid predicted channel");
  if (!cv.empty()) {
    if (distinct(cv) != cv.size()) fail("channels in condition are not unique");
    for (double c : cv)
      if (!contains(mv, c)) fail("invalid channel in condition");
    for (double c : cv)
      if (contains(pv, c)) fail("predicted channel as channel in condition");
  }
}

// The mixture in point form (types 22, 122): mix itself, or its conversion
// kept in *converted; both checked positive definite.
const mxArray* pointformof(const mxArray* mix, ArrayPtr* converted) {
  int type = recordtype(mix, NOTMIXTURE);
  checkdefinite(mix, true);
  if (type == 22 || type == 122) return mix;
  *converted = mix2mix(mix, type >= 100 ? 122.0 : 22.0);
  checkdefinite(converted->get(), true);
  return converted->get();
}

// What projection reads of a point mixture: its factors, the ncom x ny
// factor indices coms (rows beyond ncom unused) and the counts dfcs.
struct PointMixView {
  const mxArray* facs;
  const mxArray* dfcs;
  const double* coms;
  std::size_t comsrows, ncom, ny;

  // The factor record of entry (i, j) of coms.
  const mxArray* factor(std::size_t i, std::size_t j) const {
    const mxArray* f = mxGetCell(facs, index(coms, i + j * comsrows, numel(facs), BADCOMS) - 1);
    if (!f || !mxIsStruct(f)) fail(BADFACS);
    return f;
  }
};

PointMixView pointmixview(const mxArray* work) {
  PointMixView v;
  RecordReader m(work, BADFACS);
  v.facs = m.present(MIX_FACS, BADFACS);
  if (!mxIsCell(v.facs)) fail(BADFACS);
  const mxArray* coms = m.real(MIX_COMS, BADCOMS);
  v.dfcs = m.real(MIX_DFCS, BADDFCS);
  v.ncom = cols(v.dfcs);
  v.ny = cols(coms);
  if (v.ncom == 0 || rows(v.dfcs) != 1) fail(BADDFCS);
  if (v.ny == 0 || rows(coms) < v.ncom) fail(BADCOMS);
  v.coms = mxGetPr(coms);
  v.comsrows = rows(coms);
  return v;
}

// The projections of every component: their factors in one cell with the
// coms that index them, their auxiliary cells, and the union of their
// zero-delayed channels.
struct ProjectedComponents {
  ArrayPtr facs, coms, comaux;
  std::vector<double> zerodelayed;
};

ProjectedComponents projectcomponents(const PointMixView& v, const mxArray* prow, const mxArray* crow) {
  std::size_t ncom = v.ncom, ny = v.ny;
  ProjectedComponents out;
  out.facs = newcell(1, ncom * ny);
  out.coms = newmatrix(ncom, ny);
  out.comaux = newcell(1, ncom);
  for (std::size_t i = 0; i < ncom; ++i) {
    ArrayPtr com = newcell(1, ny);
    for (std::size_t j = 0; j < ny; ++j) setcell(com.get(), j, deepcopy(v.factor(i, j)));
    ComProjection cp = com2pro(com.get(), prow, crow);
    for (std::size_t j = 0; j < ny; ++j) {
      setcell(out.facs.get(), i * ny + j, deepcopy(mxGetCell(cp.factors.get(), j)));
      mxGetPr(out.coms.get())[i + j * ncom] = static_cast<double>(i * ny + j + 1);
    }
    const mxArray* z = mxGetCell(cp.aux.get(), 6);
    std::vector<double> joined = out.zerodelayed;
    joined.insert(joined.end(), mxGetPr(z), mxGetPr(z) + numel(z));
    ArrayPtr u = sortuniq(joined.data(), joined.size());
    out.zerodelayed.assign(mxGetPr(u.get()), mxGetPr(u.get()) + numel(u.get()));
    setcell(out.comaux.get(), i, std::move(cp.aux));
  }
  return out;
}

}  // namespace

ArrayPtr mix2pro(const mxArray* mix, const mxArray* pchns, const mxArray* cchns) {
  if (!mix || !mxIsStruct(mix)) fail(NOTMIXTURE);
  std::vector<double> pv, cv;
  readprojectionchannels(mix, pchns, cchns, pv, cv);
  ArrayPtr converted;
  const mxArray* work = pointformof(mix, &converted);
  PointMixView v = pointmixview(work);
  // No predicted channels given: those of component 1 not in condition.
  if (pv.empty()) {
    std::vector<double> first(v.ny);
    for (std::size_t j = 0; j < v.ny; ++j)
      first[j] = FactorHeadReader(v.factor(0, j), FactorMessages::all(BADFACS)).ychn();
    pv = project::setdelta(first.data(), v.ny, cv.data(), cv.size());
  }
  ArrayPtr prow = valuesrow(pv), crow = valuesrow(cv);
  ProjectedComponents pc = projectcomponents(v, prow.get(), crow.get());

  RecordReader ws(RecordReader(work, NOSTATES).structure(MIX_STATES, NOSTATES), NOSTATES);
  const mxArray* wmod = ws.present(PRO_MODELLED, NOSTATES);
  const mxArray* wnot = ws.present(PRO_NOTMODELLED, NOSTATES);
  ArrayPtr pro = writerecord(schema::PROJECTION,
                             {deepcopy(wmod), deepcopy(wnot), std::move(prow), std::move(crow),
                              valuesrow(pc.zerodelayed), std::move(pc.comaux)});
  return writerecord(schema::MIXTURE, {std::move(pc.facs), std::move(pc.coms), deepcopy(v.dfcs),
                                       newscalar(122.0), std::move(pro)});
}

ArrayPtr shapedelta(const mxArray* a, const mxArray* b) {
  const char* message = "inputs must be real numeric arrays";
  std::vector<double> av = values(a, message), bv = values(b, message);
  std::vector<double> d = project::setdelta(av.data(), av.size(), bv.data(), bv.size());
  return matrixof(1, d.size(), d.data());
}

namespace {

// What the auxiliary cell of a projected component holds: the structure S
// of the regressors, the conditional covariance V, the positions W of the
// past data and Q of the current values in S, the predicted channels and
// the counts of them and of the channels in condition.
struct ForecastAux {
  const mxArray* V;
  std::vector<double> W, Q;
  const mxArray* pchns;
  std::size_t np, nc, m;   // predicted, in condition, the factors before them
  std::size_t ncolR;       // regressors in S
  const double* regressors;  // S, 2 x ncolR (null when empty)
};

ForecastAux readforecastaux(const mxArray* P, const mxArray* aux) {
  if (!P || !mxIsCell(P)) fail(BADPRO);
  if (!aux || !mxIsCell(aux) || numel(aux) < 6) fail(BADAUX);
  auto element = [&](std::size_t k) {
    const mxArray* e = mxGetCell(aux, k);
    if (!e || !isrealdouble(e)) fail(BADAUX);
    return e;
  };
  ForecastAux a;
  const mxArray* S = element(0);
  checkstr(S, BADAUX, BADAUX);
  a.V = element(1);
  a.W = values(element(2), BADAUX);
  a.Q = values(element(3), BADAUX);
  a.pchns = element(4);
  a.np = numel(a.pchns);
  a.nc = numel(element(5));
  std::size_t ny = numel(P);
  a.ncolR = strcols(S);
  if (a.np + a.nc > ny) fail(BADAUX);
  if (a.np > 0 && (rows(a.V) != a.np || cols(a.V) != a.np)) fail(BADAUX);
  a.m = ny - a.np - a.nc;
  a.regressors = a.ncolR ? mxGetPr(S) : nullptr;
  return a;
}

// Past data: the regressors at the positions W, assembled as one structure
// at the current time.
void fillpast(const ForecastAux& a, std::vector<double>& x) {
  if (a.W.empty()) return;
  if (a.W.size() > static_cast<std::size_t>(MAXPSI)) fail(BADAUX);
  std::vector<double> str(2 * a.W.size());
  std::vector<std::size_t> at(a.W.size());
  for (std::size_t k = 0; k < a.W.size(); ++k) {
    at[k] = index(a.W.data(), k, a.ncolR, BADAUX) - 1;
    str[2 * k] = a.regressors[2 * at[k]];
    str[2 * k + 1] = a.regressors[2 * at[k] + 1];
  }
  DataSource& src = datasource();
  int len = src.fillregressors(str.data(), static_cast<int>(a.W.size()));
  for (int k = 0; k < len; ++k) x[at[static_cast<std::size_t>(k)]] = src.psi[k];
}

// Current values at the positions Q: a row of values in the order of Q, or
// pairs (value; channel), DATA at the current time for a channel not given.
void fillcurrent(const ForecastAux& a, const mxArray* dv, std::vector<double>& x) {
  const std::vector<double>& Q = a.Q;
  if (!dv || !isrealdouble(dv)) fail(BADDV);
  const double* d = mxGetPr(dv);
  if (rows(dv) == 1) {
    if (cols(dv) != Q.size()) fail("data vector has invalid dimension");
    for (std::size_t j = 0; j < Q.size(); ++j) x[index(Q.data(), j, a.ncolR, BADAUX) - 1] = d[j];
  } else {
    std::size_t r = rows(dv), npairs = r >= 2 ? cols(dv) : 0;
    for (std::size_t j = 0; j < Q.size(); ++j) {
      std::size_t q = index(Q.data(), j, a.ncolR, BADAUX) - 1;
      double ch = a.regressors[2 * q];
      bool found = false;
      for (std::size_t c = 0; c < npairs && !found; ++c)
        if (std::trunc(d[1 + c * r]) == ch) {
          x[q] = d[c * r];
          found = true;
        }
      if (found) continue;
      int chn = toint(std::trunc(ch), BADAUX);
      if (chn != 0 && (chn < 1 || chn > M_DATA || itime < 1 || itime > N_DATA))
        failf("no value for channel %d in dv, and DATA holds no such channel at the current time: "
              "time %d, DATA is %d x %d",
              chn, itime, M_DATA, N_DATA);
      x[q] = datavalue(chn, 0);
    }
  }
  // A current value that is NaN or Inf would give NaN predictions and score:
  // it is refused as the same value in the past data is.
  for (std::size_t j = 0; j < Q.size(); ++j)
    if (!std::isfinite(x[index(Q.data(), j, a.ncolR, BADAUX) - 1]))
      fail("data vector contains NaN or Inf: DATA must be cleaned first");
}

// The factors of the predicted channels and of the channels in condition.
std::vector<project::ForecastFactor> readforecastfactors(const mxArray* P, const ForecastAux& a) {
  std::vector<project::ForecastFactor> f(a.np + a.nc);
  for (std::size_t k = 0; k < a.np + a.nc; ++k) {
    PointFactorReader F(mxGetCell(P, a.m + k), FactorMessages::all(BADFACTOR));
    const mxArray* th = F.eth();
    const mxArray* str = F.str(FAC_STR, BADFACTOR, BADFACTOR);
    double cove = F.number(FACP_COVE, BADFACTOR);
    RecordReader st(F.structure(PFAC_STATES, BADFACTOR), BADFACTOR);
    const mxArray* ps = st.present(PFAC_PSTR, BADFACTOR);
    if (!mxIsEmpty(ps) && !isrealdouble(ps)) fail(BADFACTOR);
    std::size_t n = numel(th);
    if (strcols(str) != n || numel(ps) != n) fail(BADFACTOR);
    project::ForecastFactor& g = f[k];
    g.n = n;
    g.eth = n ? mxGetPr(th) : nullptr;
    g.pstr = n ? mxGetPr(ps) : nullptr;
    g.cove = cove;
    if (n > 0 && mxGetPr(str)[2 * (n - 1)] == 0.0) {
      g.hasconst = true;
      g.constant = mxGetPr(str)[2 * (n - 1) + 1];
    }
  }
  return f;
}

// The predictor component of the forecast.
ArrayPtr writeprediction(const ForecastAux& a, const project::Forecast& fc) {
  PointComponent c;
  const double one[2] = {0.0, 1.0};
  c.str = Matrix(2, 1, one);
  c.dfm = defaultdfm();
  c.type = rtype::COMPONENTPOINT + rtype::PREDICTOR;
  c.cove = Matrix(a.np, a.np, fc.cove.data());
  c.Eth = Matrix(a.np, 1, fc.eth.data());
  ArrayPtr out = writepointcomponent(c);
  setfield(out.get(), COM_YCHNS, deepcopy(a.pchns));
  setfield(out.get(), PRED_STATES, writerecord(schema::PREDSTATES, {newscalar(fc.scale)}));
  return out;
}

}  // namespace

ArrayPtr shapeforecast(const mxArray* P, const mxArray* aux, const mxArray* dv) {
  dataglobals();
  ForecastAux a = readforecastaux(P, aux);
  std::vector<double> x(a.ncolR, 0.0);
  fillpast(a, x);
  fillcurrent(a, dv, x);
  std::vector<project::ForecastFactor> f = readforecastfactors(P, a);
  project::Forecast fc = project::forecast(x, f, a.np, a.nc, a.np ? mxGetPr(a.V) : nullptr);
  return writeprediction(a, fc);
}

ArrayPtr shapelayout(const mxArray* pro, const mxArray* strc, const mxArray* sel) {
  if (!pro || !mxIsStruct(pro)) fail(NOTPROJECTED);
  if (!strc || !isrealdouble(strc) || (!mxIsEmpty(strc) && rows(strc) != 2)) fail(BADSTRC);
  // A shared copy: the layout sets fields (pEth, strc) and writes no
  // array it shares with pro.
  ArrayPtr copy = sharedcopy(pro);
  shapelayoutinto(copy.get(), strc, sel);
  return copy;
}

void shapelayoutinto(mxArray* copy, const mxArray* strc, const mxArray* sel, ArrayPtr strcown) {
  if (!copy || !mxIsStruct(copy)) fail(NOTPROJECTED);
  if (!strc || !isrealdouble(strc) || (!mxIsEmpty(strc) && rows(strc) != 2)) fail(BADSTRC);
  mxArray* facs = field(copy, MIX_FACS);
  const mxArray* coms = field(copy, MIX_COMS);
  mxArray* states = field(copy, MIX_STATES);
  if (!facs || !mxIsCell(facs) || !coms || !isrealdouble(coms) || !states ||
      !mxIsStruct(states))
    fail(NOTPROJECTED);

  // Columns match on their channel and their delay compared as a pair;
  // delays of 1000 or more are refused, as the projection refuses them.
  std::size_t nt = strcols(strc);
  const double* sc = nt ? mxGetPr(strc) : nullptr;
  checkdelays(sc, nt);

  std::size_t nsel = sel ? cols(sel) : 0, mc = rows(coms), ny = cols(coms);
  if (nsel > ny) fail(BADSEL);
  const double* cm = mxGetPr(coms);
  for (std::size_t i = 0; i < mc; ++i)
    for (std::size_t j = ny - nsel; j < ny; ++j) {
      std::size_t idx = index(cm, i + j * mc, numel(facs), NOTPROJECTED);
      RecordReader F(mxGetCell(facs, idx - 1), BADFACTOR);
      const mxArray* str = F.str(FAC_STR, BADFACTOR, BADFACTOR);
      mxArray* st = F.structure(PFAC_STATES, BADFACTOR);
      std::size_t n = strcols(str);
      const double* sp = n ? mxGetPr(str) : nullptr;
      checkdelays(sp, n);
      std::vector<double> pos(n);
      for (std::size_t c = 0; c < n; ++c) {
        std::size_t at = 0;
        for (std::size_t k = 0; k < nt && !at; ++k)
          if (sc[2 * k] == sp[2 * c] && sc[2 * k + 1] == sp[2 * c + 1]) at = k + 1;
        if (!at) fail("target structure does not contain a source element");
        pos[c] = static_cast<double>(at);
      }
      putfield(st, PFAC_PETH, matrixof(1, n, pos.data()));
    }
  putfield(states, PRO_STRC, strcown ? std::move(strcown) : deepcopy(strc));
}

}  // namespace dyad
