// formsprobe: gives the Octave tests the library's form conversions, which
// no command of the toolbox exposes on its own:
//   out = formsprobe(name, inputs...)
// with name one of comarx, arx2arx, arxc2fac, fac2arxc, com2com, mix2mix.
#include <cstring>

#include "mexlib.h"

DYAD_COMMAND(formsprobe) {
  if (nrhs < 1) dyad::fail("use: formsprobe(name, inputs...)");
  std::string name = dyad::text(prhs[0], "use: formsprobe(name, inputs...)");
  using Command = void (*)(int, mxArray**, int, const mxArray**);
  Command c = nullptr;
  if (name == "comarx") c = static_cast<Command>(dyad::comarx);
  else if (name == "arx2arx") c = static_cast<Command>(dyad::arx2arx);
  else if (name == "arxc2fac") c = static_cast<Command>(dyad::arxc2fac);
  else if (name == "fac2arxc") c = static_cast<Command>(dyad::fac2arxc);
  else if (name == "com2com") c = static_cast<Command>(dyad::com2com);
  else if (name == "mix2mix") c = static_cast<Command>(dyad::mix2mix);
  else dyad::fail("unknown operation");
  // A call at the prompt without an output asks for one.
  c(nlhs < 1 ? 1 : nlhs, plhs, nrhs - 1, prhs + 1);
}
