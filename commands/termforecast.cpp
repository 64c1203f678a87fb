// termforecast: the command's entry; the work is the library's command form.
#include "mexlib.h"

DYAD_COMMAND(termforecast) { dyad::termforecast(nlhs, plhs, nrhs, prhs); }
