// The boundary between the library and the host (MATLAB, GNU Octave or the
// toolbox's own host): errors, owners for host arrays and scratch memory,
// checked access to records, the one deep copy, globals, and the entry
// wrapper every command's mexFunction goes through.
//
// Errors are dyad::Error (core/error.h); the entry wrapper turns them, and
// any other std::exception, into the host's error call once the stack has
// unwound and every owner has released what it held.
#ifndef DYAD_BOUNDARY_H
#define DYAD_BOUNDARY_H

#include <cstddef>
#include <memory>
#include <new>
#include <string>

#include "../core/error.h"
#include "records.h"
#include "mex.h"

#define DYAD_EXPORT __attribute__((visibility("default")))

namespace dyad {

// ------------------------------------------------------------------ owners

struct ArrayDeleter {
  void operator()(mxArray* a) const noexcept {
    if (a) mxDestroyArray(a);
  }
};
// An array the command holds until it hands it to the host (release()).
using ArrayPtr = std::unique_ptr<mxArray, ArrayDeleter>;

// Zero-filled scratch memory from the host allocator, freed on every way out.
template <class T>
class Scratch {
 public:
  Scratch() = default;
  explicit Scratch(std::size_t n) { reset(n); }
  ~Scratch() { release(); }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  void reset(std::size_t n) {
    release();
    data_ = static_cast<T*>(mxCalloc(n ? n : 1, sizeof(T)));
    if (!data_) throw std::bad_alloc();
    size_ = n;
  }
  T* data() { return data_; }
  const T* data() const { return data_; }
  std::size_t size() const { return size_; }
  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }

 private:
  void release() {
    if (data_) mxFree(data_);
    data_ = nullptr;
    size_ = 0;
  }
  T* data_ = nullptr;
  std::size_t size_ = 0;
};

// ------------------------------------------------------------------ arrays

inline std::size_t rows(const mxArray* a) { return mxGetM(a); }
// The number of columns (for an array of more dimensions, the product of all
// but the first, as mxGetN gives). It is derived from the row and element
// counts: GNU Octave 7 keeps, and never gives back, an allocation on an
// input array whose dimensions are asked for (mxGetN, mxGetDimensions,
// mxGetNumberOfDimensions), 16 to 80 bytes per call. Nothing in the
// toolbox asks a host array for them.
std::size_t cols(const mxArray* a);
inline std::size_t numel(const mxArray* a) { return mxGetNumberOfElements(a); }

// A real, full double array.
bool isrealdouble(const mxArray* a);

// The data of a real double array (possibly empty), or the error `message`
// for anything else.
const double* doubles(const mxArray* a, const char* message);
double* mutabledoubles(mxArray* a, const char* message);

// The first element of a non-empty real double array, or `message`.
double scalar(const mxArray* a, const char* message);
// The one element of a real double array of exactly one element (a rate, a
// weight, TIME), or `message`: a row of rates is refused, not cut to its
// first.
double onescalar(const mxArray* a, const char* message);

// Truncation toward zero of a record's integer value, refused with
// `message` when it is not finite or does not fit an int.
int toint(double v, const char* message);

// The text of a char array, whole (never cut to a buffer); `message` for
// anything that is not text.
std::string text(const mxArray* a, const char* message);

ArrayPtr newmatrix(std::size_t m, std::size_t n);
ArrayPtr newscalar(double v);
ArrayPtr newstring(const char* s);
ArrayPtr newcell(std::size_t m, std::size_t n);
// A 1x1 structure with the given fields, in order, all empty.
ArrayPtr newstruct(int nfields, const char* const* names);

// The one deep copy used wherever a record is duplicated whole: structures
// and cells are rebuilt element by element (as matrices: one of more
// dimensions keeps its elements and their order, as rows by the rest), so
// the copy shares no storage with the original on any host. A command that
// changes a few arrays of a large record builds its result with the
// shared copy of mex/shared.h instead.
ArrayPtr deepcopy(const mxArray* a);

// ------------------------------------------------------------------ in place

// The in-place forms of the factor commands compute their result on a
// private copy of the caller's record and then write it back with
// writeinplace (the mixture commands write the caller's record directly
// and keep a rollback instead: mex/shared.h): the numbers of
// every real double array of `result` go into the array at the same place
// (field name, element) of `caller`, whose storage the caller's variable
// (and every other variable sharing it) sees. Every place is checked first,
// so the caller's record changes whole or not at all; an error or an
// interrupt before the write leaves it exactly as it was.
void writeinplace(mxArray* caller, const mxArray* result);

// The first in-place call of a process warns, once, with the identifier
// "dyad:inplace", that every variable sharing storage with the record
// changes too.
void warninplace();

// ------------------------------------------------------------------ records

// Field `f` of a record, found by its name (see mex/records.h), or null
// when `s` is not a single (1 x 1) structure or has no such field: a
// structure array where one record is expected is refused like any other
// malformed record, never read by its first element.
mxArray* field(const mxArray* s, const Field& f);
// Field `f` or the error `message` when it is missing.
mxArray* needfield(const mxArray* s, const Field& f, const char* message);
// Field by name, or null (also for a null name).
mxArray* field(const mxArray* s, const char* name);
// Sets field `f` (by name) of element 0, destroying the value it replaces;
// a structure that lacks the field gets it added at its end.
void setfield(mxArray* s, const Field& f, ArrayPtr v);
// Position-based access, for what has no name of its own (a field a record
// documents only by its place) and for filling a record the command has
// just made in its documented field order: field k (0-based) of a single
// structure, or null; and setting it, destroying the value it replaces.
mxArray* fieldat(const mxArray* s, int k);
void setfieldat(mxArray* s, int k, ArrayPtr v);
// Sets cell element i, destroying the value it replaces.
void setcell(mxArray* c, std::size_t i, ArrayPtr v);

// ------------------------------------------------------------------ globals

// The global variable `name`, or null when it does not exist.
const mxArray* getglobal(const char* name);
// Replaces the global `name` by a copy of the fresh array `value`. Every
// change of a global goes through here, so that the user's other variables
// that shared the old global's storage keep their values.
void putglobal(const char* name, const mxArray* value);

// A function the entry wrapper calls once when the command ends, on success
// and before an error leaves it (the data source publishes TIME and DATA
// this way). Hooks registered during a call run in registration order and
// are then forgotten. A hook that throws on the success path turns the call
// into an error; on the error path its failure is ignored.
void atcommandexit(void (*hook)());

// ------------------------------------------------------------------ callbacks

// Calls the host function `name` with the given inputs and no output. When
// it fails, the command ends with "<name> failed: <its message>" (where the
// host passes the message on), so that the user sees what went wrong in
// their function.
void callhost(const char* name, int nrhs, mxArray* prhs[]);

// ------------------------------------------------------------------ entry

using CommandBody = void (*)(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);

// Runs a command's body and turns a dyad::Error (or a failed allocation)
// into the host's error call with identifier "dyad:<name>". Output slots the
// body had filled are released on an error.
void runcommand(const char* name, CommandBody body, int nlhs, mxArray* plhs[], int nrhs,
                const mxArray* prhs[]);

// Name of the command now running ("" outside a command).
const char* commandname();

}  // namespace dyad

// Defines the plug-in's mexFunction; the block that follows is the body.
#define DYAD_COMMAND(name)                                                                  \
  static void dyad_body_##name(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]); \
  extern "C" DYAD_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs,              \
                                          const mxArray* prhs[]) {                          \
    dyad::runcommand(#name, dyad_body_##name, nlhs, plhs, nrhs, prhs);                      \
  }                                                                                         \
  static void dyad_body_##name([[maybe_unused]] int nlhs, [[maybe_unused]] mxArray* plhs[], \
                               [[maybe_unused]] int nrhs,                                   \
                               [[maybe_unused]] const mxArray* prhs[])

#endif
