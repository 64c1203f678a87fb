// Helpers for unit tests that call library functions directly.
#ifndef DYAD_TEST_LIBSUPPORT_H
#define DYAD_TEST_LIBSUPPORT_H

#include <string>

#include "alldyad.h"
#include "support.h"

namespace dt {

// Runs f and returns the message of the dyad::Error it throws ("" when it
// throws none). The data-source bindings are dropped either way, as at the
// end of a command.
template <class F>
std::string errorof(F f) {
  std::string msg;
  try {
    f();
  } catch (const dyad::Error& e) {
    msg = e.what();
  }
  dyad::datafinish();
  return msg;
}

// A statistics-form factor for channel ychn on the regressors of s, made by
// the termcreate command.
inline Array fac(double ychn, Array s) {
  Array y = scalar(ychn);
  Outcome o = run("termcreate", 1, {y.get(), s.get()});
  EXPECT_CLEAN(o);
  return Array(dyad::deepcopy(o[0]).release());
}

}  // namespace dt

#endif
