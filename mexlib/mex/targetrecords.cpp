#include "mex/targetrecords.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "factorrecords.h"
#include "formsconvert.h"
#include "mex/structs.h"
#include "mex/designrecords.h"
#include "mex/projectrecords.h"
#include "mex/recordreader.h"
#include "mex/shared.h"
#include "model/design/problem.h"
#include "model/design/target.h"
#include "model/factor/create.h"
#include "model/forms/projection.h"

namespace dyad {

namespace {

const char* const CHANNELSMSG = "uchns must be a real row of channel numbers";

// A 1 x n row of the values (1 x 0 when there are none).
ArrayPtr rowarray(const std::vector<double>& v) { return matrixof(1, v.size(), v.data()); }

// Sets the field `name` of the structure s, adding it at the end when it is
// missing.
void setnamed(mxArray* s, const char* name, ArrayPtr v) {
  int k = mxGetFieldNumber(s, name);
  // mxGetFieldNumber and mxAddField both return -1 on failure, so the second test is reached with
  // a negative k only when the field could not be added.
  if (k < 0) k = mxAddField(s, name);
  if (k < 0) fail(std::string("cannot add the field ") + name);
  setfieldat(s, k, std::move(v));
}

// A factor's states record as the design keeps it: reserved = "reserved"
// and, when withpeth, pEth (null: empty) beside it.
ArrayPtr reservedstates(bool withpeth, ArrayPtr pEth = ArrayPtr()) {
  const char* const names[] = {"reserved", "pEth"};
  ArrayPtr values[2] = {newstring("reserved"), std::move(pEth)};
  return mkstruct(withpeth ? 2 : 1, names, values);
}

// A factor index held in coms (1-based), checked against Facs.
std::size_t factorindex(double v, std::size_t nfacs, const std::string& what) {
  if (!(v >= 1.0 && v < static_cast<double>(nfacs) + 1.0))
    fail(what + " = " + numtext(v) + " is not a factor of Facs (1.." + std::to_string(nfacs) + ")");
  return static_cast<std::size_t>(v);
}

// The channel a factor models, truncated toward zero.
double factorchannel(const mxArray* F, const std::string& name) {
  if (!F || !mxIsStruct(F) || mxIsEmpty(F)) fail(name + " must be a factor structure");
  const mxArray* y = field(F, "ychn");
  if (!y || !isrealdouble(y) || mxIsEmpty(y) || !std::isfinite(mxGetPr(y)[0]))
    fail(name + ".ychn must be a channel number");
  // Truncation here lets putcomfacinto compare channels with ==: 2.0 and 2.4 both count as channel
  // 2.
  return std::trunc(mxGetPr(y)[0]);
}

// A 2-row structure array (empty allowed); its column count.
std::size_t strcolumns(const mxArray* s, const std::string& name) {
  if (!s || !isrealdouble(s)) fail(name + " must be a real matrix of 2 rows");
  // Emptiness is tested before the row count, so a 0 x 0 matrix passes as a structure without
  // columns.
  if (mxIsEmpty(s)) return 0;
  if (rows(s) != 2) fail(name + " must be a real matrix of 2 rows");
  return cols(s);
}

}  // namespace

ArrayPtr matvcat(const mxArray* A, const mxArray* B) {
  if (!A || !B || !isrealdouble(A) || !isrealdouble(B))
    fail("matvcat: two real matrices are expected");
  std::vector<double> v = matvcat(mxGetPr(A), rows(A), cols(A), mxGetPr(B), rows(B), cols(B));
  return matrixof(rows(A) + rows(B), cols(A), v.data());
}

// ------------------------------------------------------------------ plantarget

namespace {

// The channels of component 1's factors, in the column order of coms.
std::vector<double> componentchannels(const mxArray* W) {
  const mxArray* facs = field(W, "Facs");
  const mxArray* coms = field(W, "coms");
  if (!facs || !mxIsCell(facs)) fail("Mix.Facs must be a cell row of factors");
  if (!coms || !isrealdouble(coms) || rows(coms) < 1 || cols(coms) < 1)
    fail("Mix.coms must be a real matrix of factor indices, one row per component");
  const std::size_t nch = cols(coms), mc = rows(coms);
  std::vector<double> chans(nch);
  for (std::size_t k = 0; k < nch; ++k) {
    std::string what = "Mix.coms(1, " + std::to_string(k + 1) + ")";
    std::size_t f = factorindex(mxGetPr(coms)[k * mc], numel(facs), what);
    const mxArray* F = mxGetCell(facs, static_cast<mwIndex>(f - 1));
    std::string name = "Mix.Facs{" + std::to_string(f) + "}";
    if (!F || !mxIsStruct(F)) fail(name + " must be a factor structure");
    const mxArray* y = field(F, "ychn");
    if (!y || !isrealdouble(y) || mxIsEmpty(y)) fail(name + ".ychn must be a channel number");
    chans[k] = mxGetPr(y)[0];
  }
  return chans;
}

// The mixture's states record, with the fields the preparation copies;
// its maxtd truncated.
mxArray* mixturestates(mxArray* W, int& maxtd) {
  mxArray* states = field(W, "states");
  if (!states || !mxIsStruct(states) || mxIsEmpty(states))
    fail("Mix.states must be the states record of the mixture");
  const char* const copied[] = {"modelled", "notmodelled", "sortcoms", "facs"};
  for (const char* name : copied)
    if (!field(states, name)) fail(std::string("Mix.states has no field ") + name);
  const mxArray* mt = field(states, "maxtd");
  if (!mt || !isrealdouble(mt) || mxIsEmpty(mt) || !(mxGetPr(mt)[0] >= 0.0) ||
      mxGetPr(mt)[0] >= 1e6)
    fail("Mix.states.maxtd must be the largest delay of the mixture");
  maxtd = static_cast<int>(mxGetPr(mt)[0]);
  return states;
}

// The state structure: the caller's (checked, copied), or the channels of
// `order` at delays 0..maxtd and the constant.
ArrayPtr statestructure(const mxArray* strcin, std::size_t nch, const std::vector<double>& order,
                        int maxtd) {
  if (strcin) {
    std::size_t n = strcolumns(strcin, "strc");
    if (n < nch)
      failf("strc must have at least %zu columns: one per channel of the data record first",
            nch);
    checkdelays(n ? mxGetPr(strcin) : nullptr, n);
    return deepcopy(strcin);
  }
  if (maxtd >= 1000) fail(LONGDELAY);
  std::vector<double> s = defaultstrc(order, nch, maxtd);
  return matrixof(2, s.size() / 2, s.data());
}

// The field `name` of the structure s taken out of it (its slot left
// empty), so that a new record holds the array itself instead of a copy:
// s is a level of the command's own shared copy and is destroyed after.
ArrayPtr takefield(mxArray* s, const char* name) {
  int k = mxGetFieldNumber(s, name);
  if (k < 0) fail(std::string("Mix.states has no field ") + name);
  mxArray* v = mxGetFieldByNumber(s, 0, k);
  mxSetFieldByNumber(s, 0, k, nullptr);
  return ArrayPtr(v);
}

// The design's fields after the layout's, by name: comconst, comkern,
// kern and kernconst empty (the strategy design writes its results there;
// an ideal record needs comconst and comkern filled, as planideal fills
// them), ufc and reserved empty (an empty ufc: planweights gives one
// weight per component), and idealchns the output channels. Every field a
// record carries costs each call that reads it, so the defaults hold no
// arrays beyond the fields themselves.
const char* const DESIGNNAMES[] = {"comconst", "ufc", "comkern", "kern",
                                   "kernconst", "reserved", "idealchns"};
constexpr int NDESIGN = 7;
void designvalues(const std::vector<double>& outs, ArrayPtr* v) {
  v[0] = newmatrix(0, 0);
  v[1] = newmatrix(0, 0);
  v[2] = newcell(0, 0);
  v[3] = newmatrix(0, 0);
  v[4] = newmatrix(0, 0);
  v[5] = newmatrix(0, 0);
  v[6] = rowarray(outs);
}

// The states record of the prepared mixture from the mixture's own
// (states, a level of W that is replaced). In order (no rearrangement
// follows): all its fields at once, strc left for the layout to set:
// modelled, notmodelled, xxx, sortcoms, facs, maxtd, strc, outs and the
// design's fields. Otherwise the six fields the projection reads.
ArrayPtr designstates(mxArray* states, int maxtd, bool inorder, const std::vector<double>& outs) {
  ArrayPtr xxx = deepcopy(field(states, "modelled"));
  ArrayPtr head[6] = {takefield(states, "modelled"), takefield(states, "notmodelled"),
                      std::move(xxx),                takefield(states, "sortcoms"),
                      takefield(states, "facs"),     newscalar(static_cast<double>(maxtd))};
  const char* const layout[] = {"modelled", "notmodelled", "xxx", "sortcoms", "facs", "maxtd"};
  if (!inorder) return mkstruct(6, layout, head);
  const char* names[8 + NDESIGN];
  ArrayPtr values[8 + NDESIGN];
  for (int k = 0; k < 6; ++k) {
    names[k] = layout[k];
    values[k] = std::move(head[k]);
  }
  names[6] = "strc";
  names[7] = "outs";
  values[7] = rowarray(outs);
  for (int k = 0; k < NDESIGN; ++k) names[8 + k] = DESIGNNAMES[k];
  designvalues(outs, values + 8);
  return mkstruct(8 + NDESIGN, names, values);
}

// Every factor of W's Facs without a states record gets one holding
// `reserved` = "reserved"; the factors the layout will reach (those of the
// last nsel columns of coms, as it visits them) get an empty pEth beside
// it, which the layout sets, so that no field is added to them later.
void reservestates(mxArray* W, std::size_t nsel) {
  mxArray* wf = field(W, "Facs");
  if (!wf || !mxIsCell(wf)) fail("Mix.Facs must be a cell row of factors");
  const std::size_t nf = numel(wf);
  const mxArray* coms = field(W, "coms");
  const std::vector<char> reached =
      coms && isrealdouble(coms) && nsel <= cols(coms)
          ? lastcolumnsfactors(mxGetPr(coms), rows(coms), cols(coms), nsel, nf)
          : std::vector<char>(nf, 0);
  for (std::size_t k = 0; k < nf; ++k) {
    mxArray* F = mxGetCell(wf, static_cast<mwIndex>(k));
    if (F && mxIsStruct(F) && !field(F, "states")) setnamed(F, "states", reservedstates(reached[k]));
  }
}

}  // namespace

ArrayPtr plantarget(const mxArray* Mix, const mxArray* uchns, const mxArray* strcin) {
  if (!Mix || !mxIsStruct(Mix) || mxIsEmpty(Mix)) fail("Mix must be a mixture structure");
  // A shared copy (mex/shared.h), taken before anything of Mix is read:
  // the preparation sets fields and cells and writes no array it shares
  // with Mix. A mixture of another form is converted instead.
  ArrayPtr W = sharedcopy(Mix);
  const mxArray* type = field(W.get(), "type");
  if (!type || !isrealdouble(type) || mxIsEmpty(type) || !std::isfinite(mxGetPr(type)[0]))
    fail("Mix.type must be a mixture type code");
  if (std::trunc(mxGetPr(type)[0]) != 22.0) W = mix2mix(Mix, 22.0);

  const std::vector<double> chans = componentchannels(W.get());
  const std::size_t nch = chans.size();
  int maxtd = 0;
  mxArray* states = mixturestates(W.get(), maxtd);

  std::vector<double> uv;
  if (uchns && !mxIsEmpty(uchns)) {
    const double* u = doubles(uchns, CHANNELSMSG);
    uv.assign(u, u + numel(uchns));
  }
  const std::vector<double> outs = project::setdelta(chans.data(), nch, uv.data(), uv.size());
  std::vector<double> order = outs;
  order.insert(order.end(), uv.begin(), uv.end());
  ArrayPtr strc = statestructure(strcin, nch, order, maxtd);

  // The data record's channels must come first in strc, in the factors'
  // order; otherwise the mixture is projected onto that order.
  const double* sc = mxGetPr(strc.get());
  bool inorder = true;
  for (std::size_t k = 0; k < nch; ++k)
    if (chans[k] != sc[2 * k]) inorder = false;
  setfieldat(W.get(), mxGetFieldNumber(W.get(), "states"), designstates(states, maxtd, inorder, outs));
  ArrayPtr orderrow = rowarray(order);
  if (!inorder) {
    mexPrintf("inproper order of channels, changing order.\n");
    W = mix2pro(W.get(), orderrow.get(), nullptr);
  }

  reservestates(W.get(), order.size());
  const mxArray* strcview = strc.get();
  shapelayoutinto(W.get(), strcview, orderrow.get(), std::move(strc));
  mxArray* rs = field(W.get(), "states");
  if (!rs || !mxIsStruct(rs)) fail("the prepared mixture has no states record");
  if (!inorder) {
    setnamed(rs, "outs", rowarray(outs));
    ArrayPtr values[NDESIGN];
    designvalues(outs, values);
    for (int k = 0; k < NDESIGN; ++k) setnamed(rs, DESIGNNAMES[k], std::move(values[k]));
  }
  return W;
}

// ------------------------------------------------------------------ putcomfac

namespace {

// The cell Facs and the matrix coms of the mixture Mix, whose row c
// (1-based) must be a component.
struct ComponentRow {
  const mxArray* facs;
  const mxArray* coms;
};
ComponentRow componentrow(const mxArray* Mix, int c) {
  if (!Mix || !mxIsStruct(Mix) || mxIsEmpty(Mix)) fail("Mix must be a mixture structure");
  const mxArray* facs = field(Mix, "Facs");
  const mxArray* coms = field(Mix, "coms");
  if (!facs || !mxIsCell(facs)) fail("Mix.Facs must be a cell row of factors");
  if (!coms || !isrealdouble(coms)) fail("Mix.coms must be a real matrix of factor indices");
  if (c < 1 || static_cast<std::size_t>(c) > rows(coms))
    failf("component %d is not a row of Mix.coms (1..%zu)", c, rows(coms));
  return ComponentRow{facs, coms};
}

// The slot in Mix.Facs (1-based) of the first factor of component c
// (1-based, in the column order of coms) that models the channel ch.
std::size_t findcomfac(const mxArray* Mix, int c, double ch) {
  const ComponentRow row = componentrow(Mix, c);
  const std::size_t mc = rows(row.coms);
  for (std::size_t j = 0; j < cols(row.coms); ++j) {
    double v = mxGetPr(row.coms)[static_cast<std::size_t>(c - 1) + j * mc];
    std::size_t f = factorindex(v, numel(row.facs), "Mix.coms(" + std::to_string(c) + ", " +
                                                        std::to_string(j + 1) + ")");
    const mxArray* G = mxGetCell(row.facs, static_cast<mwIndex>(f - 1));
    if (factorchannel(G, "Mix.Facs{" + std::to_string(f) + "}") == ch) return f;
  }
  fail("component " + std::to_string(c) + " has no factor of channel " + numtext(ch) +
       " to replace");
}

// Places F into slot `slot` of Mix.Facs, with its states.pEth set to the
// positions of its regressors in Mix.states.strc; every component that
// shares the slot sees F.
void placecomfac(mxArray* Mix, std::size_t slot, ArrayPtr F) {
  mxArray* facs = field(Mix, "Facs");
  if (!facs || !mxIsCell(facs) || slot < 1 || slot > numel(facs))
    fail("Mix.Facs must be a cell row of factors");
  const mxArray* str = field(F.get(), "str");
  std::size_t n = strcolumns(str, "F.str");
  const mxArray* states = field(Mix, "states");
  const mxArray* strc = states && mxIsStruct(states) ? field(states, "strc") : nullptr;
  if (!strc) fail("Mix.states has no field strc");
  std::size_t nt = strcolumns(strc, "Mix.states.strc");
  checkdelays(nt ? mxGetPr(strc) : nullptr, nt);
  checkdelays(n ? mxGetPr(str) : nullptr, n);
  std::vector<double> pos;
  if (strpositions(nt ? mxGetPr(strc) : nullptr, nt, n ? mxGetPr(str) : nullptr, n, pos) >= 0)
    fail("target structure does not contain a source element");

  mxArray* st = field(F.get(), "states");
  if (!st) {
    setnamed(F.get(), "states", reservedstates(true, rowarray(pos)));
  } else {
    if (!mxIsStruct(st) || mxIsEmpty(st)) fail("F.states must be a structure");
    setnamed(st, "pEth", rowarray(pos));
  }
  setcell(facs, slot - 1, std::move(F));
}

// Replaces, in Mix, the first factor of component c that models F's
// channel by F.
void putcomfacinto(mxArray* Mix, int c, ArrayPtr F) {
  componentrow(Mix, c);
  const double ch = factorchannel(F.get(), "F");
  strcolumns(field(F.get(), "str"), "F.str");
  placecomfac(Mix, findcomfac(Mix, c, ch), std::move(F));
}

}  // namespace

void putcomfac(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != 3) fail("3 inputs required");
  if (nlhs != 1) fail("1 output argument required");
  if (!prhs[0] || !mxIsStruct(prhs[0])) fail("Mix must be a mixture structure");
  const int c = readindex(prhs[1], "c");
  if (!prhs[2] || !mxIsStruct(prhs[2])) fail("F must be a factor structure");
  ArrayPtr copy = deepcopy(prhs[0]);
  putcomfacinto(copy.get(), c, deepcopy(prhs[2]));
  plhs[0] = copy.release();
}

// ------------------------------------------------------------------ strategy

namespace {

// The horizon: [periods, steps per period], or one number of periods.
void readhorizon(const mxArray* h, StrategyProblem& P) {
  P.periods = 200;
  P.steps = 1;
  if (!h || mxIsEmpty(h)) return;
  const char* msg = "the horizon must be [periods, steps per period] or a number of steps";
  const double* v = doubles(h, msg);
  P.periods = horizoncount(v[0], msg);
  if (numel(h) == 2) P.steps = horizoncount(v[1], msg);
}

// The user's weights ufc: at least one non-zero element, a usable sum,
// at least one per component of aMix (the count of aMix.dfcs); P.ncom and
// the normalised P.ufc.
void readuserweights(const mxArray* ufc, const mxArray* aMix, StrategyProblem& P) {
  if (!ufc || !isrealdouble(ufc) || mxIsEmpty(ufc)) fail(UFCMESSAGE);
  const double* uw = mxGetPr(ufc);
  const std::size_t nu = numel(ufc);
  const double sum = weightsum(uw, nu);

  const std::size_t ncom = componentcount(aMix, 100000);
  if (nu < ncom) fail(UFCMESSAGE);
  P.ncom = static_cast<int>(ncom);
  P.ufc.resize(ncom);
  for (std::size_t c = 0; c < ncom; ++c) P.ufc[c] = uw[c] / sum;
}

// The arrays of aMix.states that the reader goes on with.
struct DesignStates {
  const double* strc = nullptr;       // 2 x d: channel and delay of every position
  const double* channels = nullptr;   // xxx: the modelled channels, s of them
  const double* idealchns = nullptr;  // the channels (positions) with an ideal
  std::size_t nid = 0;
};

// The sizes of the design from aMix.states: d state positions (bounded
// before anything of that size is made), s entries of a data record and
// no outputs among them.
DesignStates readsizes(const mxArray* aMix, bool basic, StrategyProblem& P) {
  const mxArray* states = statesrecord(aMix, "aMix");
  const mxArray* xxx = recordchannels(states);
  const mxArray* strc = needreal(states, "strc", "aMix.states");
  const mxArray* outs = needreal(states, "outs", "aMix.states");
  const mxArray* ideal = needreal(states, "idealchns", "aMix.states");
  if (rows(strc) != 2 || cols(strc) < 2)
    fail("aMix.states.strc must be a real matrix of 2 rows, one column per state position");
  checkstatepositions(cols(strc), "aMix.states.strc");
  checkkernelstore(static_cast<std::size_t>(P.ncom), cols(strc));
  const int d = static_cast<int>(cols(strc));
  const std::size_t s = numel(xxx);
  if (s >= static_cast<std::size_t>(d))
    failf("aMix.states.xxx has %zu entries: a data record needs fewer than the %d state "
          "positions of strc",
          s, d);
  const std::size_t no = basic ? s : numel(outs);
  if (no > s)
    failf("aMix.states.outs has %zu entries, more than the %zu of the data record", no, s);
  P.d = d;
  P.s = static_cast<int>(s);
  P.no = static_cast<int>(no);
  P.nid = static_cast<int>(numel(ideal));
  DesignStates st;
  st.strc = mxGetPr(strc);
  st.channels = mxGetPr(xxx);
  st.idealchns = mxGetPr(ideal);
  st.nid = numel(ideal);
  return st;
}

// The ideal factors the design needs, each read once from aMixu: those of
// idealchns (at least one with a non-zero variance) and those of the
// inputs; and the flags of the output positions that take a divergence
// term (basic: the positions of idealchns; else the positions whose
// channel is among idealchns).
void readideals(const mxArray* aMixu, const std::vector<int>& idpos, const DesignStates& st,
                StrategyInputs& in) {
  StrategyProblem& P = in.problem;
  const std::size_t s = static_cast<std::size_t>(P.s);
  in.ideals.assign(s, DesignFactor());
  std::vector<char> have(s, 0);
  auto idealat = [&](int i) {
    std::size_t k = static_cast<std::size_t>(i - 1);
    if (!have[k]) {
      in.ideals[k] = readidealfactor(aMixu, i, P.d, "aMixu");
      have[k] = 1;
    }
    return &in.ideals[k];
  };
  bool positive = false;
  for (int i : idpos)
    if (idealat(i)->r != 0.0) positive = true;
  if (!positive) fail("aMixu not correctly set, Facs{.}.cove must be >0");

  P.flags = divergenceflags(idpos, st.strc, st.idealchns, st.nid, s, P.basic);
  P.ideal.assign(s, nullptr);
  for (int i = 1; i <= static_cast<int>(s); ++i)
    if (i > P.no || P.flags[static_cast<std::size_t>(i - 1)])
      P.ideal[static_cast<std::size_t>(i - 1)] = idealat(i);
}

// The slots of Facs the designed factors will take, in the order of the
// design (component, then input position); none in the basic variant.
void designslots(const mxArray* aMixFacs, const double* strc, StrategyInputs& in) {
  const StrategyProblem& P = in.problem;
  in.slots.clear();
  if (P.basic) return;
  for (int c = 1; c <= P.ncom; ++c) {
    if (P.ufc[static_cast<std::size_t>(c - 1)] == 0.0) continue;
    for (int i = P.no; i < P.s; ++i)
      in.slots.push_back(findcomfac(aMixFacs, c, std::trunc(strc[2 * i])));
  }
}

// The ideal's per-component starting values: the offsets comconst and
// the kernels comkern (only those of the components the design runs).
// Returns aMixu.states.
const mxArray* readcomponentstarts(const mxArray* aMixu, StrategyProblem& P) {
  const std::size_t ncom = static_cast<std::size_t>(P.ncom);
  const IdealStarts starts = readidealstarts(aMixu, ncom);
  P.comconst.assign(starts.comconst, starts.comconst + ncom);
  P.comkern.assign(ncom, std::vector<double>());
  for (std::size_t c = 0; c < ncom; ++c)
    if (P.basic || P.ufc[c] != 0.0)
      P.comkern[c] = readkernel(mxGetCell(starts.comkern, static_cast<mwIndex>(c)), P.d,
                                "aMixu.states.comkern{" + std::to_string(c + 1) + "}");
  return starts.states;
}

// The fifth input: whether the mixed kernel starts from the ideal's kern
// and kernconst (1, true) or from zero (0, false, or no input).
bool readstartflag(const mxArray* start) {
  if (!start) return false;
  const char* msg =
      "the fifth input must be 0 (the mixed kernel starts from zero) or 1 (from "
      "aMixu.states.kern and kernconst)";
  double v;
  if (mxIsLogical(start) && numel(start) == 1)
    v = mxGetLogicals(start)[0] ? 1.0 : 0.0;
  else
    v = scalar(start, msg);
  if (numel(start) != 1 || (v != 0.0 && v != 1.0)) fail(msg);
  return v == 1.0;
}

// The starting mixed kernel and its constant.
void readmixedstart(const mxArray* ustates, bool fromideal, StrategyProblem& P) {
  if (fromideal) {
    P.kern = readkernel(needfieldbyname(ustates, "kern", "aMixu.states"), P.d, "aMixu.states.kern");
    const mxArray* kc = needreal(ustates, "kernconst", "aMixu.states");
    if (mxIsEmpty(kc)) fail("aMixu.states.kernconst must be a number");
    P.kernconst = mxGetPr(kc)[0];
  } else {
    P.kern.assign(static_cast<std::size_t>(P.d) * static_cast<std::size_t>(P.d), 0.0);
    P.kernconst = 0.0;
  }
}

}  // namespace

void readstrategyshared(mxArray* out, const mxArray* aMixu, const mxArray* ufc,
                        const mxArray* horizon, const mxArray* start, bool basic,
                        StrategyInputs& in) {
  // The duplicate of Facs is one level of wrappers around the input's
  // factors, made before anything below Facs is read.
  const mxArray* facs = out && mxIsStruct(out) && numel(out) == 1 ? field(out, "Facs") : nullptr;
  ArrayPtr keep;
  if (facs && mxIsCell(facs)) {
    keep.reset(mxDuplicateArray(facs));
    if (!keep) throw std::bad_alloc();
  }
  StrategyProblem& P = in.problem;
  P = StrategyProblem();
  P.basic = basic;
  readuserweights(ufc, out, P);
  const DesignStates st = readsizes(out, basic, P);
  readideals(aMixu,
             idealpositions(st.idealchns, st.nid, st.channels, static_cast<std::size_t>(P.s), basic),
             st, in);
  in.mix = readdesignmix(out, P.ncom, P.s, P.d, "aMix");
  P.mix = &in.mix;
  designslots(out, st.strc, in);
  const mxArray* ustates = readcomponentstarts(aMixu, P);
  readhorizon(horizon, P);
  readmixedstart(ustates, readstartflag(start), P);
  if (keep) setfieldat(out, mxGetFieldNumber(out, "Facs"), std::move(keep));
}

namespace {

// Writes n values into the field `name` of s, a level of a shared copy:
// when it holds a real array of at least n elements, into a fresh copy of
// it (its shape and further elements kept; the array itself may be the
// caller's storage and is never written), else as a new m x k matrix.
void putvalues(mxArray* s, const char* name, const double* v, std::size_t m, std::size_t k) {
  mxArray* f = field(s, name);
  std::size_t n = m * k;
  if (f && isrealdouble(f) && numel(f) >= n) {
    mxArray* own = ownleaf(s, name);
    if (own) {
      if (n) std::memcpy(mxGetPr(own), v, n * sizeof(double));
      return;
    }
  }
  setnamed(s, name, matrixof(m, k, v));
}

// The designed input factor of input position i (1-based) as a
// point-form record, made at once with its final fields: termcreatepoint's
// factor of the position's channel on the later positions of strc (2 x d)
// with the design's Eth and cove, and a states record whose pEth the
// placement sets.
ArrayPtr designedfactor(const double* strc, int d, const DesignedFactor& D) {
  const std::size_t i = static_cast<std::size_t>(D.i);
  const int ychn = truncint(std::trunc(strc[2 * (i - 1)]),
                            "invalid output channel: a number is expected");
  const Matrix str(2, static_cast<std::size_t>(d) - i, strc + 2 * i);
  checkregressors(ychn, str);
  const PointFactor f = createpointfactor(ychn, str, creationdefaults(nullptr));
  const char* const names[] = {"ychn", "str", "dfm", "type", "cove", "Eth", "Cth", "states"};
  ArrayPtr values[8] = {newscalar(f.ychn),   writematrix(f.str),   newscalar(f.dfm),
                        newscalar(f.type),   newscalar(D.cove),    rowarray(D.eth),
                        writematrix(f.Cth),  reservedstates(true)};
  return mkstruct(8, names, values);
}

}  // namespace

void writestrategy(mxArray* out, const StrategyInputs& in, const StrategyResult& R) {
  const StrategyProblem& P = in.problem;
  const int d = P.d;
  if (!P.basic && !R.designed.empty()) {
    const mxArray* strc = field(field(out, "states"), "strc");
    if (in.slots.size() != R.designed.size()) fail("writestrategy: the design does not match its slots");
    std::size_t k = 0;
    for (const DesignedFactor& D : R.designed)
      placecomfac(out, in.slots[k++], designedfactor(mxGetPr(strc), d, D));
  }

  mxArray* states = field(out, "states");
  if (!states || !mxIsStruct(states)) fail("aMix.states must be a structure");
  putvalues(states, "comconst", R.comconst.data(), 1, R.comconst.size());
  mxArray* ck = field(states, "comkern");
  if (!ck || !mxIsCell(ck) || numel(ck) < R.comkern.size()) {
    setnamed(states, "comkern", newcell(1, R.comkern.size()));
    ck = field(states, "comkern");
  }
  for (std::size_t c = 0; c < R.comkern.size(); ++c)
    setcell(ck, c, matrixof(static_cast<std::size_t>(d), static_cast<std::size_t>(d),
                               R.comkern[c].data()));
  putvalues(states, "kern", R.kern.data(), static_cast<std::size_t>(d), static_cast<std::size_t>(d));
  if (!P.basic) putvalues(states, "kernconst", &R.kernconst, 1, 1);
}

ArrayPtr planstrategy(int nrhs, const mxArray* prhs[], bool basic) {
  ArrayPtr out = sharedcopy(prhs[0]);
  StrategyInputs in;
  readstrategyshared(out.get(), prhs[1], prhs[2], nrhs > 3 ? prhs[3] : nullptr,
                     nrhs > 4 ? prhs[4] : nullptr, basic, in);
  in.problem.onfallback = [] { mexPrintf("ufc not set correctly\n"); };
  const StrategyResult R = designstrategy(in.problem);
  writestrategy(out.get(), in, R);
  return out;
}

}  // namespace dyad
