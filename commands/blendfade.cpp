// blendfade: the command's entry; the work is the library's command form.
#include "mexlib.h"

DYAD_COMMAND(blendfade) { dyad::blendfade(nlhs, plhs, nrhs, prhs); }
