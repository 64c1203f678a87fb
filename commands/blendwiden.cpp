// blendwiden: the command's entry; the work is the library's command form.
#include "mexlib.h"

DYAD_COMMAND(blendwiden) { dyad::blendwiden(nlhs, plhs, nrhs, prhs); }
