// membercreatepoint: the command's entry; the work is the library's command form.
#include "mexlib.h"

DYAD_COMMAND(membercreatepoint) { dyad::membercreatepoint(nlhs, plhs, nrhs, prhs); }
