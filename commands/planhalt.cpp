// planhalt: adds one data record to a factor and returns the stopping
// statistic of that update.
#include <cmath>
#include <cstring>

#include "mex/datasource.h"
#include "mex/boundary.h"
#include "mex/designrecords.h"
#include "mex/factorrecords.h"
#include "model/design/halt.h"

DYAD_COMMAND(planhalt) {
  if (nrhs < 1 || nrhs > 2) dyad::fail("incorect number of arguments");
  if (nlhs > 2) dyad::fail("planhalt gives two outputs, the factor and the statistic");
  dyad::dataglobals();

  const mxArray* F0 = prhs[0];
  const mxArray* LD0 = dyad::needreal(F0, "LD", "Fac");
  std::size_t n = dyad::rows(LD0);
  if (n == 0 || dyad::cols(LD0) != n || n > static_cast<std::size_t>(MAXPSI))
    dyad::fail("Fac.LD must be a square LD factor of 1 to MAXPSI rows");
  const mxArray* dfm0 = dyad::needreal(F0, "dfm", "Fac");
  if (mxIsEmpty(dfm0)) dyad::fail("Fac.dfm must be a number");
  // Degrees of freedom that are NaN or negative leave no usable statistic.
  if (!(mxGetPr(dfm0)[0] >= 0.0)) dyad::fail(dyad::UNUSABLEUPDATE);
  double D = mxGetPr(LD0)[0];
  if (!(D > 0.0) || !std::isfinite(D))
    dyad::fail("Fac.LD(1, 1), the remainder of the statistics, must be positive");

  dyad::Scratch<double> x(n);
  int ni = static_cast<int>(n);
  if (nrhs == 1) {
    const mxArray* ychn = dyad::needreal(F0, "ychn", "Fac");
    if (mxIsEmpty(ychn)) dyad::fail("Fac.ychn must be a number");
    const mxArray* str = dyad::needreal(F0, "str", "Fac");
    std::size_t nreg = mxIsEmpty(str) ? 0 : dyad::cols(str);
    if ((nreg > 0 && dyad::rows(str) != 2) || nreg + 1 != n)
      dyad::fail("Fac.str must have 2 rows and one column less than Fac.LD has rows");
    int len = dyad::psifillfactor(mxGetPr(ychn)[0], nreg ? mxGetPr(str) : nullptr, ni - 1);
    if (len != ni) dyad::fail("the data vector does not match Fac.LD");
    std::memcpy(x.data(), dyad::PSI, n * sizeof(double));
  } else {
    const mxArray* xa = prhs[1];
    if (!dyad::isrealdouble(xa) || dyad::numel(xa) != n ||
        (dyad::rows(xa) != 1 && dyad::cols(xa) != 1))
      dyad::failf("x must be a real vector of %zu values, one per row of Fac.LD", n);
    std::memcpy(x.data(), mxGetPr(xa), n * sizeof(double));
    // A value that is not finite would leave the statistics infinite or
    // NaN and the statistic NaN: refused, as in the data vector of DATA.
    for (std::size_t i = 0; i < n; ++i)
      if (!std::isfinite(x.data()[i])) dyad::fail("x contains NaN or Inf");
  }

  dyad::ArrayPtr F = dyad::deepcopy(F0);
  double* ld = mxGetPr(dyad::field(F.get(), "LD"));
  double* dfm = mxGetPr(dyad::field(F.get(), "dfm"));
  dyad::HaltUpdate u = dyad::haltupdate(ld, ni, x.data(), dfm);
  // An update that overflows (data too large for the statistics) is
  // refused as the factor updates refuse it; the copy is dropped.
  bool usable = std::isfinite(*dfm) && std::isfinite(u.h);
  for (std::size_t k = 0; k < n * n && usable; ++k) usable = std::isfinite(ld[k]);
  for (std::size_t k = 0; k < n && usable; ++k) usable = ld[k * (n + 1)] >= 0.0;
  if (!usable) dyad::fail(dyad::UNUSABLEUPDATE);
  dyad::ArrayPtr h = dyad::newscalar(u.h);
  plhs[0] = F.release();
  if (nlhs >= 2) plhs[1] = h.release();
}
