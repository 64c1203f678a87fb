// The data source: bindings, the file stream that slides a window of a
// long record through the data, and the assembly of data vectors.
#include "source.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "../../core/error.h"

namespace dyad {

namespace {

const char* const BADTIME = "the global matrix TIME must hold a finite sample index";
const char* const BADSIZE = "invalid sample size";
const char* const NOROWS = "cannot stream a file into DATA: the global matrix DATA has no rows";
const char* const LONGFILE = "the data file holds more samples than can be counted";
const char* const NOWINDOW =
    "the window of DATA cannot move: maxtd must lie below the number of columns of DATA";
const char* const FACLIMIT = "data pointer outside limits";
const char* const STRLIMIT = "attempt to get data vector outside of global DATA";
const char* const TOOLONG = "data vector longer than MAXPSI, see mexlib";
const char* const NOTFINITE = "data vector contains NaN or Inf: DATA must be cleaned first";

int timeindex(double t) {
  double v = std::trunc(t);
  if (!(v > -2147483648.0 && v < 2147483648.0)) fail(BADTIME);
  return static_cast<int>(v);
}

bool inside(double v, int hi) { return v >= 1.0 && v <= static_cast<double>(hi); }

// Where the current sample stands, for a message: the sample itself, or
// its column in the window of a streaming run.
std::string where(const DataSource& s) {
  char b[120];
  if (s.fromdisk)
    std::snprintf(b, sizeof b, "column %d of the window DATA (TIME = %.0f)", s.itime, s.time ? *s.time : 0.0);
  else
    std::snprintf(b, sizeof b, "TIME = %d", s.itime);
  return b;
}

[[noreturn]] void timeoutside(const char* message, const DataSource& s) {
  if (s.fromdisk)
    failf("%s: %s, DATA has %d columns", message, where(s).c_str(), s.n);
  failf("%s: TIME = %d, DATA has %d samples", message, s.itime, s.n);
}

}  // namespace

DataSource::~DataSource() { closefile(); }

void DataSource::bind(double t, const double* d, int rows, int cols) {
  timeindex(t);
  timevalue_ = t;
  timeread_ = t;
  time = &timevalue_;
  data = d;
  m = rows;
  n = cols;
  owned_ = false;
  own_.clear();
  bound_ = true;
  itime = timeindex(t);
}

void DataSource::place() { itime = timeindex(*time); }

double* DataSource::writable() {
  if (!owned_) {
    std::size_t k = static_cast<std::size_t>(m) * static_cast<std::size_t>(n);
    own_.assign(data, data + k);
    owned_ = true;
  }
  data = own_.data();
  return own_.data();
}

void DataSource::closefile() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

void DataSource::unbind() {
  closefile();
  fromdisk = false;
  bound_ = false;
  owned_ = false;
  own_.clear();
  own_.shrink_to_fit();
  warnedpartial_ = false;
  warnedshape_ = false;
  time = nullptr;
  data = nullptr;
}

std::FILE* DataSource::openandcount(const std::string& name, int* count) {
  if (m < 1) fail(NOROWS);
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
  long k = (bytes / 8) / m;
  if (k > 2147483647L) {
    std::fclose(f);
    fail(LONGFILE);
  }
  long tail = bytes - k * 8 * m;
  // once per binding, however often the command opens the file
  // (blendrefine opens it for every pass)
  if (tail > 0 && !warnedpartial_) {
    warnedpartial_ = true;
    char text[200];
    std::snprintf(text, sizeof text,
                  "the data file ends in %ld bytes that make no whole sample of %d values; they are not used",
                  tail, m);
    warnid(":partialsample", text);
  }
  *count = static_cast<int>(k);
  return f;
}

void DataSource::startrun(int td) {
  maxtd = td;
  fromdisk = false;
  closefile();
}

int DataSource::lastof(double v) const {
  v = std::trunc(v);
  if (!(v <= static_cast<double>(n))) failf("%s: ndat = %s, DATA has %d samples", BADSIZE, numtext(v).c_str(), n);
  // No lower bound: anything at or below 0 is a run of no samples.
  if (v < -2147483647.0) v = -2147483647.0;
  return static_cast<int>(v);
}

int DataSource::stream(const std::string& name) {
  int k = 0;
  file_ = openandcount(name, &k);
  last = k;
  double* d = writable();
  std::size_t want = static_cast<std::size_t>(m) * static_cast<std::size_t>(n);
  std::size_t got = want ? std::fread(d, sizeof(double), want, file_) : 0;
  (void)got;  // a shorter file fills only the first columns
  itime = -1;
  fromdisk = true;
  return last;
}

int DataSource::countfile(const std::string& name) {
  int k = 0;
  std::fclose(openandcount(name, &k));
  return k;
}

void DataSource::next() {
  if (itime == -1) itime = timeindex(*time);
  if (static_cast<double>(last) < *time)
    failf("TIME outside DATA range: TIME = %s, the run ends at sample %d", numtext(*time).c_str(), last);
  if (itime <= n) return;
  if (!file_ || std::feof(file_))
    failf("pointer to DATA is outside range: the window of DATA is used up at TIME = %s and the data "
          "file has no more samples", numtext(*time).c_str());
  if (maxtd < 0 || maxtd >= n) fail(NOWINDOW);
  double* d = writable();
  std::size_t rows = static_cast<std::size_t>(m);
  std::size_t keep = static_cast<std::size_t>(maxtd) * rows;
  std::size_t from = static_cast<std::size_t>(n - maxtd) * rows;
  // The last maxtd columns become the first ones (the regions may overlap).
  if (keep) std::memmove(d, d + from, keep * sizeof(double));
  std::size_t want = static_cast<std::size_t>(n - maxtd) * rows;
  std::size_t got = std::fread(d + keep, sizeof(double), want, file_);
  (void)got;  // a short read leaves the rest of the window as it was
  itime = maxtd + 1;
}

void DataSource::step() {
  itime = itime + 1;
  if (*time == static_cast<double>(last)) closefile();
}

void DataSource::warnnorecords(double first, double lastsample) const {
  char text[400];
  int k = std::snprintf(text, sizeof text, "the run covers no records: it would run from sample %.0f to %.0f",
                        first, lastsample);
  if (k > 0 && m > n && static_cast<std::size_t>(k) < sizeof text)
    std::snprintf(text + k, sizeof text - static_cast<std::size_t>(k),
                  "; DATA has %d rows and %d columns, but it holds one channel per row and one "
                  "sample per column",
                  m, n);
  warnid(":norecords", text);
}

void DataSource::warnshape() {
  if (warnedshape_) return;
  warnedshape_ = true;
  char text[300];
  std::snprintf(text, sizeof text,
                "DATA has %d rows and %d columns: more channels than samples; DATA holds one channel per "
                "row and one sample per column (give DATA = DATA' if its samples are rows)",
                m, n);
  warnid("dyad:datashape", text);
}

// ------------------------------------------------------------------ vectors

// Statistics updated or evaluated with a NaN or an infinite value would be
// corrupted for good (the reduction skips a NaN entry and spreads it into
// the factor), so the library's assemblies refuse such a vector.
int DataSource::finitevector(int len) const {
  for (int k = 0; k < len; ++k)
    if (!std::isfinite(psi[k])) fail(NOTFINITE);
  return len;
}

// Writes the values of the 2 x k structure s to out[0 .. k-1], each entry
// checked before the data is read for it (a failure leaves out partly
// filled). The factor form truncates the delay, the structure form the
// difference.
void DataSource::regressors(const double* s, int k, double* out, bool factorform,
                            const char* message) const {
  const std::size_t rows = static_cast<std::size_t>(m);
  for (int j = 0; j < k; ++j) {
    double c = std::trunc(s[2 * j]);
    double d = s[2 * j + 1];
    if (c == 0.0) {
      out[j] = d;
      continue;
    }
    double t = factorform ? static_cast<double>(itime) - std::trunc(d)
                          : std::trunc(static_cast<double>(itime) - d);
    if (!inside(c, m))
      failf("%s: str(1,%d) = %s names channel %s, DATA has %d channels (rows)", message, j + 1,
            numtext(s[2 * j]).c_str(), numtext(c).c_str(), m);
    if (!inside(t, n))
      failf("%s: regressor %d (str(:,%d): channel %g, delay %s) at %s reaches sample %s, DATA has %s %d",
            message, j + 1, j + 1, c, numtext(d).c_str(), where(*this).c_str(), numtext(t).c_str(),
            fromdisk ? "columns 1 to" : "samples 1 to", n);
    out[j] = data[static_cast<std::size_t>(c) - 1 + (static_cast<std::size_t>(t) - 1) * rows];
  }
}

int DataSource::fillstructure(const double* str, int k, bool checktime, bool finite) {
  if (k < 0 || k > MAXPSI) fail(TOOLONG);
  if (checktime && !inside(itime, n)) timeoutside(STRLIMIT, *this);
  regressors(str, k, psi, false, STRLIMIT);
  return finite ? finitevector(k) : k;
}

int DataSource::fillregressors(const double* str, int k) {
  if (k < 0 || k > MAXPSI) fail(TOOLONG);
  const std::size_t rows = static_cast<std::size_t>(m);
  for (int j = 0; j < k; ++j) {
    double c = std::trunc(str[2 * j]);
    double d = str[2 * j + 1];
    if (c == 0.0) {
      psi[j] = d;
      continue;
    }
    double t = std::trunc(static_cast<double>(itime) - d);
    if (!inside(c, m) || !inside(t, n))
      failf("%s: channel %.15g at time %.15g, DATA is %d x %d", STRLIMIT, c, t, m, n);
    psi[j] = data[static_cast<std::size_t>(c) - 1 + (static_cast<std::size_t>(t) - 1) * rows];
  }
  return finitevector(k);
}

int DataSource::fillfactorraw(double ychn, const double* str, int k) {
  if (k + 1 > MAXPSI) fail(TOOLONG);
  if (!inside(itime, n)) timeoutside(FACLIMIT, *this);
  if (!inside(ychn, m)) failf("%s: ychn = %s, DATA has %d channels (rows)", FACLIMIT, numtext(ychn).c_str(), m);
  regressors(str, k, psi + 1, true, FACLIMIT);
  std::size_t yi = static_cast<std::size_t>(ychn) - 1;
  std::size_t ti = static_cast<std::size_t>(itime) - 1;
  psi[0] = data[yi + ti * static_cast<std::size_t>(m)];
  return k + 1;
}

int DataSource::fillfactor(double ychn, const double* str, int k) {
  return finitevector(fillfactorraw(std::trunc(ychn), str, k));
}

void planvector(VectorPlan& p, double ychn, const double* str, int r, long long* plan) {
  p = VectorPlan();
  p.ychn = ychn;
  p.str = str;
  p.r = r;
  p.plan = plan;
  // Integers well inside every index computation below.
  const double LIMIT = 1e15;
  double y = std::trunc(ychn);
  if (!(y >= 1.0 && y <= 2147483647.0) || r < 1 || r > MAXPSI) return;
  p.ych = static_cast<int>(y);
  bool first = true;
  for (int k = 0; k + 1 < r; ++k) {
    double c = std::trunc(str[2 * k]);
    if (c == 0.0) {
      plan[2 * k] = 0;
      plan[2 * k + 1] = 0;
      continue;
    }
    double d = std::trunc(str[2 * k + 1]);
    if (!(c >= 1.0 && c <= 2147483647.0) || !(std::fabs(d) <= LIMIT)) return;
    long long ci = static_cast<long long>(c), di = static_cast<long long>(d);
    plan[2 * k] = ci;
    plan[2 * k + 1] = di;
    if (first || ci > p.chhi) p.chhi = ci;
    if (first || di < p.dlo) p.dlo = di;
    if (first || di > p.dhi) p.dhi = di;
    first = false;
  }
  p.anydata = !first;
  p.offset = plan + 2 * (r - 1);
  p.general = false;
}

namespace {

// The offsets of a plan for data with m rows: entry k of the vector at
// itime is data[offset[k] + itime*m]. Constants are not read from the
// data; their offset is the output's, a place inside the data whenever
// the vector is assembled, so that no index formed for them can reach
// outside it.
void planoffsets(VectorPlan& p, long long m) {
  p.offset[0] = (p.ych - 1) - m;
  for (int k = 1; k < p.r; ++k) {
    const long long* q = p.plan + 2 * (k - 1);
    p.offset[k] = q[0] == 0 ? p.offset[0] : (q[0] - 1) - (q[1] + 1) * m;
  }
  p.m = m;
}

}  // namespace

// The record's column of the data for a planned vector, after its range
// checks (a vector reaching outside the data is refused), with the plan's
// offsets made for the data's number of rows.
inline const double* DataSource::plannedcolumn(VectorPlan& p) {
  const long long t = itime, rows = m, cols = n;
  if (!(t >= 1 && t <= cols && p.ych <= rows) ||
      (p.anydata && !(p.chhi <= rows && t - p.dhi >= 1 && t - p.dlo <= cols)))
    refuseplanned(p);
  if (p.m != rows) planoffsets(p, rows);
  return data + t * rows;
}

void DataSource::fillvector(VectorPlan& p, double* out) {
  if (p.general) {
    int len = fillfactor(p.ychn, p.str, p.r - 1);
    for (int k = 0; k < len; ++k) out[k] = psi[k];
    return;
  }
  const double* base = plannedcolumn(p);
  const long long* offset = p.offset;
  const long long* q = p.plan;
  // v - v is 0 for a finite v and NaN for NaN or an infinity, so the sum
  // of them tells whether every entry is finite, with no test per entry.
  const double y = base[offset[0]];
  out[0] = y;
  double check = y - y;
  for (int k = 1; k < p.r; ++k, q += 2) {
    const double v = q[0] == 0 ? p.str[2 * k - 1] : base[offset[k]];
    out[k] = v;
    check += v - v;
  }
  if (!(check == 0.0)) fail(NOTFINITE);
}

bool DataSource::fillvectorfinite(VectorPlan& p, double* out) {
  if (p.general) {
    const bool finite = fillfactorfinite(p.ychn, p.str, p.r - 1);
    for (int k = 0; k < p.r; ++k) out[k] = psi[k];
    return finite;
  }
  fillplanned(p, out);
  bool finite = true;
  for (int k = 0; k < p.r; ++k) finite = finite && std::isfinite(out[k]);
  return finite;
}

bool DataSource::fillfactorfinite(double ychn, const double* str, int k) {
  const int len = fillfactorraw(std::trunc(ychn), str, k);
  for (int j = 0; j < len; ++j)
    if (!std::isfinite(psi[j])) return false;
  return true;
}

// A planned vector that reaches outside the data takes the raw general
// assembly, which fails with the message that names the entry (before
// any value is read, so a NaN elsewhere cannot hide it). Kept out of
// line, so that the assemblies on the common path make no call.
__attribute__((noinline, cold)) void DataSource::refuseplanned(VectorPlan& p) {
  fillfactorraw(std::trunc(p.ychn), p.str, p.r - 1);
  fail(FACLIMIT);
}

// The planned assembly with its range checks; the values as they are
// (fillvector makes the same assembly inline, for its speed).
void DataSource::fillplanned(VectorPlan& p, double* out) {
  const double* base = plannedcolumn(p);
  out[0] = base[p.offset[0]];
  const long long* q = p.plan;
  for (int k = 1; k < p.r; ++k, q += 2) out[k] = q[0] == 0 ? p.str[2 * k - 1] : base[p.offset[k]];
}

double DataSource::value(int c, int d) const {
  if (c == 0) return static_cast<double>(d);
  double t = std::trunc(*time) - static_cast<double>(d);
  if (!inside(c, m) || !inside(t, n))
    failf("attempt to get data value outside of global DATA: channel %d at sample %g, DATA has %d channels "
          "and %d samples",
          c, t, m, n);
  std::size_t ci = static_cast<std::size_t>(c) - 1;
  std::size_t ti = static_cast<std::size_t>(t) - 1;
  return data[ci + ti * static_cast<std::size_t>(m)];
}

}  // namespace dyad
