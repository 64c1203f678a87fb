// The test-side face of the toolbox's own host.
//
// A test builds input arrays with the ordinary mx* calls, sets globals,
// registers the MATLAB functions a command may call back, and calls a
// command by its name: the host loads the command's plug-in from the plug-in
// folder (each plug-in with its own copy of the library's globals), runs its
// mexFunction and reports the outcome together with an account of what the
// command left behind.
#ifndef DYAD_HOSTAPI_H
#define DYAD_HOSTAPI_H

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mex.h"

namespace dyadhost {

// Outcome of one command call.
struct DYAD_HOST_API CallResult {
  bool ok = false;
  std::string id;       // error identifier, empty when none was given
  std::string message;  // error message text as the command passed it
  // Output arrays (max(1, nlhs) slots; a slot the command did not fill is
  // null). They belong to the caller: release them with mxDestroyArray or
  // hold them in an Array.
  std::vector<mxArray*> outputs;
  long leakedArrays = 0;  // arrays made during the call, neither returned nor destroyed
  long leakedBlocks = 0;  // mxCalloc/mxMalloc blocks not freed by the command
  long misuse = 0;        // invalid host calls (out-of-range index, double free, ...)
};

// Owner for arrays held by a test.
struct DYAD_HOST_API ArrayDeleter {
  void operator()(mxArray* a) const;
};
using Array = std::unique_ptr<mxArray, ArrayDeleter>;

// Folder that holds the own-host plug-ins (<command>.so).
DYAD_HOST_API void setplugindir(const std::string& dir);

// Calls command `name` with nlhs outputs and the given inputs. Inputs stay
// the caller's; in-place commands may write into them, as on a real host.
DYAD_HOST_API CallResult call(const std::string& name, int nlhs,
                              const std::vector<const mxArray*>& inputs);

// An interrupt (Ctrl-C) becomes pending once the plug-ins have polled for
// one `afterpolls` times (0: pending now); a negative count: never (the
// default). A pending interrupt stays pending until this is called again.
DYAD_HOST_API void setinterrupt(long afterpolls);

// Globals of the "global" workspace. setglobal stores a copy; a null value
// removes the global.
DYAD_HOST_API void setglobal(const std::string& name, const mxArray* value);
DYAD_HOST_API const mxArray* getglobal(const std::string& name);
DYAD_HOST_API void clearglobals();

// A MATLAB function that commands may call through mexCallMATLAB.
using Function = std::function<void(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[])>;
DYAD_HOST_API void registerfunction(const std::string& name, Function f);
DYAD_HOST_API void clearfunctions();

// Captured warnings and printed text, in order, since the last clearlog().
DYAD_HOST_API const std::vector<std::string>& warnings();
DYAD_HOST_API const std::string& printed();
DYAD_HOST_API void clearlog();

// Number of live arrays (all of them, test-owned ones included) and of
// live memory blocks.
DYAD_HOST_API long livearrays();
DYAD_HOST_API long liveblocks();
// Number of mxCalloc/mxMalloc calls made so far (an allocation counter).
DYAD_HOST_API long allocations();

// A byte-exact description of an array and everything it owns: two arrays
// serialise equally exactly when they hold the same classes, shapes, field
// names in the same order and the same bits.
DYAD_HOST_API std::string serialise(const mxArray* a);

}  // namespace dyadhost

#endif
