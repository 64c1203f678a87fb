// blendproject: a mixture projected into a predictor of chosen channels given
// chosen channels in condition (type 122).
#include "mex/boundary.h"
#include "mex/projectrecords.h"

DYAD_COMMAND(blendproject) { dyad::mix2pro(nlhs, plhs, nrhs, prhs); }
