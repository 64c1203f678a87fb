// Every header of the library, for the unit tests, the benchmarks and the
// test plug-ins (the library and the commands include the headers they
// use).
#ifndef DYAD_TESTS_ALLDYAD_H
#define DYAD_TESTS_ALLDYAD_H

#include "core/limits.h"
#include "ld/dydr.h"
#include "ld/ldalgebra.h"
#include "math/specfun.h"
#include "mex/boundary.h"
#include "mex/datasource.h"
#include "mex/estimaterecords.h"
#include "mex/factorrecords.h"
#include "mex/formsconvert.h"
#include "mex/ldarrays.h"
#include "mex/learnrecords.h"
#include "mex/mixturebuild.h"
#include "mex/recordreader.h"
#include "mex/structs.h"
#include "model/factor/average.h"
#include "model/factor/flatten.h"
#include "model/factor/order.h"

#endif
