// The data source (globals TIME and DATA, file streaming) and data vector assembly.
#ifndef DYAD_DATA_DATA_H
#define DYAD_DATA_DATA_H

#include "../host/boundary.h"

namespace dyad {}

#endif
