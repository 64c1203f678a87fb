/*
 * Builds new factor records, in statistics form (type 1) or point form (type 2), from a channel, a
 * regressor structure and a default letter. The letter selects three numbers a, b and c, which
 * fill the initial matrices and dfm. The creation functions check the input and compute these
 * numbers, then the assembling functions copy the arrays and set the fields. Invalid input fails
 * before a record is made.
 */
#include "create.h"

#include <cmath>

#include "../core/limits.h"

namespace dyad {

namespace {

const char* const BADCHANNEL = "invalid output channel: it as to be natural number";
const char* const NOTNUMBER = "invalid output channel: a number is expected";
const char* const BADSTR = "invalid structure: a real matrix is expected";
const char* const NOTTEXT = "invalid default type: a letter is expected";

// a, b, c of the creation commands: letter 'a', then the first character
// of deflt when it is given.
void creationdefaults(const mxArray* deflt, double* a, double* b, double* c) {
  // Loaded first because some letters set only part of the three: 'i' gives a = 100 and keeps b =
  // 1e-4 and c = 1 from here. Empty text becomes the character 0, which is refused as unknown.
  termdefaults('a', a, b, c);
  if (!deflt) return;
  std::string letter = text(deflt, NOTTEXT);
  termdefaults(letter.empty() ? '\0' : letter[0], a, b, c);
}

// What learning would refuse later is refused when the factor is made: more
// regressors than the data vector holds, and the factor's own channel at
// delay 0 (a regression of a value on itself, which "learns" coefficient 1).
void checkregressors(int ychn, const mxArray* str) {
  if (mxIsEmpty(str)) return;
  std::size_t n = cols(str);
  // The extra 1 is the factor's own output, which takes entry 0 of the data vector.
  if (n + 1 > static_cast<std::size_t>(MAXPSI))
    failf("invalid structure: a factor has at most %d regressors (MAXPSI - 1, see mexlib)", MAXPSI - 1);
  if (rows(str) != 2) return;
  const double* s = mxGetPr(str);
  // Both values are truncated before the test, so a delay of 0.5 on the factor's own channel is
  // refused like 0.
  for (std::size_t k = 0; k < n; ++k)
    if (std::trunc(s[2 * k]) == static_cast<double>(ychn) && std::trunc(s[2 * k + 1]) == 0.0)
      fail("invalid structure: the factor's own channel at delay 0 cannot be its regressor");
}

}  // namespace

// Outputs a letter does not mention keep the caller's values, so 'f', 'i' and 'x' need them set
// beforehand. Case matters for 'B' and 'b', but not for 'a'.
void termdefaults(char letter, double* a, double* b, double* c) {
  switch (letter) {
    case 'a': case 'A': *a = 1e6; *b = 1e-4; *c = 1.0; break;
    case 'B': *a = 1e32; *b = 1e-15; *c = 1e-5; break;
    case 'b': *a = 1e10; *b = 0.1; *c = 0.1; break;
    case 'e': *a = 3.0; *b = 3.0; *c = 10.0; break;
    case 'f': *a = 0.999999; *b = 0.995; break;
    case 'i': *a = 100.0; break;
    case 's': *a = 2.0; *b = 1.0; *c = 1.0; break;
    case 'x': *a = 10.0; break;
    case 'm': fail("Markov factor not implemented yet");
    default: fail("unknown default type");
  }
}

// Takes ownership of str and LD and stores them unscaled; LD[0] must already include the factor
// dfm.
ArrayPtr termadopt(int ychn, ArrayPtr str, ArrayPtr LD, double dfm) {
  ArrayPtr f = newstruct(FACTOR_SCHEMA.n, FACTOR_SCHEMA.names);
  setfield(f.get(), FAC_YCHN, newscalar(static_cast<double>(ychn)));
  setfield(f.get(), FAC_STR, std::move(str));
  setfield(f.get(), FAC_DFM, newscalar(dfm));
  setfield(f.get(), FAC_TYPE, newscalar(1.0));
  setfield(f.get(), FAC_LD, std::move(LD));
  return f;
}

// The caller gives LD[0] per unit of dfm; it is multiplied here, on the copy, so the caller's
// matrix is unchanged.
ArrayPtr termassemble(int ychn, const mxArray* str, const mxArray* LD, double dfm) {
  ArrayPtr ld = deepcopy(LD);
  if (isrealdouble(ld.get()) && !mxIsEmpty(ld.get())) mxGetPr(ld.get())[0] *= dfm;
  return termadopt(ychn, deepcopy(str), std::move(ld), dfm);
}

ArrayPtr termassemblepoint(int ychn, const mxArray* str, double cove, const mxArray* Eth,
                           double dfm, double cthdiag) {
  std::size_t n = cols(str);
  ArrayPtr cth = newmatrix(n, n);
  double* p = mxGetPr(cth.get());
  for (std::size_t i = 0; i < n; ++i) p[i + i * n] = cthdiag;
  ArrayPtr f = newstruct(FACTORPOINT_SCHEMA.n, FACTORPOINT_SCHEMA.names);
  setfield(f.get(), FAC_YCHN, newscalar(static_cast<double>(ychn)));
  setfield(f.get(), FAC_STR, deepcopy(str));
  setfield(f.get(), FAC_DFM, newscalar(dfm));
  setfield(f.get(), FAC_TYPE, newscalar(2.0));
  setfield(f.get(), FACP_COVE, newscalar(cove));
  setfield(f.get(), FACP_ETH, deepcopy(Eth));
  setfield(f.get(), FACP_CTH, std::move(cth));
  return f;
}

ArrayPtr termcreate(const mxArray* ychnin, const mxArray* str, const mxArray* deflt) {
  double yv = scalar(ychnin, BADCHANNEL);
  if (!isrealdouble(str)) fail(BADSTR);
  if (!mxIsEmpty(str)) {
    if (rows(str) != 2) fail("invalid structure: two rows are expected");
    const double* s = mxGetPr(str);
    std::size_t n = numel(str);
    // Covers both rows, so negative channels are refused too. The negated comparison also catches
    // NaN, which would pass a plain test for s[i] < 0.
    for (std::size_t i = 0; i < n; ++i)
      if (!(s[i] >= 0.0)) fail("invalid structure: time delays must be non-negative");
  }
  int ychn = toint(std::trunc(yv), BADCHANNEL);
  if (ychn < 1) fail(BADCHANNEL);
  checkregressors(ychn, str);
  double a, b, c;
  creationdefaults(deflt, &a, &b, &c);
  std::size_t n = cols(str) + 1;
  ArrayPtr LD = newmatrix(n, n);
  double* ld = mxGetPr(LD.get());
  // The regressors start with 1/a, then entry 0 is replaced by b, which termassemble multiplies by
  // c. Letter 'e' (3, 3, 10) thus gives LD[0] = 30, 1/3 on the rest of the diagonal and dfm = 10.
  for (std::size_t i = 0; i < n; ++i) ld[i + i * n] = 1.0 / a;
  ld[0] = b;
  return termassemble(ychn, str, LD.get(), c);
}

ArrayPtr termcreatepoint(const mxArray* ychnin, const mxArray* str, const mxArray* deflt) {
  double yv = scalar(ychnin, NOTNUMBER);
  if (!isrealdouble(str)) fail(BADSTR);
  double a, b, c;
  creationdefaults(deflt, &a, &b, &c);
  int ychn = toint(std::trunc(yv), NOTNUMBER);
  checkregressors(ychn, str);
  ArrayPtr eth = newmatrix(1, cols(str));
  // The point form takes b without the factor dfm, and a itself on the diagonal where the
  // statistics form has 1/a.
  return termassemblepoint(ychn, str, b, eth.get(), c, a);
}

}  // namespace dyad
