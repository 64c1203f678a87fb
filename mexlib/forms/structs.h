// Structure and cell helpers shared by all commands.
#ifndef DYAD_FORMS_STRUCTS_H
#define DYAD_FORMS_STRUCTS_H

#include "../host/boundary.h"

namespace dyad {}

#endif
