// Argument parsing shared by the commands.
#ifndef DYAD_MEX_ARGS_H
#define DYAD_MEX_ARGS_H

#include "boundary.h"

namespace dyad {

// A finite number from an argument of exactly one element, or `message`.
double finitescalar(const mxArray* a, const char* message);

// How an estimation command treats a data vector that holds NaN or Inf:
// refused with the data source's message (the default), or skipped, and
// the count of the factor records skipped.
struct MissingOption {
  bool skip = false;
  long long skipped = 0;
};

// The trailing name-value options of an estimation command: the first
// input after prhs[0] that is the text 'Missing' (any case) starts them,
// and from there on the inputs are pairs of a name and a value (any other
// name is refused). The value of 'Missing' is 'error' or 'skip' (any
// case); a later pair overrides an earlier one. Returns the number of
// inputs before the options (nrhs when there are none).
int missingoption(int nrhs, const mxArray* prhs[], MissingOption* opt);

// The warning dyad:missing that says how many factor records were
// skipped, `what` naming them ("update" or "prediction"); none when the
// count is 0.
void warnmissing(long long skipped, const char* what);

}  // namespace dyad

#endif
