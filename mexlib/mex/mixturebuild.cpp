#include "mixturebuild.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "../core/limits.h"
#include "factorrecords.h"
#include "../ld/ldalgebra.h"
#include "../model/factor/create.h"
#include "../model/mixture/build.h"
#include "boundary.h"
#include "structs.h"

namespace dyad {

namespace {

const char* const NOSTRUCTS = "1st argument does not contain structures";
const char* const BADCOMS = " 1 invalid components";
const char* const BADDFCS = "invalid dfcs";

// A copy of the first input as a cell: a structure is wrapped in a 1 x 1
// cell; anything else but a cell is refused with `message`.
ArrayPtr ascell(const mxArray* a, const char* message) {
  if (a && mxIsStruct(a)) {
    ArrayPtr c = newcell(1, 1);
    setcell(c.get(), 0, deepcopy(a));
    return c;
  }
  if (!a || !mxIsCell(a)) fail(message);
  return deepcopy(a);
}

// "[1 3]": a set of channels as Octave shows a row.
std::string rowtext(const std::vector<double>& v) {
  std::string t = "[";
  char b[32];
  for (std::size_t i = 0; i < v.size(); ++i) {
    std::snprintf(b, sizeof b, i ? " %g" : "%g", v[i]);
    t += b;
  }
  return t + "]";
}

// What a coms of one row may have been meant as, when `row`.
std::string rowhint(bool row, std::size_t nf) {
  if (!row) return "";
  return "; coms is a row: one component of " + std::to_string(nf) +
         " factors (for components of one factor each give coms as a column)";
}

// The entry of coms that names no factor: its place, its value and what is
// expected.
[[noreturn]] void badentry(std::size_t ncom, std::size_t i, double x, std::size_t nfac) {
  failf("%s: coms(%zu,%zu) = %s names no factor; coms holds factor indices 1 to %zu (Facs has %zu)",
        BADCOMS, i % ncom + 1, i / ncom + 1, numtext(x).c_str(), nfac, nfac);
}

// coms, a non-empty real matrix whose every entry names one of nfac
// factors, as a table of 0-based indices.
ComponentTable readcoms(const mxArray* coms, std::size_t nfac) {
  if (!isrealdouble(coms) || mxIsEmpty(coms))
    failf("%s: coms must be a non-empty real matrix of factor indices, one row per component", BADCOMS);
  ComponentTable t;
  t.ncom = rows(coms);
  t.nf = cols(coms);
  const double* cv = mxGetPr(coms);
  t.index.resize(t.ncom * t.nf);
  for (std::size_t i = 0; i < t.index.size(); ++i) {
    if (!(cv[i] >= 1.0 && cv[i] <= static_cast<double>(nfac))) badentry(t.ncom, i, cv[i], nfac);
    t.index[i] = static_cast<std::size_t>(std::trunc(cv[i])) - 1;
  }
  return t;
}

// Whether the factor of coms(1,1) gives the mixture the point form; its
// type sets the mixture's.
bool readform(const mxArray* first, double* mixtype) {
  double ftype = std::trunc(FactorReader(first, ORDERTEXTS).number(FAC_TYPE, ORDERTEXTS.type));
  if (ftype != rtype::FACTOR && ftype != rtype::FACTORPOINT &&
      ftype != rtype::FACTOR + rtype::PREDICTOR && ftype != rtype::FACTORPOINT + rtype::PREDICTOR)
    fail("factors of type 1, 2, 101 or 102 expected");
  *mixtype = ftype + 20.0;
  return ftype == rtype::FACTORPOINT || ftype == rtype::FACTORPOINT + rtype::PREDICTOR;
}

// The ascending distinct ychn of the factors of component c.
std::vector<double> channelsof(const mxArray* cell, const ComponentTable& t, std::size_t c) {
  std::vector<double> y(t.nf);
  for (std::size_t j = 0; j < t.nf; ++j) y[j] = facychn(mxGetCell(cell, t.at(c, j)));
  return ascendingdistinct(y.data(), y.size());
}

// The channels of the mixture: those component 1 models, which every
// component must model, and the regressors of every factor.
ChannelSets readchannels(const mxArray* cell, const ComponentTable& t) {
  ChannelSets sets(channelsof(cell, t, 0));
  for (std::size_t c = 0; c < t.ncom; ++c) {
    std::vector<double> own = channelsof(cell, t, c);
    if (own != sets.modelled())
      failf("1) components does not cover the same set of channels: component %zu (coms row %zu) models "
            "channels %s, component 1 models %s; every component needs one factor of each modelled channel",
            c + 1, c + 1, rowtext(own).c_str(), rowtext(sets.modelled()).c_str());
    for (std::size_t j = 0; j < t.nf; ++j) {
      std::size_t n;
      const double* s = facstr(mxGetCell(cell, t.at(c, j)), &n);
      sets.addregressors(s, n);
    }
  }
  // The channels are held in a zero-terminated list of MAXCHN entries.
  if (!sets.fits(static_cast<std::size_t>(MAXCHN))) fail("MAXCHN exceeded. See mexlib\n");
  return sets;
}

// dfm0: the dfm of each used factor at its place among the nfac, after
// checking that every used factor is of the mixture's form and, in
// statistics form, a usable prior: a negative dfm or a noise statistic
// LD(1,1) that is not positive would silently get weight 0 in every record.
ArrayPtr readpriors(const mxArray* cell, const std::vector<double>& used, bool point) {
  ArrayPtr dfm0 = newmatrix(1, numel(cell));
  for (double u : used) {
    std::size_t f = static_cast<std::size_t>(u) - 1;
    const mxArray* fac = mxGetCell(cell, f);
    double dfm = *FactorReader(fac, ORDERTEXTS).dfm();
    mxGetPr(dfm0.get())[f] = dfm;
    double tf = factortype(fac);
    if ((tf == 2.0 || tf == 102.0) != point || !(tf == 1.0 || tf == 2.0 || tf == 101.0 || tf == 102.0))
      failf("factor %zu: a mixture's factors are all of statistics form or all of point form", f + 1);
    if (!point) {
      if (!(dfm >= 0.0) || !std::isfinite(dfm))
        failf("factor %zu: dfm must be a number not below 0", f + 1);
      const mxArray* ld = field(fac, FAC_LD);
      if (!isrealdouble(ld) || mxIsEmpty(ld) || !(mxGetPr(ld)[0] > 0.0) || !std::isfinite(mxGetPr(ld)[0]))
        failf("factor %zu: LD(1,1), the noise statistic of the prior, must be positive", f + 1);
    }
  }
  return dfm0;
}

// dfcs: one positive finite count per component (a count of 0 or below
// gives no weight or a negative one).
void checkcounts(const mxArray* dfcs, const ComponentTable& t) {
  std::size_t ncom = t.ncom, nf = t.nf;
  if (!isrealdouble(dfcs)) failf("%s: dfcs must be a real row of %zu counts, one per row of coms", BADDFCS, ncom);
  if (rows(dfcs) != 1 || cols(dfcs) != ncom) {
    // A row coms meant as one-factor components shows as a dfcs of its length.
    std::string hint = rowhint(ncom == 1 && nf > 1 && numel(dfcs) == nf, nf);
    failf("%s: dfcs is %zu x %zu, expected 1 x %zu (one count per row of coms, one row per component)%s",
          BADDFCS, rows(dfcs), cols(dfcs), ncom, hint.c_str());
  }
  for (std::size_t c = 0; c < ncom; ++c)
    if (!(mxGetPr(dfcs)[c] > 0.0) || !std::isfinite(mxGetPr(dfcs)[c]))
      failf("%s: dfcs(%zu) = %s, expected a positive finite count", BADDFCS, c + 1,
            numtext(mxGetPr(dfcs)[c]).c_str());
}

// mapping: for each factor the row of components that name it.
ArrayPtr writemapping(const ComponentTable& t, std::size_t nfac) {
  std::vector<std::vector<double>> users = factorusers(t, nfac);
  ArrayPtr mapping = newcell(1, nfac);
  for (std::size_t f = 0; f < nfac; ++f) setcell(mapping.get(), f, valuesrow(users[f]));
  return mapping;
}

// The predictor-factor record of point-form factor f (1-based index).
ArrayPtr predictorfactor(const mxArray* fac, std::size_t f) {
  PointFactorReader r(fac, ORDERTEXTS);
  const mxArray* cove = r.cove();
  const mxArray* eth = r.present(FACP_ETH, ORDERTEXTS.eth);
  const mxArray* cth = r.cth();
  ArrayPtr stde = deepcopy(cove);
  double* s = mxGetPr(stde.get());
  for (std::size_t i = 0; i < numel(cove); ++i) s[i] = std::sqrt(s[i]);
  ArrayPtr cthl, sqd;
  if (mxIsEmpty(cth)) {
    cthl = newmatrix(0, 0);
    sqd = newmatrix(0, 0);
  } else {
    std::size_t m = rows(cth), n = cols(cth);
    cthl = deepcopy(cth);
    sqd = newmatrix(1, m < n ? m : n);
    splitcovariance(mxGetPr(cthl.get()), m, n, mxGetPr(sqd.get()));
  }
  ArrayPtr v[9] = {newscalar(static_cast<double>(f)),
                   deepcopy(field(fac, FAC_YCHN)),
                   deepcopy(field(fac, FAC_STR)),
                   deepcopy(eth),
                   std::move(stde),
                   newscalar(0.0),
                   std::move(cthl),
                   std::move(sqd),
                   newscalar(1.0)};
  return mkstruct(PREDFACTOR_SCHEMA.n, schema::PREDFACTOR, v);
}

// What the states of either form hold in common: fields mapping to dfcs0.
struct CommonStates {
  ArrayPtr mapping, sorted, dfm0;
  std::vector<double> used;
  const ChannelSets* channels;
};

ArrayPtr writestates(CommonStates& c, const ComponentTable& t, std::size_t nfac,
                     const mxArray* dfcs) {
  const ChannelSets& ch = *c.channels;
  std::size_t m = ch.longeststr();
  ArrayPtr st[14] = {std::move(c.mapping),       std::move(c.sorted),
                     valuesrow(ch.modelled()),   valuesrow(ch.notmodelled()),
                     valuesrow(c.used),          newscalar(ch.maxdelay()),
                     std::move(c.dfm0),          deepcopy(dfcs),
                     newmatrix(1, t.ncom),       newscalar(0.0),
                     newmatrix(1, t.ncom),       newmatrix(1, nfac),
                     newmatrix(1, nfac),         newmatrix(m + 1, m + 1)};
  return mkstruct(STATES_SCHEMA.n, schema::STATES, st);
}

// The states of a point mixture: the cumulated probabilities of the
// components and a predictor factor in place of each used factor.
ArrayPtr writepointstates(CommonStates& c, const ComponentTable& t, const mxArray* mixcell,
                          const mxArray* dfcs) {
  const ChannelSets& ch = *c.channels;
  ArrayPtr pfacs = deepcopy(mixcell);
  for (double u : c.used) {
    std::size_t f = static_cast<std::size_t>(u);
    setcell(pfacs.get(), f - 1, predictorfactor(mxGetCell(mixcell, f - 1), f));
  }
  ArrayPtr st[11] = {std::move(c.mapping),       std::move(c.sorted),
                     valuesrow(ch.modelled()),   valuesrow(ch.notmodelled()),
                     valuesrow(c.used),          newscalar(ch.maxdelay()),
                     std::move(c.dfm0),          deepcopy(dfcs),
                     valuesrow(cumulatedprobabilities(mxGetPr(dfcs), t.ncom)),
                     std::move(pfacs),           newscalar(0.0)};
  return mkstruct(STATESPOINT_SCHEMA.n, schema::STATESPOINT, st);
}

}  // namespace

ArrayPtr sortcoms(const mxArray* mix) {
  const mxArray* cell = field(mix, MIX_FACS);
  if (!cell || !mxIsCell(cell)) fail("invalid array of factors");
  const mxArray* coms = field(mix, MIX_COMS);
  const ComponentTable t = readcoms(coms, numel(cell));
  ArrayPtr out = deepcopy(coms);
  if (t.nf == 1) return out;
  if (t.nf >= MAXCOM) fail("termorder(269): MAXCOM exceeded, see mexlib.\n");
  Scratch<const mxArray*> row(t.nf);
  Scratch<double> pos(t.nf);
  for (std::size_t r = 0; r < t.ncom; ++r) {
    for (std::size_t j = 0; j < t.nf; ++j) row[j] = mxGetCell(cell, t.at(r, j));
    termorder(row.data(), t.nf, pos.data());
    orderrow(mxGetPr(coms), t.ncom, t.nf, r, pos.data(), mxGetPr(out.get()));
  }
  return out;
}

ArrayPtr blendbuildfactors(const mxArray* facsin, const mxArray* coms, const mxArray* dfcs, double* maxtdout) {
  // Check the arguments, in the order their faults are reported.
  ArrayPtr cell = ascell(facsin, "invalid array of factors");
  std::size_t nfac = numel(cell.get());
  ComponentTable table = readcoms(coms, nfac);
  CommonStates common;
  common.used = usedfactors(table);
  double type = 0.0;
  bool point = readform(mxGetCell(cell.get(), table.at(0, 0)), &type);
  ChannelSets channels = readchannels(cell.get(), table);
  common.channels = &channels;
  common.dfm0 = readpriors(cell.get(), common.used, point);
  checkcounts(dfcs, table);
  common.mapping = writemapping(table, nfac);
  // The record; states is filled once sortcoms is known.
  ArrayPtr vals[5] = {std::move(cell), deepcopy(coms), deepcopy(dfcs), newscalar(type), ArrayPtr()};
  ArrayPtr mix = mkstruct(MIXTURE_SCHEMA.n, schema::MIXTURE, vals);
  common.sorted = sortcoms(mix.get());
  ArrayPtr states = point ? writepointstates(common, table, field(mix.get(), MIX_FACS), dfcs)
                          : writestates(common, table, nfac, dfcs);
  setfield(mix.get(), MIX_STATES, std::move(states));
  if (maxtdout) *maxtdout = channels.maxdelay();
  return mix;
}

void checkfactorsofcomponents(const mxArray* mix) {
  const mxArray* cell = field(mix, MIX_FACS);
  const mxArray* coms = field(mix, MIX_COMS);
  if (!cell || !mxIsCell(cell) || !isrealdouble(coms)) fail("invalid array of factors");
  std::size_t ncom = rows(coms), nf = cols(coms), nfac = numel(cell);
  const double* cv = mxGetPr(coms);
  // One factor per channel in a component: a second factor of a channel
  // would model its value twice. (A component that names one factor twice
  // counts it twice, as the update step defines.)
  for (std::size_t r = 0; r < ncom; ++r)
    for (std::size_t k = 1; k < nf; ++k)
      for (std::size_t j = 0; j < k; ++j) {
        double a = std::trunc(cv[r + j * ncom]), b = std::trunc(cv[r + k * ncom]);
        if (a == b) continue;
        double ya = facychn(mxGetCell(cell, static_cast<mwIndex>(a) - 1));
        double yb = facychn(mxGetCell(cell, static_cast<mwIndex>(b) - 1));
        if (std::trunc(ya) != std::trunc(yb)) continue;
        std::string hint = rowhint(ncom == 1, nf);
        failf("%s: coms(%zu,%zu) = %g and coms(%zu,%zu) = %g are two factors of channel %g in component %zu; "
              "a component holds one factor of each modelled channel%s",
              BADCOMS, r + 1, j + 1, a, r + 1, k + 1, b, std::trunc(ya), r + 1, hint.c_str());
      }
  // Every used factor names each of its regressors once.
  std::vector<bool> seen(nfac, false);
  for (std::size_t i = 0; i < ncom * nf; ++i) {
    std::size_t f = static_cast<std::size_t>(std::trunc(cv[i])) - 1;
    if (seen[f]) continue;
    seen[f] = true;
    std::size_t n = 0;
    const double* st = facstr(mxGetCell(cell, static_cast<mwIndex>(f)), &n);
    if (n < 2) continue;
    try {
      checkdistinctregressors(Matrix(2, n, st));
    } catch (const Error& e) {
      failf("factor %zu (Facs{%zu}): %s", f + 1, f + 1, e.what());
    }
  }
}

ArrayPtr blendbuildcomponents(const mxArray* comsin, const mxArray* dfcs) {
  ArrayPtr cell = ascell(comsin, "invalid array of components");
  std::size_t ncom = cols(cell.get());
  if (!isrealdouble(dfcs) || cols(dfcs) != ncom)
    failf("%s: dfcs must be a real row of %zu counts, one per component", BADDFCS, ncom);
  const double* dv = mxGetPr(dfcs);
  for (std::size_t i = 0; i < numel(dfcs); ++i)
    if (!(dv[i] >= 0.0)) failf("%s: dfcs(%zu) = %s, expected a count of 0 or more", BADDFCS, i + 1, numtext(dv[i]).c_str());
  RecordReader first(numel(cell.get()) ? mxGetCell(cell.get(), 0) : nullptr, NOSTRUCTS);
  double type = std::trunc(first.number(COM_TYPE, "invalid type of a component")) + 10.0;
  const mxArray* ychns = first.real(COM_YCHNS, "invalid ychns of a component");
  const mxArray* str = first.str(COM_STR, "invalid str of a component", "invalid str of a component");
  // The distinct positive channels of str in order of first occurrence, in
  // a zero-terminated list of MAXCHN slots.
  double list[MAXCHN] = {};
  std::size_t nlist = 0;
  std::size_t n = strcols(str);
  const double* s = mxGetPr(str);
  for (std::size_t k = 0; k < n; ++k) {
    double ch = s[2 * k];
    if (!(ch > 0.0) || findval(list, nlist, ch)) continue;
    if (!(nlist + 1 < MAXCHN)) fail("MAXCHN exceeded. See mexlib\n");
    list[nlist++] = ch;
  }
  std::vector<double> notmodelled;
  for (std::size_t i = 0; i < nlist; ++i)
    if (!findval(ychns, list[i])) notmodelled.push_back(list[i]);
  ArrayPtr st[2] = {deepcopy(ychns), valuesrow(notmodelled)};
  ArrayPtr vals[5] = {std::move(cell), deepcopy(dfcs), newscalar(0.0), newscalar(type),
                      mkstruct(STATESCOM_SCHEMA.n, schema::STATESCOM, st)};
  return mkstruct(MIXTURECOM_SCHEMA.n, schema::MIXTURECOM, vals);
}

}  // namespace dyad
