// termlearnplus: the command's entry; the work is the library's command form.
#include "mexlib.h"

DYAD_COMMAND(termlearnplus) { dyad::termlearnplus(nlhs, plhs, nrhs, prhs); }
