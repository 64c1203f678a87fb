// The toolbox's own MEX host: arrays, structures, cells, strings, globals,
// messages, call-backs and memory, with MATLAB's documented semantics, plus
// the account of what each command call leaves behind.
#include <dlfcn.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "hostapi.h"

// Plays the part of MATLAB for plug-ins under test, and records each array and memory block they
// create under the id of the running call. dyadhost::call loads a plug-in, opens an id, runs the
// entry point, hands over the outputs, then frees and counts whatever still bears that id. Errors
// raised by a command travel to it as a thrown HostError. Arrays form trees through their parent
// links: a child is freed with its owner, and only parentless arrays count as leaked. One State
// object holds all the books, so nested calls save and restore the current id.
struct dyad_mxarray {
  static constexpr std::uint32_t LIVE = 0x6479616bu;
  std::uint32_t magic = LIVE;          // cleared when the array is destroyed
  mxClassID cls = mxDOUBLE_CLASS;
  std::vector<mwSize> dims{0, 0};
  // Set once by make from the dims; mxSetM and mxSetN change the dims without touching it.
  std::size_t capacity = 0;            // elements the data block holds
  // Owned by the array and allocated by make; null for cells and structures, whose contents are in
  // elems.
  unsigned char* bytes = nullptr;      // numeric, logical and char data
  std::vector<std::string> fields;     // structures: field names in order
  // The fields of one element lie side by side: field k of element i is slot i*nfields + k, so
  // with 3 fields, field 1 of element 2 is slot 7. An unset slot is null.
  std::vector<mxArray*> elems;         // structures: numel*nfields; cells: numel
  mxArray* parent = nullptr;           // the structure or cell that owns it
  long call = 0;                       // call that made it; 0 = not a call's
};

namespace {

// Not derived from std::exception, so a plug-in's handler for standard exceptions lets it through,
// and call can tell a reported error from an escaped one.
struct HostError {
  std::string id;
  std::string message;
};

struct State {
  // Nested arrays are listed too, not just the outermost ones.
  std::unordered_set<mxArray*> live;
  // Blocks from mxCalloc and the call that made each, 0 when no call was running.
  std::unordered_map<void*, long> blocks;
  // The host's own copies, detached from whichever call set them.
  std::map<std::string, mxArray*> globals;
  std::map<std::string, dyadhost::Function> functions;
  std::map<std::string, void*> plugins;
  std::vector<std::string> warnings;
  std::string printed;
  std::string plugindir = ".";
  std::string command;
  long callid = 0;       // current call, 0 when none runs
  long nextcall = 0;
  // Running total; call reports the difference over its own span.
  long misuse = 0;
  // Blocks ever handed out by mxCalloc; freeing does not lower it, and arrays are not counted.
  long allocations = 0;
  long interruptafter = -1;  // polls until an interrupt is pending; -1: never

  // At exit the host releases what it still holds, as a real host does when
  // it shuts down, so that leak checkers see only what a command leaked.
  ~State() {
    for (auto& g : globals) release(g.second);
    for (auto& b : blocks) std::free(b.first);
  }
  static void release(mxArray* a);
};

// Built on first use, so code running during static initialisation can already reach it.
State& st() {
  static State s;
  return s;
}

// Counts the misuse instead of throwing, so the command runs on and the test sees the total in its
// result.
void misuse(const char* what) {
  ++st().misuse;
  if (std::getenv("DYAD_HOST_VERBOSE")) std::fprintf(stderr, "host misuse: %s\n", what);
}

// Whether `a` is a live array of this host. The registry look-up is used
// where a wrong pointer would corrupt the host's books (destroying, setting
// into an owner); the accessors, called millions of times by estimation
// loops, test the array's own marker (a freed array is caught by the
// sanitizers there).
bool registered(const mxArray* a) { return a && st().live.count(const_cast<mxArray*>(a)); }
bool known(const mxArray* a) { return a && a->magic == dyad_mxarray::LIVE; }

// A size of 0 marks classes without a data block: make then allocates none, and the numeric
// creators refuse the class. Characters take one byte here.
std::size_t elemsize(mxClassID c) {
  switch (c) {
    case mxDOUBLE_CLASS: case mxINT64_CLASS: case mxUINT64_CLASS: return 8;
    case mxSINGLE_CLASS: case mxINT32_CLASS: case mxUINT32_CLASS: return 4;
    case mxINT16_CLASS: case mxUINT16_CLASS: return 2;
    case mxINT8_CLASS: case mxUINT8_CLASS: case mxLOGICAL_CLASS: case mxCHAR_CLASS: return 1;
    default: return 0;
  }
}

std::size_t numel(const std::vector<mwSize>& dims) {
  std::size_t n = 1;
  for (mwSize d : dims) {
    // Checked before multiplying, so the product cannot wrap. A zero dimension ends the risk for
    // those after it, but two huge dimensions ahead of a zero still throw.
    if (d != 0 && n > std::numeric_limits<std::size_t>::max() / d) throw std::bad_alloc();
    n *= d;
  }
  return n;
}

// Pads the dims to at least two and returns a zero-filled array. For a structure the caller must
// still size elems, since the number of fields is not known here.
mxArray* make(mxClassID cls, std::vector<mwSize> dims) {
  while (dims.size() < 2) dims.push_back(1);
  auto* a = new dyad_mxarray;
  a->cls = cls;
  a->dims = dims;
  a->capacity = numel(dims);
  std::size_t es = elemsize(cls);
  if (es) {
    if (a->capacity > std::numeric_limits<std::size_t>::max() / es) {
      delete a;
      throw std::bad_alloc();
    }
    // Exactly sized, so that a read past the end is caught by the sanitizers.
    a->bytes = static_cast<unsigned char*>(std::calloc(a->capacity ? a->capacity * es : 1, 1));
    if (!a->bytes) {
      delete a;
      throw std::bad_alloc();
    }
  }
  if (cls == mxCELL_CLASS) a->elems.assign(a->capacity, nullptr);
  // Arrays made between calls get 0, which no call uses as its id, so the leak scan passes them
  // over.
  a->call = st().callid;
  st().live.insert(a);
  return a;
}

// Runs from State's destructor, so unlike destroy it must not go through st() or touch the
// registry.
void State::release(mxArray* a) {
  for (mxArray* e : a->elems)
    if (e) release(e);
  std::free(a->bytes);
  delete a;
}

// Frees the children before the array and takes each out of the registry. The owner's slot is not
// cleared, so an array that has a parent must be detached first. Erasing changes st().live, so a
// loop over that set must not call this.
void destroy(mxArray* a) {
  for (mxArray* e : a->elems)
    if (e) destroy(e);
  st().live.erase(a);
  std::free(a->bytes);
  a->magic = 0;
  delete a;
}

// Deep copy: each nested array is copied and registered as well. The result has no parent and
// belongs to the current call, whoever made the source.
mxArray* duplicate(const mxArray* a) {
  mxArray* d = make(a->cls, a->dims);
  d->fields = a->fields;
  if (a->bytes) std::memcpy(d->bytes, a->bytes, a->capacity * elemsize(a->cls));
  d->elems.assign(a->elems.size(), nullptr);
  for (std::size_t i = 0; i < a->elems.size(); ++i)
    if (a->elems[i]) {
      d->elems[i] = duplicate(a->elems[i]);
      d->elems[i]->parent = d;
    }
  return d;
}

// Takes the array out of the leak account. Nested arrays keep their call id, which does no harm
// because the scan skips arrays that have a parent.
void disown(mxArray* a) {
  a->call = 0;
  a->parent = nullptr;
}

// Sets `v` into slot `slot` of `owner`: the owner takes it.
void adopt(mxArray* owner, std::size_t slot, mxArray* v) {
  // A null value is accepted and empties the slot.
  if (v && !registered(v)) {
    misuse("setting an array the host does not know");
    return;
  }
  // One owner at most, or the value would be freed twice. Setting a value again into the slot that
  // already holds it is refused too.
  if (v && v->parent) {
    misuse("setting an array that already belongs to another array");
    return;
  }
  // The replaced value becomes parentless but keeps its call id, so if the running command made it
  // and does not destroy it, it counts as leaked.
  mxArray* old = owner->elems[slot];
  if (old) old->parent = nullptr;  // as in MATLAB, the old value is not freed
  owner->elems[slot] = v;
  if (v) v->parent = owner;
}

std::string vformat(const char* fmt, va_list ap) {
  // The measuring pass uses up its argument list, so it works on a copy and leaves ap for the pass
  // that writes.
  va_list copy;
  va_copy(copy, ap);
  int n = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  if (n < 0) return std::string();
  // One byte more than the text, for the terminator vsnprintf writes; the resize below cuts it off
  // again.
  std::string s(static_cast<std::size_t>(n) + 1, '\0');
  std::vsnprintf(&s[0], s.size(), fmt, ap);
  s.resize(static_cast<std::size_t>(n));
  return s;
}

// Looks up a plug-in's entry point, loading the library on first use. The address is cached by
// name alone, so a later setplugindir does not affect a plug-in already loaded.
void* plugin(const std::string& name) {
  auto it = st().plugins.find(name);
  if (it != st().plugins.end()) return it->second;
  std::string path = st().plugindir + "/" + name + ".so";
  // Immediate binding makes an unresolved symbol fail here rather than in the middle of a command;
  // local scope keeps the plug-ins' symbols of the same name apart.
  void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) throw std::runtime_error(std::string("cannot load ") + path + ": " + dlerror());
  void* f = dlsym(h, "mexFunction");
  if (!f) throw std::runtime_error("no mexFunction in " + path);
  st().plugins[name] = f;
  return f;
}

// Writes class, dims, raw data bytes in hex, field names and then the children, recursively. A 1 x
// 2 logical holding 1 and 0 ends in "[1,2,]0100{}();". As bytes are compared, 0.0 and -0.0 differ.
void serialiseinto(const mxArray* a, std::string& out) {
  if (!a) {
    out += "null;";
    return;
  }
  out += "c" + std::to_string(static_cast<int>(a->cls)) + "[";
  for (mwSize d : a->dims) out += std::to_string(d) + ",";
  out += "]";
  if (a->bytes) {
    static const char* hex = "0123456789abcdef";
    std::size_t n = a->capacity * elemsize(a->cls);
    for (std::size_t i = 0; i < n; ++i) {
      out += hex[a->bytes[i] >> 4];
      out += hex[a->bytes[i] & 15];
    }
  }
  out += "{";
  for (const std::string& f : a->fields) out += f + ",";
  out += "}(";
  for (const mxArray* e : a->elems) serialiseinto(e, out);
  out += ");";
}

}  // namespace

// ---------------------------------------------------------------- test side

namespace dyadhost {

void ArrayDeleter::operator()(mxArray* a) const { mxDestroyArray(a); }

void setplugindir(const std::string& dir) { st().plugindir = dir; }

// Negative means no interrupt, 0 means one is pending at once.
void setinterrupt(long afterpolls) { st().interruptafter = afterpolls; }

CallResult call(const std::string& name, int nlhs, const std::vector<const mxArray*>& inputs) {
  CallResult r;
  using Entry = void (*)(int, mxArray**, int, const mxArray**);
  // Resolved before the call is opened and outside the try block, so a plug-in that cannot be
  // loaded throws to the test instead of giving a failed result.
  Entry entry = reinterpret_cast<Entry>(plugin(name));
  long saved = st().callid;
  std::string savedname = st().command;
  // Ids start at 1 and are not reused, which keeps 0 free to mean that no call runs.
  long id = ++st().nextcall;
  st().callid = id;
  st().command = name;
  long misusebefore = st().misuse;
  // A command called with no outputs may still set the first one, as MATLAB allows, so there is at
  // least one slot.
  std::size_t slots = nlhs > 0 ? static_cast<std::size_t>(nlhs) : 1;
  std::vector<mxArray*> plhs(slots, nullptr);
  std::vector<const mxArray*> prhs(inputs);
  try {
    entry(nlhs, plhs.data(), static_cast<int>(prhs.size()), prhs.empty() ? nullptr : prhs.data());
    r.ok = true;
  } catch (const HostError& e) {
    // A reported error is a normal outcome and adds no misuse, unlike the two handlers below.
    r.id = e.id;
    r.message = e.message;
  } catch (const std::exception& e) {
    r.message = std::string("exception escaped the command: ") + e.what();
    ++st().misuse;
  } catch (...) {
    r.message = "unknown exception escaped the command";
    ++st().misuse;
  }
  // Outputs of a successful call pass to the caller; on an error MATLAB
  // discards them, so they count as left behind.
  for (mxArray*& o : plhs) {
    // An output the command did not set stays null in the result.
    if (!o) continue;
    // The registry is asked first, so the parent is read only from a live array. An array with a
    // parent cannot be handed over, since its owner would free it as well.
    if (!registered(o) || o->parent) {
      misuse("output slot holds an invalid array");
      o = nullptr;
      continue;
    }
    // Clearing the call id is what keeps the output out of the leak scan below. After an error the
    // id stays, and the scan collects the output.
    if (r.ok) disown(o);
  }
  // Gathered first and destroyed afterwards, because destroy erases from the set being walked. A
  // leaked structure counts once, whatever it contains.
  std::vector<mxArray*> leaked;
  for (mxArray* a : st().live)
    if (a->call == id && !a->parent) leaked.push_back(a);
  r.leakedArrays = static_cast<long>(leaked.size());
  for (mxArray* a : leaked) destroy(a);
  // Frees the blocks the command did not free itself; erase returns the next position, so the walk
  // stays valid.
  for (auto it = st().blocks.begin(); it != st().blocks.end();) {
    if (it->second == id) {
      ++r.leakedBlocks;
      std::free(it->first);
      it = st().blocks.erase(it);
    } else {
      ++it;
    }
  }
  // After an error the arrays in plhs have just been destroyed, so the result gets fresh nulls
  // instead of those pointers.
  if (r.ok) r.outputs = plhs;
  else r.outputs.assign(slots, nullptr);
  // Includes the misuse of calls nested inside this one.
  r.misuse = st().misuse - misusebefore;
  st().callid = saved;
  st().command = savedname;
  return r;
}

// Stores a copy, so the caller keeps its value; a null value just removes the global.
void setglobal(const std::string& name, const mxArray* value) {
  auto it = st().globals.find(name);
  if (it != st().globals.end()) {
    destroy(it->second);
    st().globals.erase(it);
  }
  if (value) {
    mxArray* c = duplicate(value);
    // A copy made while a command runs bears that call's id, and without this it would be swept as
    // a leak when the call ends.
    disown(c);
    st().globals[name] = c;
  }
}

// Lends the host's own array: it stays valid until the global is set again or cleared, and the
// caller must not destroy it.
const mxArray* getglobal(const std::string& name) {
  auto it = st().globals.find(name);
  return it == st().globals.end() ? nullptr : it->second;
}

void clearglobals() {
  for (auto& g : st().globals) destroy(g.second);
  st().globals.clear();
}

void registerfunction(const std::string& name, Function f) { st().functions[name] = std::move(f); }
void clearfunctions() { st().functions.clear(); }

const std::vector<std::string>& warnings() { return st().warnings; }
const std::string& printed() { return st().printed; }
void clearlog() {
  st().warnings.clear();
  st().printed.clear();
}

// Counts nested arrays and the stored globals as well.
long livearrays() { return static_cast<long>(st().live.size()); }
long liveblocks() { return static_cast<long>(st().blocks.size()); }
long allocations() { return st().allocations; }

std::string serialise(const mxArray* a) {
  std::string s;
  serialiseinto(a, s);
  return s;
}

}  // namespace dyadhost

// ---------------------------------------------------------------- MEX side

extern "C" {

// Does not return to the command: the throw unwinds it, running its destructors, up to the handler
// in call.
void mexErrMsgTxt(const char* text) { throw HostError{std::string(), text ? text : ""}; }

void mexErrMsgIdAndTxt(const char* id, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  // Formatted before the throw, while the argument list is still open.
  std::string msg = vformat(fmt, ap);
  va_end(ap);
  throw HostError{id ? id : "", msg};
}

void mexWarnMsgTxt(const char* text) { st().warnings.push_back(text ? text : ""); }

// The identifier is dropped; just the formatted text is logged.
void mexWarnMsgIdAndTxt(const char*, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  st().warnings.push_back(vformat(fmt, ap));
  va_end(ap);
}

// Adds the text to the log that printed() returns until clearlog, and returns its length.
int mexPrintf(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string s = vformat(fmt, ap);
  va_end(ap);
  st().printed += s;
  if (std::getenv("DYAD_HOST_ECHO")) std::fputs(s.c_str(), stdout);
  return static_cast<int>(s.size());
}

// Points into the host's state, so the text must be copied if it is needed after another call
// starts or this one ends.
const char* mexFunctionName(void) { return st().command.c_str(); }

// Global is the one workspace served; other names give null, as does an unset global.
const mxArray* mexGetVariablePtr(const char* space, const char* name) {
  if (!space || !name || std::strcmp(space, "global") != 0) return nullptr;
  return dyadhost::getglobal(name);
}

// The copy belongs to the current call, so the command must destroy or return it, or it counts as
// leaked.
mxArray* mexGetVariable(const char* space, const char* name) {
  const mxArray* g = mexGetVariablePtr(space, name);
  return g ? duplicate(g) : nullptr;
}

// Returns 1 when refused and 0 when stored; the value is copied and stays with the caller.
int mexPutVariable(const char* space, const char* name, const mxArray* value) {
  if (!space || !name || !value || std::strcmp(space, "global") != 0 || !registered(value))
    return 1;
  dyadhost::setglobal(name, value);
  return 0;
}

// Runs a function registered by the test. Failure arrives as an exception, not through the return
// value, which is 0 whenever this returns.
int mexCallMATLAB(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[], const char* name) {
  auto it = st().functions.find(name ? name : "");
  if (it == st().functions.end())
    throw HostError{"MATLAB:UndefinedFunction",
                    std::string("Undefined function '") + (name ? name : "") + "'"};
  // Outputs the function leaves unset then read as null rather than as whatever the caller's array
  // held.
  for (int i = 0; i < nlhs; ++i) plhs[i] = nullptr;
  it->second(nlhs, plhs, nrhs, prhs);
  return 0;
}

mxArray* mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity) {
  return make(mxDOUBLE_CLASS, {m, n});
}

mxArray* mxCreateDoubleScalar(double value) {
  mxArray* a = make(mxDOUBLE_CLASS, {1, 1});
  std::memcpy(a->bytes, &value, sizeof value);
  return a;
}

mxArray* mxCreateNumericMatrix(mwSize m, mwSize n, mxClassID cls, mxComplexity) {
  // Cells, structures and characters have creators of their own and give null here.
  if (!elemsize(cls) || cls == mxCHAR_CLASS) return nullptr;
  return make(cls, {m, n});
}

mxArray* mxCreateNumericArray(mwSize ndim, const mwSize* dims, mxClassID cls, mxComplexity) {
  if (!elemsize(cls) || cls == mxCHAR_CLASS) return nullptr;
  return make(cls, std::vector<mwSize>(dims, dims + ndim));
}

mxArray* mxCreateLogicalScalar(mxLogical value) {
  mxArray* a = make(mxLOGICAL_CLASS, {1, 1});
  a->bytes[0] = value ? 1 : 0;
  return a;
}

// Stores the characters without a terminator in a 1 x n array; null or empty text gives 0 x 0.
mxArray* mxCreateString(const char* text) {
  std::size_t n = text ? std::strlen(text) : 0;
  mxArray* a = make(mxCHAR_CLASS, {n ? 1u : 0u, n});
  if (n) std::memcpy(a->bytes, text, n);
  return a;
}

mxArray* mxCreateCellMatrix(mwSize m, mwSize n) { return make(mxCELL_CLASS, {m, n}); }

mxArray* mxCreateCellArray(mwSize ndim, const mwSize* dims) {
  return make(mxCELL_CLASS, std::vector<mwSize>(dims, dims + ndim));
}

mxArray* mxCreateStructArray(mwSize ndim, const mwSize* dims, int nfields, const char** names) {
  mxArray* a = make(mxSTRUCT_CLASS, std::vector<mwSize>(dims, dims + ndim));
  for (int k = 0; k < nfields; ++k) a->fields.push_back(names[k]);
  // Sized once the fields are known: 2 elements with 3 fields need 6 slots.
  a->elems.assign(a->capacity * a->fields.size(), nullptr);
  return a;
}

mxArray* mxCreateStructMatrix(mwSize m, mwSize n, int nfields, const char** names) {
  mwSize dims[2] = {m, n};
  return mxCreateStructArray(2, dims, nfields, names);
}

mxArray* mxDuplicateArray(const mxArray* a) {
  if (!registered(a)) {
    misuse("duplicating an unknown array");
    return nullptr;
  }
  return duplicate(a);
}

void mxDestroyArray(mxArray* a) {
  if (!a) return;
  if (!registered(a)) {
    misuse("destroying an unknown or freed array");
    return;
  }
  // Still carried out, but counted. The owner's slot is cleared first, or the owner would later
  // free the same array again.
  if (a->parent) {
    misuse("destroying an array that belongs to a structure or cell");
    for (mxArray*& e : a->parent->elems)
      if (e == a) e = nullptr;
  }
  destroy(a);
}

// Returns zeroed memory noted under the current call. A request for zero bytes gets one byte, so
// success is a non-null pointer; failure throws instead of returning null.
void* mxCalloc(std::size_t n, std::size_t size) {
  if (size && n > std::numeric_limits<std::size_t>::max() / size)
    throw HostError{"MATLAB:nomem", "Out of memory."};
  std::size_t bytes = n * size;
  void* p = std::calloc(bytes ? bytes : 1, 1);
  if (!p) throw HostError{"MATLAB:nomem", "Out of memory."};
  st().blocks[p] = st().callid;
  ++st().allocations;
  return p;
}

// The memory is zeroed here too, so reading it before writing gives zeros.
void* mxMalloc(std::size_t n) { return mxCalloc(n, 1); }

void mxFree(void* p) {
  if (!p) return;
  auto it = st().blocks.find(p);
  if (it == st().blocks.end()) {
    misuse("freeing an unknown block");
    return;
  }
  std::free(p);
  // Without this the sweep at the end of the call would free the block a second time.
  st().blocks.erase(it);
}

mxClassID mxGetClassID(const mxArray* a) { return known(a) ? a->cls : mxUNKNOWN_CLASS; }

bool mxIsNumeric(const mxArray* a) {
  if (!known(a)) return false;
  // Relies on the numeric class ids being contiguous from double to uint64, with logical and char
  // outside that range.
  return a->cls >= mxDOUBLE_CLASS && a->cls <= mxUINT64_CLASS;
}
bool mxIsDouble(const mxArray* a) { return known(a) && a->cls == mxDOUBLE_CLASS; }
// The creators ignore the complexity flag, so there are only real arrays.
bool mxIsComplex(const mxArray*) { return false; }
bool mxIsSparse(const mxArray*) { return false; }
bool mxIsLogical(const mxArray* a) { return known(a) && a->cls == mxLOGICAL_CLASS; }
bool mxIsChar(const mxArray* a) { return known(a) && a->cls == mxCHAR_CLASS; }
bool mxIsStruct(const mxArray* a) { return known(a) && a->cls == mxSTRUCT_CLASS; }
bool mxIsCell(const mxArray* a) { return known(a) && a->cls == mxCELL_CLASS; }
bool mxIsEmpty(const mxArray* a) { return known(a) && numel(a->dims) == 0; }
bool mxIsScalar(const mxArray* a) { return known(a) && numel(a->dims) == 1; }

std::size_t mxGetM(const mxArray* a) { return known(a) ? a->dims[0] : 0; }

// Folds the dimensions after the first into one: 2 x 3 x 4 gives 12.
std::size_t mxGetN(const mxArray* a) {
  if (!known(a)) return 0;
  std::size_t n = 1;
  for (std::size_t i = 1; i < a->dims.size(); ++i) n *= a->dims[i];
  return n;
}

void mxSetM(mxArray* a, mwSize m) {
  if (known(a)) a->dims[0] = m;
}

void mxSetN(mxArray* a, mwSize n) {
  if (!known(a)) return;
  // Drops the higher dimensions: a 2 x 3 x 4 array set to 12 columns becomes 2 x 12.
  a->dims.resize(2);
  a->dims[1] = n;
}

mwSize mxGetNumberOfDimensions(const mxArray* a) { return known(a) ? a->dims.size() : 0; }
const mwSize* mxGetDimensions(const mxArray* a) { return known(a) ? a->dims.data() : nullptr; }
std::size_t mxGetNumberOfElements(const mxArray* a) { return known(a) ? numel(a->dims) : 0; }

// Null for any class but double, so integer or logical data must be reached through mxGetData.
double* mxGetPr(const mxArray* a) {
  if (!known(a) || a->cls != mxDOUBLE_CLASS) return nullptr;
  return reinterpret_cast<double*>(a->bytes);
}

void* mxGetData(const mxArray* a) { return known(a) ? a->bytes : nullptr; }

mxLogical* mxGetLogicals(const mxArray* a) {
  return known(a) && a->cls == mxLOGICAL_CLASS ? a->bytes : nullptr;
}

// Reads the first element as a double. Empty arrays, and classes without a case below, give 0.
double mxGetScalar(const mxArray* a) {
  if (!known(a) || !a->bytes || numel(a->dims) == 0) return 0.0;
  switch (a->cls) {
    case mxDOUBLE_CLASS: {
      double v;
      std::memcpy(&v, a->bytes, sizeof v);
      return v;
    }
    case mxLOGICAL_CLASS: case mxUINT8_CLASS: case mxCHAR_CLASS: return a->bytes[0];
    // The bytes are unsigned, so the cast is what makes 0xff read as -1 rather than 255.
    case mxINT8_CLASS: return static_cast<signed char>(a->bytes[0]);
    case mxINT32_CLASS: {
      std::int32_t v;
      std::memcpy(&v, a->bytes, sizeof v);
      return v;
    }
    default: return 0.0;
  }
}

bool mxIsNaN(double v) { return std::isnan(v); }
bool mxIsInf(double v) { return std::isinf(v); }
bool mxIsFinite(double v) { return std::isfinite(v); }
double mxGetNaN(void) { return std::numeric_limits<double>::quiet_NaN(); }
double mxGetInf(void) { return std::numeric_limits<double>::infinity(); }
double mxGetEps(void) { return std::numeric_limits<double>::epsilon(); }

int mxGetNumberOfFields(const mxArray* s) {
  return mxIsStruct(s) ? static_cast<int>(s->fields.size()) : 0;
}

// The pointer belongs to the structure and must not be kept across mxAddField, which may move the
// names.
const char* mxGetFieldNameByNumber(const mxArray* s, int k) {
  if (!mxIsStruct(s) || k < 0 || static_cast<std::size_t>(k) >= s->fields.size()) return nullptr;
  return s->fields[static_cast<std::size_t>(k)].c_str();
}

int mxGetFieldNumber(const mxArray* s, const char* name) {
  if (!mxIsStruct(s) || !name) return -1;
  for (std::size_t k = 0; k < s->fields.size(); ++k)
    if (s->fields[k] == name) return static_cast<int>(k);
  return -1;
}

// Null means either an unset field or an index out of range; the two are not told apart.
mxArray* mxGetFieldByNumber(const mxArray* s, mwIndex i, int k) {
  if (!mxIsStruct(s) || k < 0 || static_cast<std::size_t>(k) >= s->fields.size() ||
      i >= s->capacity)
    return nullptr;
  return s->elems[i * s->fields.size() + static_cast<std::size_t>(k)];
}

void mxSetFieldByNumber(mxArray* s, mwIndex i, int k, mxArray* v) {
  if (!mxIsStruct(s) || k < 0 || static_cast<std::size_t>(k) >= s->fields.size() ||
      i >= s->capacity) {
    misuse("mxSetFieldByNumber outside the structure");
    return;
  }
  adopt(s, i * s->fields.size() + static_cast<std::size_t>(k), v);
}

mxArray* mxGetField(const mxArray* s, mwIndex i, const char* name) {
  int k = mxGetFieldNumber(s, name);
  return k < 0 ? nullptr : mxGetFieldByNumber(s, i, k);
}

void mxSetField(mxArray* s, mwIndex i, const char* name, mxArray* v) {
  int k = mxGetFieldNumber(s, name);
  // A missing field is added to every element, not just to element i.
  if (k < 0) k = mxAddField(s, name);
  if (k < 0) {
    misuse("mxSetField on a non-structure");
    return;
  }
  mxSetFieldByNumber(s, i, k, v);
}

int mxAddField(mxArray* s, const char* name) {
  if (!mxIsStruct(s) || !name) return -1;
  int existing = mxGetFieldNumber(s, name);
  if (existing >= 0) return existing;
  std::size_t nf = s->fields.size();
  // Slots are grouped by element, so a new field shifts them: going from 2 fields to 3, field 0 of
  // element 1 moves from slot 2 to slot 3. The children's parent links stay valid, as the
  // structure itself does not move.
  std::vector<mxArray*> elems(s->capacity * (nf + 1), nullptr);
  for (std::size_t i = 0; i < s->capacity; ++i)
    for (std::size_t k = 0; k < nf; ++k) elems[i * (nf + 1) + k] = s->elems[i * nf + k];
  s->elems.swap(elems);
  s->fields.push_back(name);
  return static_cast<int>(nf);
}

mxArray* mxGetCell(const mxArray* c, mwIndex i) {
  if (!mxIsCell(c) || i >= c->elems.size()) return nullptr;
  return c->elems[i];
}

void mxSetCell(mxArray* c, mwIndex i, mxArray* v) {
  if (!mxIsCell(c) || i >= c->elems.size()) {
    misuse("mxSetCell outside the cell");
    return;
  }
  adopt(c, i, v);
}

int mxGetString(const mxArray* a, char* buffer, mwSize size) {
  if (!buffer || size == 0) return 1;
  // Written before the class test, so a refused array still leaves an empty string.
  buffer[0] = '\0';
  if (!mxIsChar(a)) return 1;
  std::size_t n = a->capacity;
  std::size_t k = n < size - 1 ? n : size - 1;
  std::memcpy(buffer, a->bytes, k);
  buffer[k] = '\0';
  // Truncated text is terminated but reported: "hello" into 4 bytes gives "hel" and 1.
  return k < n ? 1 : 0;
}

char* mxArrayToString(const mxArray* a) {
  if (!mxIsChar(a)) return nullptr;
  // The extra zeroed byte terminates the string. The caller releases it with mxFree, or it counts
  // as a leaked block.
  char* s = static_cast<char*>(mxCalloc(a->capacity + 1, 1));
  std::memcpy(s, a->bytes, a->capacity);
  return s;
}

}  // extern "C"

// The interrupt state the plug-ins poll (a pending Ctrl-C on a real host).
extern "C" DYAD_HOST_API int dyadhost_interruptpending(void) {
  // Taken by reference, so each poll uses up the count: from 2, two polls return 0 and the later
  // ones return 1 until setinterrupt is called again.
  long& n = st().interruptafter;
  if (n < 0) return 0;
  if (n == 0) return 1;
  --n;
  return 0;
}
