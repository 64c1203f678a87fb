// Model forms and conversions: estimator and predictor forms, matrix ARX components, canonical forms, component and mixture conversion.
#ifndef DYAD_FORMS_FORMS_H
#define DYAD_FORMS_FORMS_H

#include "../host/boundary.h"

namespace dyad {}

#endif
