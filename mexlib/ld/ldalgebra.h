// LD algebra beyond the reduction kernels: LD update with forgetting, inversion and dense operations, least-squares statistics, structure change and permutation, UD forms.
#ifndef DYAD_LD_LDALGEBRA_H
#define DYAD_LD_LDALGEBRA_H

#include "../host/boundary.h"

namespace dyad {}

#endif
