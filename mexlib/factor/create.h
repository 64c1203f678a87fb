// The host-array forms of the factor operations now live in
// mex/factorrecords.h (records) and model/factor/create.h (the numbers); this
// header keeps the old include working for code that still uses it.
#ifndef DYAD_FACTOR_CREATE_H
#define DYAD_FACTOR_CREATE_H

#include "../mex/factorrecords.h"
#include "../model/factor/create.h"

#endif
