// Mixture records and their construction.
#ifndef DYAD_MIXTURE_BUILD_H
#define DYAD_MIXTURE_BUILD_H

#include "../host/boundary.h"

namespace dyad {}

#endif
