// shapematch: whether two records have the same shape.
#include "mexlib.h"

DYAD_COMMAND(shapematch) { dyad::shapematch(nlhs, plhs, nrhs, prhs); }
