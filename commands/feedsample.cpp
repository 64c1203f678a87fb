// feedsample: the data vector of a factor or a regressor structure at TIME.
#include "mexlib.h"

DYAD_COMMAND(feedsample) { dyad::feedsample(nlhs, plhs, nrhs, prhs); }
