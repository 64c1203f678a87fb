// A test-only plug-in for the Octave tests of the advisory design's
// preparation and strategy: reaches the library operations that no
// command exposes on their own.
//
//   C = targetprobe('matvcat', A, B)
//   Mix = targetprobe('putcomfac', Mix, c, F)      the command form, with
//                                                  the caller's output count
#include <string>

#include "mex/boundary.h"
#include "mex/targetrecords.h"

DYAD_COMMAND(targetprobe) {
  if (nrhs < 1) dyad::fail("an operation name is expected");
  std::string op = dyad::text(prhs[0], "an operation name is expected");
  if (op == "matvcat") {
    if (nrhs < 3) dyad::fail("use: targetprobe('matvcat', A, B)");
    plhs[0] = dyad::matvcat(prhs[1], prhs[2]).release();
  } else if (op == "putcomfac") {
    dyad::putcomfac(nlhs, plhs, nrhs - 1, prhs + 1);
  } else {
    dyad::fail("unknown operation");
  }
}
