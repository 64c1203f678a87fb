// termcreate: the command's entry; the work is the library's command form.
#include "mexlib.h"

DYAD_COMMAND(termcreate) { dyad::termcreate(nlhs, plhs, nrhs, prhs); }
