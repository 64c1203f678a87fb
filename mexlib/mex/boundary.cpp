#include "boundary.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <exception>
#include <vector>

namespace dyad {

namespace {

const char* current = "";

void hostwarning(const char* id, const char* text) {
  if (id && *id)
    mexWarnMsgIdAndTxt(id, "%s", text);
  else
    mexWarnMsgTxt(text);
}

// Wherever this layer is linked, the library's warnings go to the host.
const bool sinkinstalled = (setwarningsink(hostwarning), true);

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

ArrayPtr deepcopy(const mxArray* a) {
  if (!a) return ArrayPtr();
  if (mxIsStruct(a)) {
    int nf = mxGetNumberOfFields(a);
    std::vector<const char*> names(static_cast<std::size_t>(nf));
    for (int k = 0; k < nf; ++k) names[static_cast<std::size_t>(k)] = mxGetFieldNameByNumber(a, k);
    ArrayPtr c = checked(mxCreateStructArray(mxGetNumberOfDimensions(a), mxGetDimensions(a), nf,
                                             names.data()));
    std::size_t n = numel(a);
    for (std::size_t i = 0; i < n; ++i)
      for (int k = 0; k < nf; ++k) {
        const mxArray* v = mxGetFieldByNumber(a, static_cast<mwIndex>(i), k);
        if (v) mxSetFieldByNumber(c.get(), static_cast<mwIndex>(i), k, deepcopy(v).release());
      }
    return c;
  }
  if (mxIsCell(a)) {
    ArrayPtr c = checked(mxCreateCellArray(mxGetNumberOfDimensions(a), mxGetDimensions(a)));
    std::size_t n = numel(a);
    for (std::size_t i = 0; i < n; ++i) {
      const mxArray* v = mxGetCell(a, static_cast<mwIndex>(i));
      if (v) mxSetCell(c.get(), static_cast<mwIndex>(i), deepcopy(v).release());
    }
    return c;
  }
  return checked(mxDuplicateArray(a));
}

mxArray* field(const mxArray* s, const Field& f) { return field(s, f.name); }

mxArray* needfield(const mxArray* s, const Field& f, const char* message) {
  mxArray* a = field(s, f);
  if (!a) fail(message);
  return a;
}

mxArray* field(const mxArray* s, const char* name) {
  if (!s || !name || !mxIsStruct(s) || mxIsEmpty(s)) return nullptr;
  return mxGetField(s, 0, name);
}

void setfield(mxArray* s, const Field& f, ArrayPtr v) {
  if (!s || !mxIsStruct(s) || mxIsEmpty(s)) fail("cannot add ");
  int k = mxGetFieldNumber(s, f.name);
  if (k < 0) k = mxAddField(s, f.name);
  if (k < 0) fail("cannot add ");
  mxArray* old = mxGetFieldByNumber(s, 0, k);
  mxSetFieldByNumber(s, 0, k, v.release());
  if (old) mxDestroyArray(old);
}

void setcell(mxArray* c, std::size_t i, ArrayPtr v) {
  mxArray* old = mxGetCell(c, static_cast<mwIndex>(i));
  mxSetCell(c, static_cast<mwIndex>(i), v.release());
  if (old) mxDestroyArray(old);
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
    // error, say); they still end the command cleanly, never the host.
    std::snprintf(message, sizeof message, "%s: %s", name, e.what());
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
