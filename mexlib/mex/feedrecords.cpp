#include "feedrecords.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "../model/feed/window.h"

namespace dyad {

namespace {

// A field of Pre by name, with the messages of a missing one.
const mxArray* prefield(const mxArray* Pre, const char* name) {
  int k = mxGetFieldNumber(Pre, name);
  if (k < 0) {
    mexPrintf("Field %s ...", name);
    failf("is missing in structure Pre: field %s (help feedclean lists the fields of Pre)", name);
  }
  const mxArray* v = mxGetFieldByNumber(Pre, 0, k);
  if (!v) fail("this should not happen: correct fieldnumber points to incorrect field in structure Pre");
  return v;
}

// The class is checked but not the length, so the caller must compare numel before indexing the
// result.
const double* numbers(const mxArray* v, const char* name) {
  if (!isrealdouble(v)) failf("field %s of Pre must hold real double numbers", name);
  return mxGetPr(v);
}

// Reads element 0 unconditionally; every caller has first made sure that the field has exactly one
// element.
double one(const mxArray* v, const char* name) { return numbers(v, name)[0]; }

}  // namespace

namespace {

// The fields of Pre a method reads (null where the method reads none),
// each checked for its size, in the order their faults are told.
struct PreFields {
  const mxArray *c, *m, *startup;  // channels, locations, startup_period
  const mxArray* s = nullptr;       // detection
  const mxArray* level = nullptr;
  const mxArray* lam = nullptr;     // forgetting
  const mxArray* mu = nullptr;      // range forgetting (method 109)
  const mxArray* memory = nullptr;  // data_memory of the windowed methods
  std::size_t nc;
};

PreFields readprefields(const mxArray* Pre, int method, PreRecord& rec) {
  PreFields f;
  f.c = prefield(Pre, "c");
  f.m = prefield(Pre, "m");
  f.startup = prefield(Pre, "startup_period");
  if (numel(f.startup) != 1) fail("startup_period must be scalar");
  f.nc = numel(f.c);
  if (numel(f.m) != f.nc) fail("inconsistent number of channels and size of m");
  if (feed::detecting(method)) {
    f.s = prefield(Pre, "s");
    f.level = prefield(Pre, "level");
    if (numel(f.level) != 1) fail("level must be scalar");
    if (numel(f.s) != f.nc) fail("inconsistent number of channels and size of s");
  }
  if (feed::forgetting(method)) {
    f.lam = prefield(Pre, "forgetting_constant");
    if (numel(f.lam) != 1) fail("forgetting_constant must be scalar");
  }
  if (method == 109) {
    f.mu = prefield(Pre, "range_forgetting_constant");
    if (numel(f.mu) != 1) fail("range_forgetting_constant must be scalar");
  }
  if (feed::windowed(method)) {
    f.memory = prefield(Pre, "data_memory");
    const mxArray* ws = prefield(Pre, "window_size");
    if (numel(ws) != 1) fail("window_size must be scalar");
    double w = std::trunc(one(ws, "window_size"));
    if (!(w >= 1.0 && w <= feed::MAXWINDOW)) fail("incorrect window size");
    rec.setup.w = static_cast<int>(w);
    if (rows(f.memory) != 0 && rows(f.memory) != f.nc) fail("incorrect number of channels in data_memory");
  }
  return f;
}

// The row of DATA (0-based) of each channel of c, one of M.
void readprerows(const double* cv, std::size_t nc, std::size_t M, PreRecord& rec) {
  rec.rows.resize(nc);
  for (std::size_t k = 0; k < nc; ++k) {
    double r = std::trunc(cv[k]);
    if (!(r >= 1.0 && r <= static_cast<double>(M))) {
      if (cv[k] != cv[k]) failf("channel NaN in c is not a row of DATA (1 to %zu)", M);
      failf("channel %g in c is not a row of DATA (1 to %zu)", cv[k], M);
    }
    rec.rows[k] = static_cast<std::size_t>(r) - 1;
  }
}

// The count of values seen: optional, one whole number per channel; null
// when Pre has no field seen.
const double* readseen(const mxArray* Pre, std::size_t nc, PreRecord& rec) {
  int ks = mxGetFieldNumber(Pre, "seen");
  if (ks < 0) return nullptr;
  const mxArray* sn = mxGetFieldByNumber(Pre, 0, ks);
  if (!sn || !isrealdouble(sn) || numel(sn) != nc)
    fail("field seen of Pre must hold one count of values per channel");
  const double* seenv = mxGetPr(sn);
  for (std::size_t k = 0; k < nc; ++k)
    if (!(seenv[k] >= 0.0 && seenv[k] <= 9007199254740992.0 && seenv[k] == std::trunc(seenv[k])))
      fail("field seen of Pre must hold whole numbers from 0 on");
  rec.hasseen = true;
  return seenv;
}

}  // namespace

void readpre(const mxArray* Pre, int method, std::size_t M, PreRecord& rec) {
  const PreFields f = readprefields(Pre, method, rec);
  const std::size_t nc = f.nc;

  // The kinds of the fields, and what no message above covers.
  rec.setup.method = method;
  const double* cv = numbers(f.c, "c");
  const double* mv = numbers(f.m, "m");
  rec.setup.startup = one(f.startup, "startup_period");
  const double* sv = nullptr;
  if (f.s) {
    sv = numbers(f.s, "s");
    rec.setup.level = one(f.level, "level");
  }
  if (f.lam) rec.setup.lambda = one(f.lam, "forgetting_constant");
  if (f.mu) rec.setup.mu = one(f.mu, "range_forgetting_constant");
  // The stored window: at most w columns of data_memory.
  const double* memv = nullptr;
  std::size_t memrows = 0, L0 = 0;
  if (f.memory) {
    if (!mxIsEmpty(f.memory)) memv = numbers(f.memory, "data_memory");
    memrows = rows(f.memory);
    if (memrows != 0 && memv) {
      L0 = cols(f.memory);
      if (L0 > static_cast<std::size_t>(rec.setup.w)) L0 = static_cast<std::size_t>(rec.setup.w);
    }
  }
  readprerows(cv, nc, M, rec);
  const double* seenv = readseen(Pre, nc, rec);

  // The state of each channel.
  rec.stored = L0;
  rec.chan.assign(nc, feed::ChannelState());
  for (std::size_t k = 0; k < nc; ++k) {
    feed::ChannelState& ch = rec.chan[k];
    ch.m = mv[k];
    ch.s = sv ? sv[k] : 0.0;
    ch.seen = seenv ? static_cast<std::int64_t>(seenv[k]) : 0;
    // (a value that is not finite marks a slot never filled: the window
    // holds only the finite values)
    ch.memory.reserve(L0);
    for (std::size_t j = 0; j < L0; ++j) {
      const double v = memv[k + j * memrows];
      if (std::isfinite(v)) ch.memory.push_back(v);
    }
  }
}

ArrayPtr writepre(const mxArray* Pre, int method, const PreRecord& rec, std::size_t n) {
  ArrayPtr out = deepcopy(Pre);
  const std::size_t nc = rec.chan.size();
  int km = mxGetFieldNumber(out.get(), "m");
  mxArray* m = km >= 0 ? mxGetFieldByNumber(out.get(), 0, km) : nullptr;
  if (!m || !isrealdouble(m) || numel(m) != nc) fail("this should not happen (output structure Pre does not have m)");
  for (std::size_t k = 0; k < nc; ++k) mxGetPr(m)[k] = rec.chan[k].m;
  if (feed::detecting(method)) {
    int ks = mxGetFieldNumber(out.get(), "s");
    mxArray* s = ks >= 0 ? mxGetFieldByNumber(out.get(), 0, ks) : nullptr;
    if (!s || !isrealdouble(s) || numel(s) != nc)
      fail("this should not happen (output structure Pre does not have s)");
    for (std::size_t k = 0; k < nc; ++k) mxGetPr(s)[k] = rec.chan[k].s;
  }
  if (feed::windowed(method)) {
    int kd = mxGetFieldNumber(out.get(), "data_memory");
    if (kd < 0) fail("this should not happen (output structure Pre does not have data_memory)");
    // As many columns as the longest window; values that are not finite
    // never enter a window, so a channel that met some may hold fewer: its
    // row starts with NaN for the slots not filled.
    std::size_t most = rec.stored + n;
    if (most > static_cast<std::size_t>(rec.setup.w)) most = static_cast<std::size_t>(rec.setup.w);
    std::size_t L = 0;
    for (std::size_t k = 0; k < nc; ++k)
      if (rec.chan[k].memory.size() > L) L = rec.chan[k].memory.size();
    if (L > most) fail("this should never happen (out_data_memory_size!=lastlen)");
    ArrayPtr mem = newmatrix(nc, L);
    double* d = mxGetPr(mem.get());
    for (std::size_t k = 0; k < nc; ++k) {
      const std::vector<double>& win = rec.chan[k].memory;
      const std::size_t pad = L - win.size();
      for (std::size_t j = 0; j < pad; ++j) d[k + j * nc] = std::numeric_limits<double>::quiet_NaN();
      for (std::size_t j = pad; j < L; ++j) d[k + j * nc] = win[j - pad];
    }
    setfieldat(out.get(), kd, std::move(mem));
  }
  int kn = mxGetFieldNumber(out.get(), "seen");
  if (kn < 0) kn = mxAddField(out.get(), "seen");
  if (kn < 0) throw std::bad_alloc();
  ArrayPtr seen = newmatrix(rows(mxGetFieldByNumber(out.get(), 0, km)), cols(mxGetFieldByNumber(out.get(), 0, km)));
  for (std::size_t k = 0; k < nc; ++k) mxGetPr(seen.get())[k] = static_cast<double>(rec.chan[k].seen);
  setfieldat(out.get(), kn, std::move(seen));
  return out;
}

}  // namespace dyad
