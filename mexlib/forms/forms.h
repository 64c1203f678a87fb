// The record conversions now live in mex/formsconvert.h (host records) and
// model/forms/ (the numbers); this header keeps the old include working for
// code that still uses it.
#ifndef DYAD_FORMS_FORMS_H
#define DYAD_FORMS_FORMS_H

#include "../mex/formsconvert.h"

#endif
