// Factor update by the data record at the current sample: the plain
// weighted update, its trial form on a copy, and the update by a record
// that belongs to the factor only with a given probability.
#include "learn.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "../../core/error.h"
#include "../../ld/dydr.h"
#include "../../ld/ldkernels.h"
#include "../../ld/rowstep.h"
#include "../../math/specfun.h"

namespace dyad {

namespace {

const char* const SMALLSCRATCH = "the scratch area is smaller than the factor's LD";

}  // namespace

double factorupdt(const FactorView& v, DataSource& src, double w) {
  src.fillfactor(v.ychn, v.str, v.r - 1);
  double err = ldupdtvec(v.LD, src.psi, w, v.r);
  *v.dfm += w;
  return err;
}

double factorprobe(const FactorView& v, DataSource& src, double w, double* scratch,
                   std::size_t capacity) {
  std::size_t rr = static_cast<std::size_t>(v.r) * static_cast<std::size_t>(v.r);
  if (!scratch || capacity < rr) fail(SMALLSCRATCH);
  src.fillfactor(v.ychn, v.str, v.r - 1);
  std::memcpy(scratch, v.LD, rr * sizeof(double));
  return ldupdtvec(scratch, src.psi, w, v.r);
}

void ldupdtfloor(double* LD, double* x, double w, int n) {
  // A row with no entry takes nothing from the dyad; otherwise a row whose
  // entry would fall below the floor has its weight lowered so that the
  // entry lands on it.
  const RowRule rule{RowLow::Floor, 1.0};
  for (int b = n - 1; b >= 0; --b) {
    const double e = x[b];
    if (rowskipped(e, rule.low)) continue;
    const RowStep st = rowstep(e, LD[b + b * n], w, rule);
    LD[b + b * n] = st.dnew;
    rowapply(x, LD + b, e, st.gain, 0, b, 1, n);
  }
}

double factorlearnplus(const FactorView& v, DataSource& src, double alpha, double e, double zeta) {
  double* LD = v.LD;
  int n = v.r, m = v.r - 1;
  double D0 = LD[0];

  // Moment matching of the mixture of "updated" (probability alpha) and
  // "not updated" statistics: precisions A and B of the noise, their sum S,
  // the regression gain J and the log-moment X matched by the new dfm V.
  double nu = *v.dfm + 2.0;
  double q = e * e / (zeta + 1.0);
  double A = (1.0 - alpha) * nu / D0;
  double B = alpha * (nu + 1.0) / (D0 + q);
  double S = A + B;
  double Q = (q * A * B / S - alpha) / (zeta + 1.0);
  double R = e * B / ((zeta + 1.0) * S);
  double X = std::log(S / 2.0) - (1.0 - alpha) * (digamma(nu / 2.0) - std::log(D0)) -
             alpha * (digamma((nu + 1.0) / 2.0) - std::log(D0 + q));
  double V = dfmmatch(X, 0.0);

  src.fillfactor(v.ychn, v.str, v.r - 1);
  double* PSI = src.psi;
  double y = PSI[0];
  double J = -Q / (1.0 + zeta * Q);
  double c = R + J * (zeta * R - e + y);

  // Cross-information between the regressors and the output, plus c*psi.
  std::vector<double> b(static_cast<std::size_t>(n));
  for (int k = 1; k <= m; ++k) {
    double s = 0.0;
    for (int r = k; r <= m; ++r) {
      double lrk = r == k ? 1.0 : LD[r + k * n];
      s += lrk * LD[r + r * n] * LD[r];
    }
    b[static_cast<std::size_t>(k)] = s + c * PSI[k];
  }

  ldupdtfloor(LD, PSI, J, n);

  // Column 0 rebuilt from b with the new L and D: back substitution
  // through L_psi' for z = D_psi * L_psi,y.
  for (int k = m; k >= 1; --k) {
    double z = b[static_cast<std::size_t>(k)];
    for (int r = k + 1; r <= m; ++r) z -= LD[r + k * n] * b[static_cast<std::size_t>(r)];
    b[static_cast<std::size_t>(k)] = z;
  }
  for (int k = 1; k <= m; ++k) LD[k] = b[static_cast<std::size_t>(k)] / LD[k + k * n];
  LD[0] = V / S;
  *v.dfm = V - 2.0 > 2.0 ? V - 2.0 : 2.0;

  return e * e;
}

double factorlognorm(const FactorView& v) { return ldlognorm(v.LD, *v.dfm, v.r); }

double factorlognormnext(const FactorView& v, DataSource& src, double* scratch, std::size_t capacity) {
  std::size_t rr = static_cast<std::size_t>(v.r) * static_cast<std::size_t>(v.r);
  if (!scratch || capacity < rr) fail(SMALLSCRATCH);
  src.fillfactor(v.ychn, v.str, v.r - 1);
  std::memcpy(scratch, v.LD, rr * sizeof(double));
  double one = 1.0;
  ldupdtset(scratch, scratch, src.psi, &one, v.r, v.r, 1);
  return ldlognormnu(scratch, *v.dfm + 1.0, v.r);
}

double factorlognorm0(const FactorView& v) { return ldlognormnu(v.LD, *v.dfm, v.r); }

}  // namespace dyad
