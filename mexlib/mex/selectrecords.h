// Arguments and results of the structure search command termselect.
#ifndef DYAD_MEX_SELECTRECORDS_H
#define DYAD_MEX_SELECTRECORDS_H

#include "mex/boundary.h"
#include "model/select/structsearch.h"

namespace dyad {

struct SelectCall {
  structsearch::Structure full;
  structsearch::Settings settings;
};

// Checks the counts and reads
//   (L, d, nu, L0, d0, nu0 [, belief, nbest, maxiter, stopratio, stopshift, seed]);
// empty optional inputs take their defaults. The nbest notice is printed.
SelectCall readselect(int nlhs, int nrhs, const mxArray* prhs[]);

// The 1 x k row of the regressors' entry numbers (1-based, ascending).
ArrayPtr regressorrow(const std::vector<int>& entries);

// The 1 x m structure array of the best list (fields loglik, posit1, d0, nu0,
// L0, d, nu, L, strL, strRgr, strMis), rebuilt from the full structure.
ArrayPtr bestlistarray(const structsearch::Structure& full, const structsearch::Outcome& out);

// The 1 x 1 info structure (allstrs, nrand, to, unique, muto,
// cputime_seconds, itemspeed).
ArrayPtr infostruct(const structsearch::Outcome& out);

// Prints a notice of the search through the host.
void printnotice(const std::string& text);

}  // namespace dyad

#endif
