#include "pointform.h"


#include "../../core/error.h"
#include "../../ld/ldalgebra.h"

namespace dyad {

// The LD layer's kernels on the model's matrices: the same checks, messages
// and warnings as the tri* commands.
PointStats topoint(const Matrix& LD, double dfm, std::size_t ny) {
  if (ny > LD.rows) fail("the number of outputs must lie between 0 and the size of LD");
  return ldtopoint(LD.view(), dfm, static_cast<int>(ny));
}

Matrix fromPoint(const Matrix& Eth, const Matrix& Cth, const Matrix& cove, double dfm) {
  return pointtold(Eth.view(), Cth.view(), cove.view(), dfm);
}

Matrix reshapeld(const Matrix& LD, const Matrix& strs, const Matrix& strt) {
  return ldreshape(LD.view(), strs.view(), strt.view());
}

}  // namespace dyad
