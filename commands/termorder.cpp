// termorder: processing order of the factors of a component.
#include "mexlib.h"

DYAD_COMMAND(termorder) { dyad::termorder(nlhs, plhs, nrhs, prhs); }
