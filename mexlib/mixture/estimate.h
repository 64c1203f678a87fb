// Mixture estimation over data, iterative estimation, statistics and divergence.
#ifndef DYAD_MIXTURE_ESTIMATE_H
#define DYAD_MIXTURE_ESTIMATE_H

#include "../host/boundary.h"

namespace dyad {}

#endif
