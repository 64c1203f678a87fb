// Factor update by a data record, and factor prediction and score.
#ifndef DYAD_FACTOR_LEARN_H
#define DYAD_FACTOR_LEARN_H

#include "../host/boundary.h"

namespace dyad {}

#endif
