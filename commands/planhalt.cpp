// planhalt: adds one data record to a factor and returns the stopping
// statistic of that update.
#include <cmath>
#include <cstring>

#include "mex/datasource.h"
#include "mex/boundary.h"
#include "mex/factorrecords.h"
#include "model/design/halt.h"

namespace {

// The factor's faults in planhalt's words: a missing field or one that is
// no real array is told by the record's name ("Fac has no field LD",
// "Fac.LD must be a real matrix").
constexpr dyad::FactorMessages HALT =
    dyad::FactorMessages::all("Fac must be a structure")
        .but(&dyad::FactorMessages::name, "Fac")
        .but(&dyad::FactorMessages::ld, "Fac.LD must be a square LD factor of 1 to MAXPSI rows")
        .but(&dyad::FactorMessages::dfm, "Fac.dfm must be a number")
        .but(&dyad::FactorMessages::ychn, "Fac.ychn must be a number")
        .but(&dyad::FactorMessages::strrows, "Fac.str must have 2 rows and one column less than Fac.LD has rows");

}  // namespace

DYAD_COMMAND(planhalt) {
  if (nrhs < 1 || nrhs > 2) dyad::fail("incorect number of arguments");
  if (nlhs > 2) dyad::fail("planhalt gives two outputs, the factor and the statistic");
  dyad::dataglobals();

  const dyad::FactorReader F0(prhs[0], HALT);
  const mxArray* LD0 = F0.ld();
  std::size_t n = dyad::rows(LD0);
  if (n == 0 || n > static_cast<std::size_t>(MAXPSI)) dyad::fail(HALT.ld);
  // Degrees of freedom that are NaN or negative leave no usable statistic.
  if (!(*F0.dfm() >= 0.0)) dyad::fail(dyad::UNUSABLEUPDATE);
  double D = mxGetPr(LD0)[0];
  if (!(D > 0.0) || !std::isfinite(D))
    dyad::fail("Fac.LD(1, 1), the remainder of the statistics, must be positive");

  dyad::Scratch<double> x(n);
  int ni = static_cast<int>(n);
  if (nrhs == 1) {
    double ychn = F0.ychn();
    std::size_t nreg = 0;
    const double* str = F0.str(&nreg);
    if (nreg + 1 != n) dyad::fail(HALT.strrows);
    int len = dyad::psifillfactor(ychn, str, ni - 1);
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

  dyad::ArrayPtr F = dyad::deepcopy(prhs[0]);
  dyad::StatsRef s = dyad::readstats(F.get(), HALT);
  dyad::HaltUpdate u = dyad::haltupdate(s.ld, ni, x.data(), s.dfm);
  // An update that overflows (data too large for the statistics) is
  // refused as the factor updates refuse it; the copy is dropped.
  if (!std::isfinite(u.h) || !dyad::statsusable(F.get())) dyad::fail(dyad::UNUSABLEUPDATE);
  dyad::ArrayPtr h = dyad::newscalar(u.h);
  plhs[0] = F.release();
  if (nlhs >= 2) plhs[1] = h.release();
}
