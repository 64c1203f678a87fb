// Mixture flattening and forgetting.
#ifndef DYAD_MIXTURE_FLATTEN_H
#define DYAD_MIXTURE_FLATTEN_H

#include "../host/boundary.h"

namespace dyad {}

#endif
