// formsprobe: gives the Octave tests the library's form conversions, which
// no command of the toolbox exposes on its own:
//   out = formsprobe(name, inputs...)
// with name one of comarx, arx2arx, arxc2fac, fac2arxc, com2com, mix2mix,
// each called with the argument counts of its own command form.
#include <string>

#include "mex/formsconvert.h"
#include "mex/boundary.h"

DYAD_COMMAND(formsprobe) {
  using namespace dyad;
  if (nrhs < 1) fail("use: formsprobe(name, inputs...)");
  const std::string name = text(prhs[0], "use: formsprobe(name, inputs...)");
  const int n = nrhs - 1;
  const mxArray* const* in = prhs + 1;
  // A call at the prompt without an output asks for one.
  const int nout = nlhs < 1 ? 1 : nlhs;
  auto counts = [&](bool inputs, const char* inmsg, bool outputs, const char* outmsg) {
    if (!inputs) fail(inmsg);
    if (!outputs) fail(outmsg);
  };
  ArrayPtr out;
  if (name == "comarx") {
    counts(n == 2, "two input arguments required in comarx", nout == 1,
           "one output argument required in comarx");
    out = comarx(in[0], in[1]);
  } else if (name == "arx2arx") {
    counts(n == 1, "one input argument required in arx2arx", nout == 1,
           "one output argument required in arx2arx");
    out = arx2arx(in[0]);
  } else if (name == "arxc2fac") {
    counts(n == 1, "one input argument required in arxc2fac", nout == 1,
           "one output argument required in arxc2fac");
    out = arxc2fac(in[0]);
  } else if (name == "fac2arxc") {
    counts(n == 1 || n == 2, "one or two input arguments required in fac2arxc", nout == 1,
           "one output argument required in fac2arxc");
    out = fac2arxc(in[0]);
  } else if (name == "com2com") {
    counts(n == 2, "two input arguments required in com2com", nout == 1,
           "one output argument required in com2com");
    out = com2com(in[0], scalar(in[1], "invalid component form"));
  } else if (name == "mix2mix") {
    if (n != 2) fail("invalid number of arguments");
    mixformof(in[0]);
    out = mix2mix(in[0], scalar(in[1], "invalid mixture type"));
  } else {
    fail("unknown operation");
  }
  plhs[0] = out.release();
}
