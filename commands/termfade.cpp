// termfade: the command's entry; the work is the library's command form.
#include "mexlib.h"

DYAD_COMMAND(termfade) { dyad::termfade(nlhs, plhs, nrhs, prhs); }
