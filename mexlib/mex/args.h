// Argument parsing shared by the commands.
#ifndef DYAD_MEX_ARGS_H
#define DYAD_MEX_ARGS_H

#include "boundary.h"

namespace dyad {

// A finite number from an argument of exactly one element, or `message`.
double finitescalar(const mxArray* a, const char* message);

}  // namespace dyad

#endif
