// Factor flattening and forgetting.
#ifndef DYAD_FACTOR_FLATTEN_H
#define DYAD_FACTOR_FLATTEN_H

#include "../host/boundary.h"

namespace dyad {}

#endif
