// mexlib: the library every dyad command links statically.
//
// Limits of the toolbox and the headers of its subsystems: the host boundary,
// LD algebra, data source, factors, mixture cores and model forms.
#ifndef DYAD_MEXLIB_H
#define DYAD_MEXLIB_H

// Distinct channels of a component's structure, held in a zero-terminated
// list of MAXCHN entries (so at most MAXCHN - 1 channels).
#define MAXCHN 100
// Factors per component (columns of coms): must be below MAXCOM.
#define MAXCOM 500
// Used factors of a mixture: must be below MAXFAC.
#define MAXFAC 500
// Length of the data vector buffer PSI, and the row limit of LD factors
// handled by the structure moves.
#define MAXPSI 500

#include "host/boundary.h"
#include "ld/dydr.h"
#include "ld/ldalgebra.h"
#include "data/data.h"
#include "factor/create.h"
#include "factor/learn.h"
#include "factor/flatten.h"
#include "factor/average.h"
#include "factor/order.h"
#include "forms/structs.h"
#include "mixture/build.h"
#include "mixture/update.h"
#include "mixture/flatten.h"
#include "mixture/estimate.h"
#include "forms/forms.h"

#endif
