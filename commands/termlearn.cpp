// termlearn: the command's entry; the work is the library's command form.
#include "mexlib.h"

DYAD_COMMAND(termlearn) { dyad::termlearn(nlhs, plhs, nrhs, prhs); }
