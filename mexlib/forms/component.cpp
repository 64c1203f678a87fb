// The matrix ARX component record: creation of its statistics form (comarx)
// and of its point form (membercreatepoint) with default statistics.
#include <cmath>

#include "../factor/create.h"
#include "../mex/structs.h"
#include "forms.h"
#include "../mex/formsutil.h"

namespace dyad {

namespace {


// The anonymous namespace keeps this text apart from the different BADYCHNS in canonical.cpp.
const char* const BADYCHNS = "modelled channels must be a real matrix";
const char* const BADSTR = "invalid structure: a real matrix of two rows is expected";

// Checks the inputs shared by both creations: their kinds, and that no
// regressor is a modelled channel at delay 0 (channel 0 is a constant).
void checkcreation(const mxArray* ychns, const mxArray* str) {
  if (!isrealdouble(ychns)) fail(BADYCHNS);
  forms::checkstr(str, BADSTR);
  std::size_t nreg = forms::strcols(str);
  const double* s = mxGetPr(str);
  for (std::size_t j = 0; j < nreg; ++j) {
    double ch = s[2 * j], delay = s[2 * j + 1];
    // A modelled channel's current value is what the component predicts, so it cannot also be a
    // regressor. With channels 1 and 2, column (2, 0) is refused while (2, 1) passes.
    if (delay == 0.0 && ch != 0.0 && findval(ychns, ch) > 0)
      fail("structure of matrix ARX component contains 0-delayed modelled channels");
  }
}

}  // namespace

// The channel count is the column count of ychns, so the channels are given as a row. The record
// owns deep copies of both inputs.
ArrayPtr comarx(const mxArray* ychns, const mxArray* str) {
  checkcreation(ychns, str);
  double c, r, n;
  termdefaults('a', &c, &r, &n);
  std::size_t ny = cols(ychns), nreg = forms::strcols(str), dim = ny + nreg;
  ArrayPtr LD = newmatrix(dim, dim);
  double* ld = mxGetPr(LD.get());
  // The channels come first in LD, then the regressors. Two channels and three regressors give a 5
  // x 5 LD with r in the first two diagonal places and 1/c in the last three; the point form below
  // stores c itself.
  for (std::size_t i = 0; i < dim; ++i) ld[i + i * dim] = i < ny ? r : 1.0 / c;
  ArrayPtr com = newstruct(COMPONENT_SCHEMA.n, COMPONENT_SCHEMA.names);
  setfield(com.get(), COM_YCHNS, deepcopy(ychns));
  setfield(com.get(), COM_STR, deepcopy(str));
  forms::setscalar(com.get(), COM_DFM, n);
  forms::setscalar(com.get(), COM_TYPE, 13.0);
  setfield(com.get(), COM_LD, std::move(LD));
  return com;
}

// Starts from the same defaults as comarx but keeps them as separate matrices: r on the diagonal
// of cove and c on that of Cth. shapefromnormal builds its result on this record.
ArrayPtr membercreatepoint(const mxArray* ychns, const mxArray* str) {
  checkcreation(ychns, str);
  double c, r, n;
  termdefaults('a', &c, &r, &n);
  std::size_t ny = cols(ychns), nreg = forms::strcols(str);
  ArrayPtr cove = newmatrix(ny, ny), Eth = newmatrix(ny, nreg), Cth = newmatrix(nreg, nreg);
  for (std::size_t i = 0; i < ny; ++i) mxGetPr(cove.get())[i + i * ny] = r;
  for (std::size_t i = 0; i < nreg; ++i) mxGetPr(Cth.get())[i + i * nreg] = c;
  ArrayPtr com = newstruct(COMPONENTPOINT_SCHEMA.n, COMPONENTPOINT_SCHEMA.names);
  // The COM_ indices address the fields that both record forms share, the COMP_ ones those of the
  // point form.
  setfield(com.get(), COM_YCHNS, deepcopy(ychns));
  setfield(com.get(), COM_STR, deepcopy(str));
  forms::setscalar(com.get(), COM_DFM, n);
  forms::setscalar(com.get(), COM_TYPE, 14.0);
  setfield(com.get(), COMP_COVE, std::move(cove));
  setfield(com.get(), COMP_ETH, std::move(Eth));
  setfield(com.get(), COMP_CTH, std::move(Cth));
  return com;
}

}  // namespace dyad
