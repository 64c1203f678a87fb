// The one-record quasi-Bayes step of a factor-based mixture.
#ifndef DYAD_MIXTURE_UPDATE_H
#define DYAD_MIXTURE_UPDATE_H

#include "../host/boundary.h"

namespace dyad {}

#endif
