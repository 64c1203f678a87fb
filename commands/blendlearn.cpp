// blendlearn: the command's entry; the estimation core is the library's.
#include "mexlib.h"

DYAD_COMMAND(blendlearn) { dyad::mixest(nlhs, plhs, nrhs, prhs); }
