// blendwidenset: the command's entry; the work is the library's command form.
#include "mexlib.h"

DYAD_COMMAND(blendwidenset) { dyad::blendwidenset(nlhs, plhs, nrhs, prhs); }
