// Factor ordering.
#ifndef DYAD_FACTOR_ORDER_H
#define DYAD_FACTOR_ORDER_H

#include "../host/boundary.h"

namespace dyad {}

#endif
