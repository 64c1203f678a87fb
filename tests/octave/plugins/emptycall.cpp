// A test-only plug-in that does nothing with its arguments and returns
// nothing: the cost of calling a plug-in at all, the unit the call-cost
// benchmark measures every command against.
#include "mex.h"

extern "C" __attribute__((visibility("default"))) void mexFunction(int, mxArray*[], int,
                                                                   const mxArray*[]) {}
