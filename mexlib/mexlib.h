// mexlib: every header of the library, for the unit tests and the
// benchmarks (the library and the commands include the headers they use).
#ifndef DYAD_MEXLIB_H
#define DYAD_MEXLIB_H

#include "core/limits.h"
#include "mex/boundary.h"
#include "ld/dydr.h"
#include "ld/ldalgebra.h"
#include "mex/ldarrays.h"
#include "mex/datasource.h"
#include "factor/create.h"
#include "mex/learnrecords.h"
#include "math/specfun.h"
#include "factor/flatten.h"
#include "factor/average.h"
#include "factor/order.h"
#include "mex/structs.h"
#include "mex/mixturebuild.h"
#include "mex/estimaterecords.h"
#include "mex/flattenrecords.h"
#include "forms/forms.h"

#endif
