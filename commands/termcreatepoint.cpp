// termcreatepoint: the command's entry; the work is the library's command form.
#include "mexlib.h"

DYAD_COMMAND(termcreatepoint) { dyad::termcreatepoint(nlhs, plhs, nrhs, prhs); }
