#include "boundary.h"

#include <cmath>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <vector>

#include "../core/interrupt.h"


namespace dyad {

namespace {

const char* current = "";

void hostwarning(const char* id, const char* text) {
  char full[160];
  if (id && id[0] == ':') {
    std::snprintf(full, sizeof full, "dyad:%s%s", *current ? current : "dyad", id);
    id = full;
  }
  if (id && *id)
    mexWarnMsgIdAndTxt(id, "%s", text);
  else
    mexWarnMsgTxt(text);
}

// Wherever this layer is linked, the library's warnings go to the host.
const bool sinkinstalled = (setwarningsink(hostwarning), true);

}  // namespace
}  // namespace dyad

// The hosts' interrupt states, looked up when the plug-in is loaded: GNU
// Octave's liboctave exports octave_interrupt_state (above zero while an
// interrupt is pending), the toolbox's own host exports
// dyadhost_interruptpending. A host that has neither leaves both null.
#if defined(__ELF__)
extern "C" {
extern sig_atomic_t octave_interrupt_state __attribute__((weak));
int dyadhost_interruptpending(void) __attribute__((weak));
}
#define DYAD_INTERRUPT_PROBE 1
#endif

namespace dyad {
namespace {

bool hostinterrupt() {
#ifdef DYAD_INTERRUPT_PROBE
  if (&octave_interrupt_state != nullptr && octave_interrupt_state > 0) return true;
  if (dyadhost_interruptpending != nullptr && dyadhost_interruptpending() != 0) return true;
#endif
  return false;
}

const bool probeinstalled = (setinterruptprobe(hostinterrupt), true);

// The text after every leading "<name>: " of `text` (null reads as "").
const char* withoutprefix(const char* text, const char* name) {
  if (!text) return "";
  const std::size_t n = std::strlen(name);
  while (n && std::strncmp(text, name, n) == 0 && text[n] == ':' && text[n + 1] == ' ') text += n + 2;
  return text;
}

// Exit hooks of the running command. A fixed table: registering a hook
// allocates nothing, and a command registers only a few.
constexpr int MAXHOOKS = 8;
void (*hooks[MAXHOOKS])() = {};
int nhooks = 0;

void runhooks(bool propagate) {
  int n = nhooks;
  nhooks = 0;
  for (int i = 0; i < n; ++i) {
    if (propagate) {
      hooks[i]();
    } else {
      try {
        hooks[i]();
      } catch (const std::exception&) {
      }
    }
  }
}

}  // namespace

bool isrealdouble(const mxArray* a) {
  return a && mxIsDouble(a) && !mxIsComplex(a) && !mxIsSparse(a);
}

const double* doubles(const mxArray* a, const char* message) {
  if (!isrealdouble(a)) fail(message);
  return mxGetPr(a);
}

double* mutabledoubles(mxArray* a, const char* message) {
  if (!isrealdouble(a)) fail(message);
  return mxGetPr(a);
}

double scalar(const mxArray* a, const char* message) {
  if (!isrealdouble(a) || mxIsEmpty(a)) fail(message);
  return mxGetPr(a)[0];
}

double onescalar(const mxArray* a, const char* message) {
  if (!isrealdouble(a) || numel(a) != 1) fail(message);
  return mxGetPr(a)[0];
}

int toint(double v, const char* message) {
  if (!(v > -2147483648.0 && v < 2147483648.0)) fail(message);
  return static_cast<int>(v);
}

std::string text(const mxArray* a, const char* message) {
  if (!a || !mxIsChar(a)) fail(message);
  std::size_t n = numel(a);
  std::vector<char> buf(n + 1, '\0');
  mxGetString(a, buf.data(), static_cast<mwSize>(n + 1));
  return std::string(buf.data());
}

namespace {
ArrayPtr checked(mxArray* a) {
  if (!a) throw std::bad_alloc();
  return ArrayPtr(a);
}
}  // namespace

ArrayPtr newmatrix(std::size_t m, std::size_t n) {
  return checked(mxCreateDoubleMatrix(static_cast<mwSize>(m), static_cast<mwSize>(n), mxREAL));
}

ArrayPtr newscalar(double v) { return checked(mxCreateDoubleScalar(v)); }

ArrayPtr newstring(const char* s) { return checked(mxCreateString(s)); }

ArrayPtr newcell(std::size_t m, std::size_t n) {
  return checked(mxCreateCellMatrix(static_cast<mwSize>(m), static_cast<mwSize>(n)));
}

ArrayPtr newstruct(int nfields, const char* const* names) {
  return checked(mxCreateStructMatrix(1, 1, nfields, const_cast<const char**>(names)));
}

std::size_t cols(const mxArray* a) {
  std::size_t m = mxGetM(a);
  if (m) return mxGetNumberOfElements(a) / m;
  // An empty array with no rows: its duplicate, an array of the command's
  // own, is asked instead of the host's (see likeshape).
  ArrayPtr d = checked(mxDuplicateArray(a));
  return mxGetN(d.get());
}

namespace {

// A new structure or cell array of the shape of `a`, taken as rows by the
// rest (a structure or cell array of more dimensions becomes a matrix of
// the same elements in the same order). GNU Octave 7 keeps, and never gives
// back, an allocation on every element of an input whose dimensions are
// asked for (mxGetDimensions, mxGetNumberOfDimensions), 16 to 80 bytes per
// element and call, so nothing here asks for them.
ArrayPtr likeshape(const mxArray* a, int nf, const char** names) {
  if (mxIsStruct(a))
    return checked(mxCreateStructMatrix(static_cast<mwSize>(rows(a)), static_cast<mwSize>(cols(a)),
                                        nf, names));
  return checked(mxCreateCellMatrix(static_cast<mwSize>(rows(a)), static_cast<mwSize>(cols(a))));
}

ArrayPtr copynode(const mxArray* a) {
  if (!a) return ArrayPtr();
  if (mxIsStruct(a)) {
    int nf = mxGetNumberOfFields(a);
    std::vector<const char*> names(static_cast<std::size_t>(nf));
    for (int k = 0; k < nf; ++k) names[static_cast<std::size_t>(k)] = mxGetFieldNameByNumber(a, k);
    ArrayPtr c = likeshape(a, nf, names.data());
    std::size_t n = numel(a);
    for (std::size_t i = 0; i < n; ++i)
      for (int k = 0; k < nf; ++k) {
        const mxArray* v = mxGetFieldByNumber(a, static_cast<mwIndex>(i), k);
        if (v) mxSetFieldByNumber(c.get(), static_cast<mwIndex>(i), k, copynode(v).release());
      }
    return c;
  }
  if (mxIsCell(a)) {
    ArrayPtr c = likeshape(a, 0, nullptr);
    std::size_t n = numel(a);
    for (std::size_t i = 0; i < n; ++i) {
      const mxArray* v = mxGetCell(a, static_cast<mwIndex>(i));
      if (v) mxSetCell(c.get(), static_cast<mwIndex>(i), copynode(v).release());
    }
    return c;
  }
  // Leaves keep their class and full shape. In GNU Octave 7 mxDuplicateArray
  // of a real double array copies its numbers (the duplicate's data pointer
  // differs from the input's, and a write through it reaches no variable);
  // of a structure or cell it copies only the container, and the
  // duplicate's leaves hand out the input's own storage, so a write into
  // such a duplicate changes the caller and every variable sharing it.
  // Hence structures and cells are rebuilt here and only leaves duplicated.
  // (tests/octave/test_hostfacts.m checks both on the host.)
  return checked(mxDuplicateArray(a));
}

}  // namespace

// What the copy costs in GNU Octave 7 (3 components x 2 factors: about 45
// empty plug-in calls to copy, about 30 more to return the copy): the first
// access to a field or cell element of an input converts that whole level
// of the input into MEX arrays (one per field, about 1 us per field), and
// every array the copy creates is converted back into an Octave value when
// it is returned. mxDuplicateArray of the whole record costs about two empty
// calls whatever its size, but shares its leaves (see copynode).
ArrayPtr deepcopy(const mxArray* a) { return copynode(a); }

namespace {

// Whether result's double arrays all have a counterpart of the same size in
// caller (write = false), or writes them (write = true).
bool inplacewalk(mxArray* caller, const mxArray* result, bool write) {
  if (!caller || !result) return !result;
  if (mxIsStruct(result)) {
    if (!mxIsStruct(caller) || numel(caller) != numel(result)) return false;
    int nf = mxGetNumberOfFields(result);
    for (std::size_t i = 0; i < numel(result); ++i)
      for (int k = 0; k < nf; ++k) {
        const mxArray* r = mxGetFieldByNumber(result, static_cast<mwIndex>(i), k);
        if (!r) continue;
        mxArray* c = mxGetField(caller, static_cast<mwIndex>(i), mxGetFieldNameByNumber(result, k));
        if (!inplacewalk(c, r, write)) return false;
      }
    return true;
  }
  if (mxIsCell(result)) {
    if (!mxIsCell(caller) || numel(caller) != numel(result)) return false;
    for (std::size_t i = 0; i < numel(result); ++i) {
      const mxArray* r = mxGetCell(result, static_cast<mwIndex>(i));
      if (r && !inplacewalk(mxGetCell(caller, static_cast<mwIndex>(i)), r, write)) return false;
    }
    return true;
  }
  if (!isrealdouble(result)) return true;  // text and the like: never changed
  if (!isrealdouble(caller) || numel(caller) != numel(result)) return false;
  if (write && numel(result))
    std::memcpy(mxGetPr(caller), mxGetPr(result), numel(result) * sizeof(double));
  return true;
}

}  // namespace

// This relies on GNU Octave's MEX layer handing a plug-in, for an array it
// reads from an input (directly, or as a field or cell element), the data
// of the caller's own value: a write through mxGetPr reaches the caller's
// variable and every variable that shares the array's storage (copies by
// assignment, records built from it, and a matrix written as a constant in
// an m-file, whose storage is the function's code). Setting a field or cell
// element of an input, by contrast, changes only the plug-in's view, never
// the caller, so only numbers are written back, into arrays of the same
// size. (tests/octave/test_hostfacts.m checks this on the host.)
void writeinplace(mxArray* caller, const mxArray* result) {
  if (!inplacewalk(caller, result, false))
    fail("the record cannot be changed in place: its arrays differ in size from the result");
  inplacewalk(caller, result, true);
}

void warninplace() {
  // One process-wide mark, seen by every plug-in (each has its own globals).
  static const char* const MARK = "DYAD_INPLACE_WARNED";
  if (std::getenv(MARK)) return;
#ifdef _WIN32
  _putenv_s(MARK, "1");
#else
  setenv(MARK, "1", 1);
#endif
  warnid("dyad:inplace",
         "an in-place call changes the record in every variable that shares its storage "
         "(copies made by assignment, and records built from it); use the form with an "
         "output, M = command(M, ...), to change one variable only");
}

mxArray* field(const mxArray* s, const Field& f) { return field(s, f.name); }

mxArray* needfield(const mxArray* s, const Field& f, const char* message) {
  mxArray* a = field(s, f);
  if (!a) fail(message);
  return a;
}

mxArray* field(const mxArray* s, const char* name) {
  if (!s || !name || !mxIsStruct(s) || numel(s) != 1) return nullptr;
  return mxGetField(s, 0, name);
}

void setfield(mxArray* s, const Field& f, ArrayPtr v) {
  if (!s || !mxIsStruct(s) || numel(s) != 1) fail(std::string("cannot set the field ") + f.name + ": not a record");
  int k = mxGetFieldNumber(s, f.name);
  if (k < 0) k = mxAddField(s, f.name);
  if (k < 0) fail(std::string("cannot add the field ") + f.name + " to a record");
  mxArray* old = mxGetFieldByNumber(s, 0, k);
  mxSetFieldByNumber(s, 0, k, v.release());
  if (old) mxDestroyArray(old);
}

mxArray* fieldat(const mxArray* s, int k) {
  if (!s || !mxIsStruct(s) || numel(s) != 1 || k < 0 || k >= mxGetNumberOfFields(s)) return nullptr;
  return mxGetFieldByNumber(s, 0, k);
}

void setfieldat(mxArray* s, int k, ArrayPtr v) {
  if (!s || !mxIsStruct(s) || numel(s) != 1 || k < 0 || k >= mxGetNumberOfFields(s))
    fail("a record has no field at that position");
  mxArray* old = mxGetFieldByNumber(s, 0, k);
  mxSetFieldByNumber(s, 0, k, v.release());
  if (old) mxDestroyArray(old);
}

void setcell(mxArray* c, std::size_t i, ArrayPtr v) {
  mxArray* old = mxGetCell(c, static_cast<mwIndex>(i));
  mxSetCell(c, static_cast<mwIndex>(i), v.release());
  if (old) mxDestroyArray(old);
}

void callhost(const char* name, int nrhs, mxArray* prhs[]) {
  mxArray* out[1] = {nullptr};
  std::string failure = std::string(name) + " failed";
  int status = 0;
  try {
    status = mexCallMATLAB(0, out, nrhs, prhs, name);
  } catch (const std::exception& e) {
    // GNU Octave unwinds a failing function through the plug-in as an
    // exception whose text is the function's message.
    status = 1;
    if (e.what() && *e.what()) failure += std::string(": ") + e.what();
  } catch (...) {
    status = 1;
  }
  if (out[0]) mxDestroyArray(out[0]);
  if (status != 0) fail(failure);
}

const mxArray* getglobal(const char* name) { return mexGetVariablePtr("global", name); }

void putglobal(const char* name, const mxArray* value) {
  if (mexPutVariable("global", name, value) != 0) failf("cannot set the global %s", name);
}

void atcommandexit(void (*hook)()) {
  for (int i = 0; i < nhooks; ++i)
    if (hooks[i] == hook) return;
  if (nhooks == MAXHOOKS) fail("too many exit hooks in one command");
  hooks[nhooks++] = hook;
}

const char* commandname() { return current; }

void runcommand(const char* name, CommandBody body, int nlhs, mxArray* plhs[], int nrhs,
                const mxArray* prhs[]) {
  // The message outlives the handler: the host's error call may unwind or
  // jump, so nothing that needs a destructor may be live when it is made.
  static char message[4096];
  static char id[128];
  bool failed = false;
  current = name;
  nhooks = 0;
  try {
    body(nlhs, plhs, nrhs, prhs);
    runhooks(true);
  } catch (const Error& e) {
    std::snprintf(message, sizeof message, "%s", e.what());
    failed = true;
  } catch (const std::bad_alloc&) {
    std::snprintf(message, sizeof message, "out of memory");
    failed = true;
  } catch (const std::exception& e) {
    // Nothing of the library throws these on purpose (a container's length
    // error, say); they still end the command cleanly, never the host. The
    // host's own errors raised inside the command come this way too (GNU
    // Octave's "<name>: failed to allocate ..." when an array cannot be
    // made) and already carry the command's name: the host's error call
    // below puts it in front once, so it is taken off here.
    std::snprintf(message, sizeof message, "%s", withoutprefix(e.what(), name));
    failed = true;
  }
  if (!failed) {
    current = "";
    return;
  }
  runhooks(false);
  int slots = nlhs > 0 ? nlhs : 1;
  for (int i = 0; i < slots; ++i)
    if (plhs[i]) {
      mxDestroyArray(plhs[i]);
      plhs[i] = nullptr;
    }
  std::snprintf(id, sizeof id, "dyad:%s", name);
  current = "";
  mexErrMsgIdAndTxt(id, "%s", message);
}

}  // namespace dyad
