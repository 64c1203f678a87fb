// Factor averaging and conversion to point form.
#ifndef DYAD_FACTOR_AVERAGE_H
#define DYAD_FACTOR_AVERAGE_H

#include "../host/boundary.h"

namespace dyad {}

#endif
