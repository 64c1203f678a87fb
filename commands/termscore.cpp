// termscore: the command's entry; the work is the library's command form.
#include "mexlib.h"

DYAD_COMMAND(termscore) { dyad::termscore(nlhs, plhs, nrhs, prhs); }
