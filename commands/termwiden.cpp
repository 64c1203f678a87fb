// termwiden: the command's entry; the work is the library's command form.
#include "mexlib.h"

DYAD_COMMAND(termwiden) { dyad::termwiden(nlhs, plhs, nrhs, prhs); }
