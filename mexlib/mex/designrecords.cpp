#include "mex/designrecords.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/limits.h"

namespace dyad {

namespace {

const mxArray* needstruct(const mxArray* s, const std::string& name) {
  if (!s || !mxIsStruct(s) || mxIsEmpty(s)) fail(name + " must be a structure");
  return s;
}

// The cell Facs of a mixture or an ideal.
const mxArray* facscell(const mxArray* M, const char* name) {
  const mxArray* facs = needfieldbyname(M, "Facs", name);
  if (!mxIsCell(facs)) fail(std::string(name) + ".Facs must be a cell row of factors");
  return facs;
}

// Entry f (0-based) of the cell Facs of `name`, read as a design factor.
DesignFactor readfacsentry(const mxArray* facs, std::size_t f, int d, const char* name) {
  const std::string fn = std::string(name) + ".Facs{" + std::to_string(f + 1) + "}";
  const mxArray* F = mxGetCell(facs, static_cast<mwIndex>(f));
  if (!F) fail(fn + " must be a point-form factor");
  return readdesignfactor(F, d, fn);
}

// coms(c, i) of Mix, 1-based, checked against coms' size and Facs' length;
// returns the 0-based factor index.
std::size_t comsentry(const mxArray* coms, std::size_t nfacs, int c, int i, const char* name) {
  std::size_t m = rows(coms), n = cols(coms);
  if (c < 1 || i < 1 || static_cast<std::size_t>(c) > m || static_cast<std::size_t>(i) > n)
    failf("%s.coms has no entry (%d, %d): it is %zu x %zu", name, c, i, m, n);
  double v = mxGetPr(coms)[static_cast<std::size_t>(c - 1) + static_cast<std::size_t>(i - 1) * m];
  if (!(v >= 1.0 && v < static_cast<double>(nfacs) + 1.0))
    fail(std::string(name) + ".coms(" + std::to_string(c) + ", " + std::to_string(i) + ") = " +
         numtext(v) + " is not a factor of " + name + ".Facs (1.." + std::to_string(nfacs) + ")");
  return static_cast<std::size_t>(v) - 1;
}

}  // namespace

int readindex(const mxArray* a, const char* name) {
  std::string msg = std::string(name) + " must be a number";
  // Takes the first element and truncates it toward zero, so 2.7 reads as 2. Range limits are left
  // to the caller.
  double v = scalar(a, msg.c_str());
  return toint(v, msg.c_str());
}

const mxArray* needfieldbyname(const mxArray* s, const char* f, const std::string& name) {
  needstruct(s, name);
  const mxArray* v = field(s, f);
  if (!v) fail(name + " has no field " + f);
  return v;
}

const mxArray* needreal(const mxArray* s, const char* f, const std::string& name) {
  const mxArray* v = needfieldbyname(s, f, name);
  // An empty real matrix passes, so callers that read elements check the size themselves.
  if (!isrealdouble(v)) fail(name + "." + f + " must be a real matrix");
  return v;
}

const mxArray* statesrecord(const mxArray* M, const std::string& name) {
  const mxArray* states = needfieldbyname(M, "states", name);
  if (!mxIsStruct(states) || mxIsEmpty(states)) fail(name + ".states must be a structure");
  return states;
}

std::size_t componentcount(const mxArray* aMix, std::size_t most) {
  const std::size_t ncom = numel(needfieldbyname(aMix, "dfcs", "aMix"));
  if (ncom == 0) fail("aMix.dfcs is empty: the mixture has no components");
  if (ncom > most) fail("aMix.dfcs: too many components");
  return ncom;
}

std::vector<double> readkernel(const mxArray* K, int d, const std::string& name) {
  const std::size_t dd = static_cast<std::size_t>(d);
  if (!K || !isrealdouble(K) || rows(K) != dd || cols(K) != dd)
    failf("%s must be a real %d x %d matrix", name.c_str(), d, d);
  return std::vector<double>(mxGetPr(K), mxGetPr(K) + dd * dd);
}

IdealStarts readidealstarts(const mxArray* aMixu, std::size_t ncom) {
  const mxArray* ustates = statesrecord(aMixu, "aMixu");
  const mxArray* comconst = needreal(ustates, "comconst", "aMixu.states");
  if (numel(comconst) < ncom)
    failf("aMixu.states.comconst has %zu elements, fewer than the %zu components",
          numel(comconst), ncom);
  const mxArray* comkern = needfieldbyname(ustates, "comkern", "aMixu.states");
  if (!mxIsCell(comkern) || numel(comkern) < ncom)
    failf("aMixu.states.comkern must be a cell of at least %zu kernels", ncom);
  return IdealStarts{ustates, mxGetPr(comconst), comkern};
}

// The most state positions a layout holds: every channel but the constant
// (MAXCHN - 1 of them) at every delay below 1000, which the layout refuses
// past, and the constant. The memory the kernels of a long state take is
// bounded apart (checkkernelstore).
constexpr std::size_t MAXSTATE = static_cast<std::size_t>(MAXCHN - 1) * 1000 + 1;

void checkstatepositions(std::size_t d, const char* name) {
  if (d > MAXSTATE)
    failf("%s has %zu columns: the design takes at most %zu state positions (MAXCHN - 1 "
          "channels at delays 0 to 999 and the constant, see mexlib)",
          name, d, MAXSTATE);
}

KernelArgs readkernelargs(const mxArray* LD, const mxArray* lin, const mxArray* cst,
                          const mxArray* c, const mxArray* i, const mxArray* d) {
  KernelArgs k;
  // d is read first because the shapes of LD and lin are judged by it: d = 4 needs a 4 x 4 LD and
  // a lin of 3 columns, and allows i from 1 to 3. Likewise c is tested only once the rows of lin
  // are known.
  k.d = readindex(d, "d");
  if (k.d < 2) failf("d = %d: a kernel needs at least 2 state positions", k.d);
  std::size_t dd = static_cast<std::size_t>(k.d);
  if (!isrealdouble(LD) || rows(LD) != dd || cols(LD) != dd)
    failf("LD must be a real %d x %d matrix (d = %d)", k.d, k.d, k.d);
  if (!isrealdouble(lin) || cols(lin) != dd - 1 || rows(lin) < 1 || rows(lin) > 0x7fffffff)
    failf("lin must be a real matrix of one row per component and d-1 = %d columns", k.d - 1);
  k.ldlin = static_cast<int>(rows(lin));
  if (!isrealdouble(cst)) fail("cst must be a real array");
  k.c = readindex(c, "c");
  if (k.c < 1 || k.c > k.ldlin)
    failf("c = %d lies outside 1..%d (the rows of lin)", k.c, k.ldlin);
  // Only the constant of component c has to exist; cst may be shorter than lin has rows.
  if (numel(cst) < static_cast<std::size_t>(k.c))
    failf("cst has %zu elements: no constant for component c = %d", numel(cst), k.c);
  k.i = readindex(i, "i");
  if (k.i < 1 || k.i >= k.d) failf("i = %d lies outside 1..d-1 = 1..%d", k.i, k.d - 1);
  // Copied only after all the checks, so a refusal costs no copying. Being deep copies, they can
  // be changed without touching the caller's variables.
  k.LD = deepcopy(LD);
  k.lin = deepcopy(lin);
  k.cst = deepcopy(cst);
  return k;
}

void returnkernel(KernelArgs& k, int nlhs, mxArray* plhs[]) {
  // release() passes ownership to the host. Arrays not asked for stay with k and are destroyed
  // with it, and since released members become null, a k can be returned only once.
  if (nlhs >= 1) plhs[0] = k.LD.release();
  if (nlhs >= 2) plhs[1] = k.lin.release();
  if (nlhs >= 3) plhs[2] = k.cst.release();
}

DesignFactor readdesignfactor(const mxArray* F, int d, const std::string& name) {
  needstruct(F, name);
  const mxArray* Eth = needreal(F, "Eth", name);
  const mxArray* cove = needfieldbyname(F, "cove", name);
  if (!isrealdouble(cove) || mxIsEmpty(cove) || std::isnan(mxGetPr(cove)[0]))
    fail(name + ".cove must be a number");
  const mxArray* states = field(F, "states");
  const mxArray* pEth = states && mxIsStruct(states) && !mxIsEmpty(states) ? field(states, "pEth") : nullptr;
  if (!pEth)
    fail(name + " has no states.pEth: the factor is not laid out over the design state");
  if (!isrealdouble(pEth)) fail(name + ".states.pEth must be a real matrix");
  std::size_t n = numel(Eth);
  if (numel(pEth) != n)
    fail(name + ".states.pEth must have one entry per element of Eth (" + std::to_string(n) + ")");
  DesignFactor out;
  long bad = scatterfactor(mxGetPr(Eth), mxGetPr(pEth), n, mxGetPr(cove)[0], d, out);
  if (bad >= 0)
    fail(name + ".states.pEth(" + std::to_string(bad + 1) + ") = " + numtext(mxGetPr(pEth)[bad]) +
         " is not a state position (1.." + std::to_string(d) + ")");
  return out;
}

DesignFactor readmixfactor(const mxArray* Mix, int c, int i, int d, const char* name) {
  const mxArray* facs = facscell(Mix, name);
  std::size_t f = comsentry(needreal(Mix, "coms", name), numel(facs), c, i, name);
  return readfacsentry(facs, f, d, name);
}

void checkmixentry(const mxArray* Mix, int c, int i, const char* name) {
  const mxArray* facs = facscell(Mix, name);
  comsentry(needreal(Mix, "coms", name), numel(facs), c, i, name);
}

DesignMixture readdesignmix(const mxArray* Mix, int ncom, int npos, int d, const char* name) {
  const mxArray* facs = facscell(Mix, name);
  const mxArray* coms = needreal(Mix, "coms", name);
  DesignMixture M;
  M.ncom = ncom;
  M.npos = npos;
  M.coms.assign(static_cast<std::size_t>(ncom) * static_cast<std::size_t>(npos), -1);
  std::map<std::size_t, int> read;  // Facs index -> index in M.facs
  for (int i = 1; i <= npos; ++i)
    for (int c = 1; c <= ncom; ++c) {
      std::size_t f = comsentry(coms, numel(facs), c, i, name);
      auto it = read.find(f);
      if (it == read.end()) {
        M.facs.push_back(readfacsentry(facs, f, d, name));
        it = read.emplace(f, static_cast<int>(M.facs.size() - 1)).first;
      }
      M.coms[static_cast<std::size_t>(c - 1) +
             static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(ncom)] = it->second;
    }
  return M;
}

DesignFactor readidealfactor(const mxArray* aMixu, int i, int d, const char* name) {
  const mxArray* facs = facscell(aMixu, name);
  std::size_t n = numel(facs);
  if (i < 1 || static_cast<std::size_t>(i) > n)
    failf("%s.Facs has no ideal factor for position %d (it holds %zu)", name, i, n);
  return readfacsentry(facs, static_cast<std::size_t>(i - 1), d, name);
}

// The modelled channels in position order: states.xxx, or states.predicted
// in a mixture that had to be rearranged.
const mxArray* recordchannels(const mxArray* states) {
  const mxArray* x = field(states, "xxx");
  if (!x) x = field(states, "predicted");
  if (!x) fail("aMix.states has no field xxx");
  if (!isrealdouble(x)) fail("aMix.states.xxx must be a real matrix");
  return x;
}

namespace {

// A channel (truncated toward zero) that must lie in 1..s.
int channel(double v, int s, const std::string& what) {
  if (!(v >= 1.0 && v < static_cast<double>(s) + 1.0))
    fail(what + " = " + numtext(v) + " is not a channel of the data record (1.." + std::to_string(s) + ")");
  return static_cast<int>(v);
}

// The names of the fields of the design's states records.
const char* const DESIGNFIELDS[] = {
    "modelled", "notmodelled", "xxx",      "predicted", "sortcoms", "incondition", "facs",
    "zerodelayed", "maxtd",    "comaux",   "strc",      "outs",     "comconst",    "ufc",
    "comkern",  "kern",        "kernconst", "reserved", "idealchns"};

// The tenth field of a states record built by position in the order the
// design once read it (field 10 unnamed there): the field at position 10
// when its name is none of the design's named fields, else null.
const mxArray* oldtenthfield(const mxArray* states) {
  if (!states || !mxIsStruct(states) || mxGetNumberOfFields(states) < 10) return nullptr;
  const char* name = mxGetFieldNameByNumber(states, 9);
  if (!name) return nullptr;
  for (const char* known : DESIGNFIELDS)
    if (std::strcmp(name, known) == 0) return nullptr;
  return fieldat(states, 9);
}

// The sizes of planweights' problem from aMix: ncom from dfcs, d from
// strc (the larger of its dimensions), s from xxx; and the flags of the
// channels among idealchns (indexed by channel, 1..s).
std::vector<char> readweightsizes(const mxArray* aMix, WeightsProblem& P, const double*& strc) {
  const std::size_t ncom = componentcount(aMix, 0x7fffffff);
  const mxArray* states = statesrecord(aMix, "aMix");
  const mxArray* xxx = recordchannels(states);
  const mxArray* sc = needreal(states, "strc", "aMix.states");
  const mxArray* ideal = needreal(states, "idealchns", "aMix.states");
  const std::size_t dsz = rows(sc) > cols(sc) ? rows(sc) : cols(sc);
  if (rows(sc) != 2)
    fail("aMix.states.strc must be a real matrix of 2 rows, one column per state position");
  checkstatepositions(dsz, "aMix.states.strc");
  const std::size_t s = numel(xxx);
  if (s >= dsz || s > cols(sc))
    failf("aMix.states.xxx has %zu entries: a data record needs fewer than the %d state "
          "positions of strc",
          s, static_cast<int>(dsz));
  P.ncom = static_cast<int>(ncom);
  P.d = static_cast<int>(dsz);
  P.s = static_cast<int>(s);
  strc = mxGetPr(sc);
  // Positions whose channel is among idealchns take a divergence term.
  std::vector<char> flags(s + 1, 0);
  const double* ic = mxGetPr(ideal);
  for (std::size_t k = 0; k < numel(ideal); ++k)
    flags[static_cast<std::size_t>(
        channel(ic[k], P.s, "aMix.states.idealchns(" + std::to_string(k + 1) + ")"))] = 1;
  return flags;
}

// The ideal's starting values: qold from comconst, and the length of the
// result: the columns of states.ufc (empty: one weight per component); in
// a record built in the old order without that name, of its tenth field;
// else one weight per component. Returns the cell comkern.
const mxArray* readweightstarts(const mxArray* aMixu, WeightsProblem& P) {
  const std::size_t ncom = static_cast<std::size_t>(P.ncom);
  const IdealStarts starts = readidealstarts(aMixu, ncom);
  std::size_t nout = ncom;
  const char* lenfield = "aMixu.states.ufc";
  if (const mxArray* u = field(starts.states, "ufc")) {
    if (!mxIsEmpty(u)) nout = cols(u);
  } else if (const mxArray* tenth = oldtenthfield(starts.states)) {
    nout = cols(tenth);
    lenfield = "the tenth field of aMixu.states";
  }
  if (nout < ncom)
    failf("%s has %zu columns, fewer than the %zu components", lenfield, nout, ncom);
  P.nout = static_cast<int>(nout);
  P.qold.assign(starts.comconst, starts.comconst + ncom);
  return starts.comkern;
}

// The starting kernels, one d x d array per component from comkern.
void readweightkernels(const mxArray* comkern, WeightsProblem& P) {
  P.kernels.resize(static_cast<std::size_t>(P.ncom));
  for (std::size_t c = 0; c < P.kernels.size(); ++c)
    P.kernels[c] = readkernel(mxGetCell(comkern, static_cast<mwIndex>(c)), P.d,
                              "aMixu.states.comkern{" + std::to_string(c + 1) + "}");
}

}  // namespace

void readweights(const mxArray* aMix, const mxArray* aMixu, WeightsInputs& in) {
  in = WeightsInputs();
  WeightsProblem& P = in.problem;
  const double* strc = nullptr;
  const std::vector<char> flags = readweightsizes(aMix, P, strc);
  // Checked in this order: the mixture's states, the ideal's starting
  // values, the factors, the ideals, the starting kernels.
  const mxArray* comkern = readweightstarts(aMixu, P);
  in.mix = readdesignmix(aMix, P.ncom, P.s, P.d, "aMix");
  P.mix = &in.mix;
  in.ideals.assign(static_cast<std::size_t>(P.s), DesignFactor());
  P.ideal.assign(static_cast<std::size_t>(P.s), nullptr);
  for (int i = 1; i <= P.s; ++i) {
    const std::size_t k = static_cast<std::size_t>(i - 1);
    int ch = channel(strc[2 * k], P.s, "aMix.states.strc(1, " + std::to_string(i) + ")");
    if (flags[static_cast<std::size_t>(ch)]) {
      in.ideals[k] = readidealfactor(aMixu, i, P.d, "aMixu");
      P.ideal[k] = &in.ideals[k];
    }
  }
  readweightkernels(comkern, P);
}

}  // namespace dyad
