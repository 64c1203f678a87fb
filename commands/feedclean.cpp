// feedclean: outlier cleaning and filtering of channels of DATA by recursive
// location-and-scale estimators whose state is the record Pre.
#include <cmath>
#include <cstring>
#include <vector>

#include "mex/boundary.h"
#include "mex/feedrecords.h"
#include "model/feed/clean.h"

DYAD_COMMAND(feedclean) {
  if (nrhs < 3) dyad::fail("insufficient number of parameters");
  if (nrhs > 3) dyad::warn("additional input parameters will be ignored");
  if (nlhs > 2)
    dyad::warn("there can be only two output parameters, additional output paramters will not be created");

  const mxArray* g = dyad::getglobal("DATA");
  if (!g) dyad::fail("the global matrix DATA is not defined");
  if (!mxIsNumeric(g)) dyad::fail("DATA must be numeric");
  if (!dyad::isrealdouble(g)) dyad::fail("DATA must be a real double matrix");
  const std::size_t M = dyad::rows(g), N = dyad::cols(g);

  const char* badmethod = "unknown method: the method code must be one of 101 to 109";
  if (!dyad::isrealdouble(prhs[0]) || dyad::numel(prhs[0]) != 1) dyad::fail(badmethod);
  double code = std::trunc(mxGetPr(prhs[0])[0]);
  if (!(code >= 101.0 && code <= 109.0)) dyad::fail(badmethod);
  const int method = static_cast<int>(code);

  const mxArray* time = prhs[1];
  if (!time) dyad::fail("parameter time is missing");
  if (!mxIsNumeric(time)) dyad::fail("parameter time have to be numeric");
  if (!dyad::isrealdouble(time)) dyad::fail("parameter time must hold real double numbers");
  const std::size_t n = dyad::numel(time);
  const double* tv = mxGetPr(time);
  for (std::size_t i = 0; i < n; ++i) {
    double t = tv[i];
    if (!(t >= 1.0 && t <= static_cast<double>(N)))
      dyad::fail("time parameter is referencing data above the top of DATA matrix");
  }

  const mxArray* Pre = prhs[2];
  if (!Pre) dyad::fail("parameter Pre is missing");
  if (!mxIsStruct(Pre)) dyad::fail("parameter Pre must be the structure");
  if (dyad::numel(Pre) != 1) dyad::fail("parameter Pre must be a 1x1 structure");
  dyad::PreRecord rec;
  dyad::readpre(Pre, method, M, rec);

  // The cleaned data go into a fresh copy of DATA: with two outputs it is
  // the second output and the values are read from the global; otherwise
  // the values are read from the copy itself (a value met twice is read
  // as already cleaned) and the copy replaces the global.
  const bool separate = nlhs >= 2;
  dyad::ArrayPtr clean = dyad::deepcopy(g);
  double* dst = mxGetPr(clean.get());
  const double* src = separate ? mxGetPr(g) : dst;
  for (std::size_t k = 0; k < rec.chan.size(); ++k)
    dyad::feed::cleanchannel(rec.setup, rec.chan[k], rec.rows[k], M, src, dst, tv, n);

  dyad::ArrayPtr out = dyad::writepre(Pre, method, rec, n);
  if (separate) {
    plhs[1] = clean.release();
  } else {
    dyad::putglobal("DATA", clean.get());
  }
  plhs[0] = out.release();
}
