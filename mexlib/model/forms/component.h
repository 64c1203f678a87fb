// The matrix ARX component and the canonical form, as typed values, and
// the creation of components with default statistics.
//
// Matrix ARX component: a multi-output regression of the channels ychns
// (1 x ny) on the common regressors of str (2 x nreg). Statistics form
// (type 13): the (ny+nreg)-square LD over (channels, regressors) and dfm.
// Point form (type 14): the packed ny x ny noise covariance cove, the
// ny x nreg coefficients Eth and the packed nreg x nreg parameter
// covariance Cth.
//
// Canonical form (type 19): ny equations Eth(i,:)*v + e_i = 0 over the
// variables of str (2 x ncol: the channels at delay 0, then the
// regressors), the e_i independent with the variances on the diagonal of
// cove.
#ifndef DYAD_MODEL_FORMS_COMPONENT_H
#define DYAD_MODEL_FORMS_COMPONENT_H

#include "../factor/factor.h"

namespace dyad {

struct Component {
  Matrix ychns, str;
  double dfm = 0.0, type = 13.0;
  Matrix LD;
};

struct PointComponent {
  Matrix ychns, str;
  double dfm = 0.0, type = 14.0;
  Matrix cove, Eth, Cth;
};

struct Canonical {
  Matrix ychns, str;
  double dfm = 0.0, type = 19.0;
  Matrix cove, Eth;
};

// 1-based position of the first of the n values equal to x, 0 when none.
std::size_t findvalue(const double* v, std::size_t n, double x);

// Refuses a structure with a column of delay 0 on a channel other than 0
// that ychns lists: "structure of matrix ARX component contains 0-delayed
// modelled channels".
void checkcomponentstr(const Matrix& ychns, const Matrix& str);

// New components of the channels ychns (ny = its column count) on str with
// the defaults of letter 'a' (c = 1e6, r = 1e-4, n = 1), after the check
// above. Statistics form: LD with D = r on the channels and 1/c on the
// regressors, L = 0, dfm = n. Point form: cove = r*I, Eth = 0, Cth = c*I,
// dfm = n.
Component createcomponent(const Matrix& ychns, const Matrix& str);
PointComponent createpointcomponent(const Matrix& ychns, const Matrix& str);

}  // namespace dyad

#endif
