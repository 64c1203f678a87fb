// The host binding of the data source.
#include "datasource.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "factorrecords.h"

namespace dyad {

namespace {

// Ties one long-lived source to the host's TIME and DATA for the length of a command. dataglobals
// binds them on first use and registers datafinish; dataopen and datacount settle the last sample;
// psiassemble, reached directly or through psifill and psirow, builds a data vector in the
// source's psi; datafinish publishes what changed and unbinds. They all share the object returned
// by datasource(), as do the adapters at the end. psiassemble does not bind the globals itself, so
// that must have happened earlier.
const char* const BADTIME = "the global matrix TIME must hold a finite sample index";
const char* const BADSIZE = "invalid sample size";
const char* const BADMIX = "invalid mixture: states.maxtd is missing or not a number";
const char* const BADNAME = "the file name in ndat must be text";
constexpr const char* NOTREAL = "invalid structure: a real matrix is expected";
constexpr const char* TWOROWS = "invalid structure: two rows are expected";
constexpr const char* BADFAC = "invalid factor: a structure with fields ychn, str, dfm, type, LD is expected";
// The data vector reads a factor's ychn and str only.
constexpr FactorMessages VECTORTEXTS = FactorMessages::all(BADFAC)
                                           .but(&FactorMessages::str, NOTREAL)
                                           .but(&FactorMessages::strrows, TWOROWS);

// The name in a cell ndat, checked as the run expects it.
std::string filename(const mxArray* ndat) {
  // The element count catches a 0 x 2 cell, which has two columns but no first element to read.
  if (cols(ndat) != 2 || numel(ndat) < 2)
    failf("ndat must have 2 cells: ndat is a %zu x %zu cell; give {filename, []}", rows(ndat), cols(ndat));
  return text(mxGetCell(ndat, 0), BADNAME);
}

// The last sample of a run over a number or an empty ndat.
int countofnumber(const DataSource& s, const mxArray* ndat) {
  // s.n is the column count taken from DATA, so both callers bind the globals before coming here.
  if (!ndat || mxIsEmpty(ndat)) return s.n;
  if (!isrealdouble(ndat))
    failf("%s: ndat must be a number of samples, [] (all of DATA) or {filename, []}", BADSIZE);
  return s.lastof(scalar(ndat, BADSIZE));
}

// A regressor count as the source takes it: one past MAXPSI stays past it
// (the source refuses it) without overflowing an int.
int regressors(std::size_t n) { return static_cast<int>(std::min<std::size_t>(n, MAXPSI + 1)); }

}  // namespace

DataSource& datasource() {
  // Built on the first call, so the namespace-scope references further down find a constructed
  // object during static initialization.
  static DataSource source;
  return source;
}

DataSource& dataglobals() {
  DataSource& s = datasource();
  if (!s.bound()) {
    const mxArray* t = getglobal("TIME");
    if (!t) fail("global matrix TIME is not defined");
    if (numel(t) == 0) fail("the global matrix TIME is empty");
    if (!isrealdouble(t)) fail("the global matrix TIME is not a real matrix");
    if (numel(t) != 1) fail("the global matrix TIME must hold one number, the current sample");
    const mxArray* d = getglobal("DATA");
    if (!d) fail("the global matrix DATA is not defined");
    if (!isrealdouble(d)) fail("the global matrix DATA is not a real matrix");
    // Both sizes are cast to int for bind; 2147483647 is the largest value a 32-bit int holds.
    if (rows(d) > 2147483647u || cols(d) > 2147483647u) fail("the global matrix DATA is too large");
    double tv = mxGetPr(t)[0];
    // Called only for its check: the result is dropped and bind gets the untruncated value, so 7.9
    // is checked as 7 but stays 7.9.
    toint(std::trunc(tv), BADTIME);
    // Registered before bind, so no binding exists without a hook that will drop it.
    atcommandexit(datafinish);
    s.bind(tv, mxGetPr(d), static_cast<int>(rows(d)), static_cast<int>(cols(d)));
  }
  // Runs on repeated calls too, so itime is placed again even when the bindings are kept.
  s.place();
  return s;
}

int dataopen(const mxArray* Mix, const mxArray* ndat) {
  DataSource& s = dataglobals();
  const mxArray* states = field(Mix, MIX_STATES);
  const mxArray* m = field(states, ST_MAXTD);
  if (!m) fail(BADMIX);
  s.startrun(toint(std::trunc(scalar(m, BADMIX)), BADMIX));
  if (ndat && mxIsCell(ndat)) return s.stream(filename(ndat));
  s.last = countofnumber(s, ndat);
  return s.last;
}

int datacount(const mxArray* ndat) {
  DataSource& s = dataglobals();
  if (ndat && mxIsCell(ndat)) return s.countfile(filename(ndat));
  return countofnumber(s, ndat);
}

void datafinish() {
  DataSource& s = datasource();
  bool publishtime = s.timechanged();
  double t = s.time ? *s.time : 0.0;
  ArrayPtr data;
  if (const std::vector<double>* own = s.owncopy()) {
    data = newmatrix(static_cast<std::size_t>(s.m), static_cast<std::size_t>(s.n));
    // An empty private copy still gives an m x n array; only the memcpy is skipped, since data()
    // may be null then.
    if (!own->empty()) std::memcpy(mxGetPr(data.get()), own->data(), own->size() * sizeof(double));
  }
  // Comes after the time and the private data are copied out, and before putglobal replaces the
  // arrays the source was bound to.
  s.unbind();
  if (publishtime) {
    const mxArray* g = getglobal("TIME");
    // A fresh array of the global's shape (never a copy that could share
    // the global's storage), with the new first element.
    ArrayPtr fresh;
    // If TIME has been cleared or is no longer a real, non-empty matrix by now, a 1 x 1 array is
    // published instead.
    if (g && isrealdouble(g) && numel(g) > 0) {
      fresh = newmatrix(rows(g), cols(g));
      std::memcpy(mxGetPr(fresh.get()), mxGetPr(g), numel(g) * sizeof(double));
    } else {
      fresh = newscalar(t);
    }
    mxGetPr(fresh.get())[0] = t;
    putglobal("TIME", fresh.get());
  }
  if (data) putglobal("DATA", data.get());
}

int psiassemble(const mxArray* A, bool commandcheck) {
  DataSource& s = datasource();
  if (A && mxIsNumeric(A)) {
    checkstr(A, NOTREAL, TWOROWS);
    int n = regressors(strcols(A));
    // With no columns, null goes with n = 0 and the empty array's pointer is not used.
    return s.fillstructure(n ? mxGetPr(A) : nullptr, n, !commandcheck, !commandcheck);
  }
  FactorHeadReader f(A, VECTORTEXTS);
  f.need({FAC_YCHN, FAC_STR});
  // Truncated toward zero, so a ychn of 2.9 selects channel 2.
  double ychn = std::trunc(f.ychn());
  std::size_t nreg = 0;
  const double* str = f.str(&nreg);
  int n = regressors(nreg);
  return commandcheck ? s.fillfactorraw(ychn, str, n) : s.fillfactor(ychn, str, n);
}

int psifill(const mxArray* A) { return psiassemble(A, false); }

ArrayPtr psirow(const mxArray* A) {
  int len = psifill(A);
  ArrayPtr r = newmatrix(1, static_cast<std::size_t>(len));
  // The row is a copy, so a later fill that overwrites the shared psi leaves it unchanged.
  std::memcpy(mxGetPr(r.get()), datasource().psi, static_cast<std::size_t>(len) * sizeof(double));
  return r;
}

// ------------------------------------------------------------------ adapters

double*& TIME = datasource().time;
// Like its neighbours, an alias of the member itself: a pointer set by a later bind or dropped by
// unbind shows through at once.
const double*& DATA = datasource().data;
int& M_DATA = datasource().m;
int& N_DATA = datasource().n;
int& itime = datasource().itime;
int& ndat_true = datasource().last;
int& maxtd = datasource().maxtd;
bool& fromdisk = datasource().fromdisk;
double (&PSI)[MAXPSI] = datasource().psi;

void warnnorecords(double first, double last) { datasource().warnnorecords(first, last); }
void datanext() { datasource().next(); }
void datastep() { datasource().step(); }
bool datafileopen() { return datasource().fileopen(); }
// Goes through dataglobals, unlike the adapters around it, so it binds when needed and also places
// itime again.
double* datawritable() { return dataglobals().writable(); }
int psifillfactor(double ychn, const double* str, int n) { return datasource().fillfactor(ychn, str, n); }
int psifillstr(const double* values, int n) { return datasource().fillstructure(values, n, true, true); }
void fillvector(VectorPlan& p, double* out) { datasource().fillvector(p, out); }

double datavalue(int c, int d) {
  DataSource& s = datasource();
  // dataglobals resets itime from TIME. With TIME at 5 and itime moved on to 9, the caller's 9
  // would be lost without this save and restore.
  int keep = s.itime;
  dataglobals();
  s.itime = keep;
  return s.value(c, d);
}

}  // namespace dyad
