// LD statistics and the least-squares point form, and the restriction of
// an LD factor to a target structure, on typed matrices. The arithmetic is
// that of the LD kernels (ld/): the same values as the tri* commands give.
#ifndef DYAD_MODEL_FORMS_POINTFORM_H
#define DYAD_MODEL_FORMS_POINTFORM_H

#include "../../ld/ldalgebra.h"
#include "../factor/factor.h"

namespace dyad {

// Point form of n x n LD statistics with ny outputs first and
// nreg = n - ny regressors (0 <= ny < n): Eth (ny x nreg) =
// (L_psi^-1 L_psiy)', Cth the LD-packed factor of V_psipsi^-1, cove the
// output block of LD with its diagonal divided by dfm.
PointStats topoint(const Matrix& LD, double dfm, std::size_t ny);

// The LD statistics of a point form (inverse of topoint). An empty Eth
// gives cove with its diagonal multiplied by dfm. cove must be square with
// one row per row of Eth, Cth square with one row per column of Eth.
Matrix fromPoint(const Matrix& Eth, const Matrix& Cth, const Matrix& cove, double dfm);

// The LD factor of V on the target structure strt (2 x kt), in its order,
// from an LD whose variables are named by strs (2 x n, or 2 x (n-1) with
// the modelled output in front). Messages as the command trireshape.
Matrix reshapeld(const Matrix& LD, const Matrix& strs, const Matrix& strt);

}  // namespace dyad

#endif
