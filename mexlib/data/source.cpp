// The bindings of TIME and DATA, the estimation-run limits and the file
// stream that slides a window of a long record through DATA.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <cstring>

#include "data.h"

namespace dyad {

double* TIME = nullptr;
const double* DATA = nullptr;
int M_DATA = 0;
int N_DATA = 0;
int itime = 0;
int ndat_true = 0;
int maxtd = 0;
int fromdisk = 0;

namespace {

const char* const BADTIME = "the global matrix TIME must hold a finite sample index";
const char* const BADSIZE = "invalid sample size";
const char* const BADMIX = "invalid mixture: states.maxtd is missing or not a number";
const char* const BADNAME = "the file name in ndat must be text";
const char* const NOROWS = "cannot stream a file into DATA: the global matrix DATA has no rows";
const char* const LONGFILE = "the data file holds more samples than can be counted";
const char* const NOWINDOW =
    "the window of DATA cannot move: maxtd must lie below the number of columns of DATA";

double timevalue = 0.0;       // the command's copy of TIME's first element
double timeread = 0.0;        // its value when the global was read
bool bound = false;           // TIME and DATA are bound in this command
mxArray* owndata = nullptr;   // private copy of DATA, when written
std::FILE* datafile = nullptr;

void closefile() {
  if (datafile) std::fclose(datafile);
  datafile = nullptr;
}

int timeindex(double t) { return toint(std::trunc(t), BADTIME); }

// The name in a cell ndat, checked as the run expects it.
std::string filename(const mxArray* ndat) {
  if (cols(ndat) != 2 || numel(ndat) < 2) fail("ndat must have 2 cells");
  return text(mxGetCell(ndat, 0), BADNAME);
}

// Opens the named file and counts its complete samples of M_DATA values.
std::FILE* openandcount(const std::string& name, int* count) {
  if (M_DATA < 1) fail(NOROWS);
  std::error_code ec;
  if (std::filesystem::is_directory(name, ec)) fail("the data file is a folder, not a file of samples");
  std::FILE* f = std::fopen(name.c_str(), "rb");
  if (!f) fail("file not found");
  long bytes = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) bytes = std::ftell(f);
  if (bytes < 0 || std::fseek(f, 0, SEEK_SET) != 0) {
    std::fclose(f);
    fail("file not found");
  }
  long k = (bytes / 8) / M_DATA;
  if (k > 2147483647L) {
    std::fclose(f);
    fail(LONGFILE);
  }
  long tail = bytes - k * 8 * M_DATA;
  // once per command, however often it opens the file (blendrefine opens
  // it for every pass)
  static bool warned = false;
  if (tail > 0 && !warned) {
    warned = true;
    atcommandexit([] { warned = false; });
    char id[160], text[200];
    std::snprintf(id, sizeof id, "dyad:%s:partialsample", commandname());
    std::snprintf(text, sizeof text,
                  "the data file ends in %ld bytes that make no whole sample of %d values; they are not used",
                  tail, M_DATA);
    warnid(id, text);
  }
  *count = static_cast<int>(k);
  return f;
}

// The last sample of a run over a number or an empty ndat.
int countofnumber(const mxArray* ndat) {
  if (!ndat || mxIsEmpty(ndat)) return N_DATA;
  double v = std::trunc(scalar(ndat, BADSIZE));
  if (!(v <= static_cast<double>(N_DATA))) fail(BADSIZE);
  // No lower bound: anything at or below 0 is a run of no samples.
  if (v < -2147483647.0) v = -2147483647.0;
  return static_cast<int>(v);
}

}  // namespace

void dataglobals() {
  if (!bound) {
    const mxArray* t = getglobal("TIME");
    if (!t) fail("global matrix TIME is not defined");
    if (numel(t) == 0) fail("the global matrix TIME is empty");
    if (!isrealdouble(t)) fail("the global matrix TIME is not a real matrix");
    if (numel(t) != 1) fail("the global matrix TIME must hold one number, the current sample");
    const mxArray* d = getglobal("DATA");
    if (!d) fail("the global matrix DATA is not defined");
    if (!isrealdouble(d)) fail("the global matrix DATA is not a real matrix");
    if (rows(d) > 2147483647u || cols(d) > 2147483647u)
      fail("the global matrix DATA is too large");
    double tv = mxGetPr(t)[0];
    timeindex(tv);
    atcommandexit(datafinish);
    timevalue = tv;
    timeread = tv;
    TIME = &timevalue;
    DATA = mxGetPr(d);
    M_DATA = static_cast<int>(rows(d));
    N_DATA = static_cast<int>(cols(d));
    bound = true;
  }
  itime = timeindex(*TIME);
}

double* datawritable() {
  dataglobals();
  if (!owndata) {
    ArrayPtr copy = newmatrix(static_cast<std::size_t>(M_DATA), static_cast<std::size_t>(N_DATA));
    std::size_t n = static_cast<std::size_t>(M_DATA) * static_cast<std::size_t>(N_DATA);
    if (n) std::memcpy(mxGetPr(copy.get()), DATA, n * sizeof(double));
    owndata = copy.release();
    DATA = mxGetPr(owndata);
  }
  return mxGetPr(owndata);
}

int dataopen(const mxArray* Mix, const mxArray* ndat) {
  dataglobals();
  const mxArray* states = field(Mix, MIX_STATES);
  const mxArray* m = field(states, ST_MAXTD);
  if (!m) fail(BADMIX);
  maxtd = toint(std::trunc(scalar(m, BADMIX)), BADMIX);
  fromdisk = 0;
  // A file left open by an earlier run of this command is not needed now.
  closefile();
  if (ndat && mxIsCell(ndat)) {
    std::string name = filename(ndat);
    int k = 0;
    std::FILE* f = openandcount(name, &k);
    datafile = f;
    ndat_true = k;
    double* d = datawritable();
    std::size_t want = static_cast<std::size_t>(M_DATA) * static_cast<std::size_t>(N_DATA);
    std::size_t got = want ? std::fread(d, sizeof(double), want, datafile) : 0;
    (void)got;  // a shorter file fills only the first columns
    itime = -1;
    fromdisk = 1;
    return ndat_true;
  }
  ndat_true = countofnumber(ndat);
  return ndat_true;
}

void warnnorecords(double first, double last) {
  char id[160], text[400];
  std::snprintf(id, sizeof id, "dyad:%s:norecords", commandname());
  int n = std::snprintf(text, sizeof text, "the run covers no records: it would run from sample %.0f to %.0f",
                        first, last);
  if (n > 0 && M_DATA > N_DATA && static_cast<std::size_t>(n) < sizeof text)
    std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n),
                  "; DATA has %d rows and %d columns, but it holds one channel per row and one "
                  "sample per column",
                  M_DATA, N_DATA);
  warnid(id, text);
}

int datacount(const mxArray* ndat) {
  dataglobals();
  if (ndat && mxIsCell(ndat)) {
    std::string name = filename(ndat);
    int k = 0;
    std::fclose(openandcount(name, &k));
    return k;
  }
  return countofnumber(ndat);
}

void datanext() {
  if (itime == -1) itime = timeindex(*TIME);
  if (static_cast<double>(ndat_true) < *TIME) fail("TIME outside DATA range");
  if (itime <= N_DATA) return;
  if (!datafile || std::feof(datafile)) fail("pointer to DATA is outside range");
  if (maxtd < 0 || maxtd >= N_DATA) fail(NOWINDOW);
  double* d = datawritable();
  std::size_t m = static_cast<std::size_t>(M_DATA);
  std::size_t keep = static_cast<std::size_t>(maxtd) * m;
  std::size_t from = static_cast<std::size_t>(N_DATA - maxtd) * m;
  // The last maxtd columns become the first ones (the regions may overlap).
  if (keep) std::memmove(d, d + from, keep * sizeof(double));
  std::size_t want = static_cast<std::size_t>(N_DATA - maxtd) * m;
  std::size_t got = std::fread(d + keep, sizeof(double), want, datafile);
  (void)got;  // a short read leaves the rest of the window as it was
  itime = maxtd + 1;
}

void datastep() {
  itime = itime + 1;
  if (*TIME == static_cast<double>(ndat_true)) closefile();
}

bool datafileopen() { return datafile != nullptr; }

void datafinish() {
  closefile();
  fromdisk = 0;
  bool publishtime = bound && timevalue != timeread;
  double t = timevalue;
  ArrayPtr data(owndata);
  owndata = nullptr;
  bound = false;
  TIME = nullptr;
  DATA = nullptr;
  if (publishtime) {
    const mxArray* g = getglobal("TIME");
    // A fresh array of the global's shape (never a copy that could share
    // the global's storage), with the new first element.
    ArrayPtr fresh;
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

}  // namespace dyad
