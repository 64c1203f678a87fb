// Data vectors: the modelled channel's current value and the regressors
// named by a structure, assembled from DATA into the buffer PSI.
#include <cmath>

#include "data.h"

namespace dyad {

double PSI[MAXPSI];

namespace {

const char* const FACLIMIT = "data pointer outside limits";
const char* const STRLIMIT = "attempt to get data vector outside of global DATA";
const char* const TOOLONG = "data vector longer than MAXPSI, see mexlib";
const char* const BADFAC = "invalid factor: a structure with fields ychn, str, dfm, type, LD is expected";
const char* const NOTREAL = "invalid structure: a real matrix is expected";
const char* const TWOROWS = "invalid structure: two rows are expected";
const char* const NOTFINITE = "data vector contains NaN or Inf: DATA must be cleaned first";

// Statistics updated or evaluated with a NaN or an infinite value would be
// corrupted for good (the reduction skips a NaN entry and spreads it into
// the factor), so the library's assemblies refuse such a vector.
int finite(int len) {
  for (int k = 0; k < len; ++k)
    if (!std::isfinite(PSI[k])) fail(NOTFINITE);
  return len;
}

// The column count of a regressor structure, refusing anything that is not
// a real matrix with two rows (no columns when it is empty).
int strcolumns(const mxArray* s) {
  if (!isrealdouble(s)) fail(NOTREAL);
  if (mxIsEmpty(s)) return 0;
  if (rows(s) != 2) fail(TWOROWS);
  if (cols(s) > static_cast<std::size_t>(MAXPSI)) fail(TOOLONG);
  return static_cast<int>(cols(s));
}

bool inside(double v, int hi) { return v >= 1.0 && v <= static_cast<double>(hi); }

// The sample column of regressor (c, d): the factor form truncates the
// delay, the structure form the difference.
double column(double d, bool factorform) {
  return factorform ? static_cast<double>(itime) - std::trunc(d)
                    : std::trunc(static_cast<double>(itime) - d);
}

// Writes the values of the 2 x n structure s to out[0 .. n-1], each entry
// checked before DATA is read for it (a failure leaves out partly filled).
void regressors(const double* s, int n, double* out, bool factorform, const char* message) {
  const std::size_t m = static_cast<std::size_t>(M_DATA);
  for (int k = 0; k < n; ++k) {
    double c = std::trunc(s[2 * k]);
    double d = s[2 * k + 1];
    if (c == 0.0) {
      out[k] = d;
      continue;
    }
    double t = column(d, factorform);
    if (!inside(c, M_DATA) || !inside(t, N_DATA)) fail(message);
    out[k] = DATA[static_cast<std::size_t>(c) - 1 + (static_cast<std::size_t>(t) - 1) * m];
  }
}

int fillstr(const double* values, int n, bool checktime) {
  if (n < 0 || n > MAXPSI) fail(TOOLONG);
  if (checktime && !inside(itime, N_DATA)) fail(STRLIMIT);
  regressors(values, n, PSI, false, STRLIMIT);
  return n;
}

// The factor form on the record's raw fields.
int fillfactorraw(double ychn, const double* str, int n) {
  if (n + 1 > MAXPSI) fail(TOOLONG);
  if (!inside(itime, N_DATA) || !inside(ychn, M_DATA)) fail(FACLIMIT);
  regressors(str, n, PSI + 1, true, FACLIMIT);
  std::size_t yi = static_cast<std::size_t>(ychn) - 1;
  std::size_t ti = static_cast<std::size_t>(itime) - 1;
  PSI[0] = DATA[yi + ti * static_cast<std::size_t>(M_DATA)];
  return n + 1;
}

int fillfactor(const mxArray* Fac) {
  const mxArray* y = field(Fac, FAC_YCHN);
  const mxArray* s = field(Fac, FAC_STR);
  if (!y || !s) fail(BADFAC);
  double ychn = std::trunc(scalar(y, BADFAC));
  int n = strcolumns(s);
  return fillfactorraw(ychn, n ? mxGetPr(s) : nullptr, n);
}

}  // namespace

int psiassemble(const mxArray* A, bool commandcheck) {
  int len;
  if (A && mxIsNumeric(A)) {
    int n = strcolumns(A);
    len = fillstr(n ? mxGetPr(A) : nullptr, n, !commandcheck);
  } else {
    if (!A || !mxIsStruct(A)) fail(BADFAC);
    len = fillfactor(A);
  }
  return commandcheck ? len : finite(len);
}

int psifill(const mxArray* A) { return psiassemble(A, false); }

int psifillfactor(double ychn, const double* str, int n) {
  return finite(fillfactorraw(std::trunc(ychn), str, n));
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

// The offsets of a plan for DATA with m rows: entry k of the vector at
// itime is DATA[offset[k] + itime*m] (constants are not read from DATA).
void planoffsets(VectorPlan& p, long long m) {
  p.offset[0] = (p.ych - 1) - m;
  for (int k = 1; k < p.r; ++k) {
    const long long* q = p.plan + 2 * (k - 1);
    p.offset[k] = q[0] == 0 ? 0 : (q[0] - 1) - (q[1] + 1) * m;
  }
  p.m = m;
}

}  // namespace

void fillvector(VectorPlan& p, double* out) {
  if (p.general) {
    int len = psifillfactor(p.ychn, p.str, p.r - 1);
    for (int k = 0; k < len; ++k) out[k] = PSI[k];
    return;
  }
  const long long t = itime, m = M_DATA, n = N_DATA;
  if (!(t >= 1 && t <= n && p.ych <= m)) fail(FACLIMIT);
  if (p.anydata && !(p.chhi <= m && t - p.dhi >= 1 && t - p.dlo <= n)) fail(FACLIMIT);
  if (p.m != m) planoffsets(p, m);
  const double* base = DATA + t * m;
  out[0] = base[p.offset[0]];
  const long long* q = p.plan;
  for (int k = 1; k < p.r; ++k, q += 2) out[k] = q[0] == 0 ? p.str[2 * k - 1] : base[p.offset[k]];
  for (int k = 0; k < p.r; ++k)
    if (!std::isfinite(out[k])) fail(NOTFINITE);
}

int psifillstr(const double* values, int n) { return finite(fillstr(values, n, true)); }

ArrayPtr psirow(const mxArray* A) {
  int len = psifill(A);
  ArrayPtr r = newmatrix(1, static_cast<std::size_t>(len));
  double* p = mxGetPr(r.get());
  for (int k = 0; k < len; ++k) p[k] = PSI[k];
  return r;
}

double datavalue(int c, int d) {
  int keep = itime;
  dataglobals();
  itime = keep;
  if (c == 0) return static_cast<double>(d);
  double t = std::trunc(*TIME) - static_cast<double>(d);
  if (!inside(c, M_DATA) || !inside(t, N_DATA))
    fail("attempt to get data value outside of global DATA");
  std::size_t ci = static_cast<std::size_t>(c) - 1;
  std::size_t ti = static_cast<std::size_t>(t) - 1;
  return DATA[ci + ti * static_cast<std::size_t>(M_DATA)];
}

}  // namespace dyad
