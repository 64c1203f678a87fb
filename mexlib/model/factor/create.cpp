/*
 * Checks the arguments of a factor and builds factors from a small set of default numbers, either
 * with LD statistics (type 1) or with point estimates (type 2). The checks raise an error or hand
 * back the channel as an integer. The building functions do not call them, so a caller has to run
 * them first. Creation fills a diagonal matrix from the defaults and passes it to an assembling
 * function that sets the remaining fields.
 */
#include "create.h"

#include <cmath>

#include "../../core/error.h"
#include "../../core/limits.h"

namespace dyad {

namespace {

const char* const BADCHANNEL = "invalid output channel: it as to be natural number";

}  // namespace

Matrix diagonal(std::size_t n, double d) {
  Matrix a(n, n);
  for (std::size_t i = 0; i < n; ++i) a(i, i) = d;
  return a;
}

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

Defaults creationdefaults(const std::string* letter) {
  Defaults d;
  // Loaded first because some letters set only part of the three values: 'f' replaces a and b and
  // leaves c at 1, 'i' and 'x' replace a alone. An empty string is passed on as '\0' and ends in
  // the unknown type error.
  termdefaults('a', &d.a, &d.b, &d.c);
  if (letter) termdefaults(letter->empty() ? '\0' : (*letter)[0], &d.a, &d.b, &d.c);
  return d;
}

int truncint(double v, const char* message) {
  double t = std::trunc(v);
  // Written as a negated range test so that NaN, which fails every comparison, is refused too. The
  // cast below is undefined for values outside int.
  if (!(t > -2147483648.0 && t < 2147483648.0)) fail(message);
  return static_cast<int>(t);
}

void checkregressors(int ychn, const Matrix& str) {
  if (str.empty()) return;
  std::size_t n = str.cols;
  // The extra 1 counts the factor's own output next to its n regressors.
  if (n + 1 > static_cast<std::size_t>(MAXPSI))
    failf("invalid structure: a factor has at most %d regressors (MAXPSI - 1, see mexlib)", MAXPSI - 1);
  if (str.rows != 2) return;
  // Truncation comes first, so a delay of 0.9 on the factor's own channel counts as delay 0 and is
  // refused.
  for (std::size_t k = 0; k < n; ++k)
    if (std::trunc(str(0, k)) == static_cast<double>(ychn) && std::trunc(str(1, k)) == 0.0)
      fail("invalid structure: the factor's own channel at delay 0 cannot be its regressor");
}

int checkfactorargs(double yv, const Matrix& str) {
  if (!str.empty()) {
    if (str.rows != 2)
      failf("invalid structure: two rows are expected: str is %zu x %zu (row 1 channels, row 2 delays)",
            str.rows, str.cols);
    // Tests the raw values, so -0.5 is refused although it would truncate to 0; NaN fails the
    // comparison as well.
    for (std::size_t k = 0; k < str.cols; ++k)
      for (std::size_t i = 0; i < 2; ++i)
        if (!(str(i, k) >= 0.0))
          failf("invalid structure: time delays must be non-negative: str(%zu,%zu) = %s; %s", i + 1, k + 1,
                numtext(str(i, k)).c_str(),
                i == 0 ? "row 1 holds the regressors' channels (0 for a constant), each 0 or more"
                       : "row 2 holds the regressors' delays in samples, each 0 or more");
  }
  double t = std::trunc(yv);
  if (!(t >= 1.0 && t < 2147483648.0))
    failf("%s: ychn = %s, expected a channel 1, 2, ... (a row of DATA)", BADCHANNEL, numtext(yv).c_str());
  int ychn = static_cast<int>(t);
  checkregressors(ychn, str);
  return ychn;
}

void checkdistinctregressors(const Matrix& str) {
  if (str.empty() || str.rows != 2) return;
  // A regressor is its channel and, for a data channel, its whole delay
  // (the data vector truncates both); a constant is its value.
  auto same = [&](std::size_t j, std::size_t k) {
    double cj = std::trunc(str(0, j)), ck = std::trunc(str(0, k));
    if (cj != ck) return false;
    // Columns [3;1.2] and [3;1.7] are one regressor, both being channel 3 at delay 1, while
    // [0;1.2] and [0;1.7] are two different constants.
    return cj == 0.0 ? str(1, j) == str(1, k) : std::trunc(str(1, j)) == std::trunc(str(1, k));
  };
  for (std::size_t k = 1; k < str.cols; ++k)
    for (std::size_t j = 0; j < k; ++j)
      if (same(j, k)) {
        if (std::trunc(str(0, k)) == 0.0)
          failf("invalid structure: str(:,%zu) and str(:,%zu) are the same regressor (the constant %g); "
                "each regressor appears once in str",
                j + 1, k + 1, str(1, k));
        failf("invalid structure: str(:,%zu) and str(:,%zu) are the same regressor (channel %g, delay %g); "
              "each regressor appears once in str",
              j + 1, k + 1, std::trunc(str(0, k)), std::trunc(str(1, k)));
      }
}

Factor adoptfactor(int ychn, Matrix str, Matrix LD, double dfm) {
  Factor f;
  f.ychn = static_cast<double>(ychn);
  f.str = std::move(str);
  f.dfm = dfm;
  f.type = 1.0;
  f.LD = std::move(LD);
  return f;
}

Factor assemblefactor(int ychn, Matrix str, Matrix LD, double dfm) {
  // The first diagonal entry comes in per degree of freedom and is scaled by dfm here; adoptfactor
  // takes an LD that is already scaled.
  if (!LD.empty()) LD.v[0] *= dfm;
  return adoptfactor(ychn, std::move(str), std::move(LD), dfm);
}

PointFactor assemblepointfactor(int ychn, Matrix str, double cove, Matrix Eth, double dfm,
                                double cthdiag) {
  PointFactor f;
  // Read before str is moved from, since Cth below still needs the size.
  std::size_t n = str.cols;
  f.ychn = static_cast<double>(ychn);
  f.str = std::move(str);
  f.dfm = dfm;
  f.type = 2.0;
  f.cove = Matrix(1, 1, &cove);
  f.Eth = std::move(Eth);
  f.Cth = diagonal(n, cthdiag);
  return f;
}

Factor createfactor(int ychn, const Matrix& str, const Defaults& d) {
  std::size_t n = str.cols + 1;
  Matrix LD = diagonal(n, 1.0 / d.a);
  // Entry 0 belongs to the output, the others to the regressors. With the 'e' defaults (3, 3, 10)
  // the diagonal is 3, 1/3, 1/3, ... and assemblefactor raises the first entry to 30.
  LD.v[0] = d.b;
  return assemblefactor(ychn, str, std::move(LD), d.c);
}

PointFactor createpointfactor(int ychn, const Matrix& str, const Defaults& d) {
  // Here b goes in unscaled as the noise variance, and a itself, not 1/a, fills the diagonal of
  // Cth.
  return assemblepointfactor(ychn, str, d.b, Matrix(1, str.cols), d.c, d.a);
}

}  // namespace dyad
