// Log-normalisers of factor statistics and the factor prediction of the
// mixture step.
#include "lognorm.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "../../ld/rowstep.h"
#include "../../math/specfun.h"

namespace dyad {

double logdiagsum(const double* d, std::size_t stride, int n) {
  // Products of up to eight terms within [2^-120, 2^120] can neither
  // overflow nor underflow, so their logarithm is taken once for the eight:
  // the same sum to rounding, for an eighth of the logarithms. A term
  // outside that range (also zero, negative, NaN or infinite) is taken on
  // its own, so that it gives what its own logarithm gives.
  double s = 0.0, p = 1.0;
  int k = 0;
  for (int i = 0; i < n; ++i) {
    double v = d[static_cast<std::size_t>(i) * stride] + 1e-16;
    if (v >= 0x1p-120 && v <= 0x1p120) {
      p *= v;
      if (++k == 8) {
        s += std::log(p);
        p = 1.0;
        k = 0;
      }
    } else {
      s += std::log(v);
    }
  }
  if (k) s += std::log(p);
  return s;
}

double lognormdiag(const double* d, std::size_t stride, double nu, int r) {
  double s = r > 1 ? logdiagsum(d + stride, stride, r - 1) : 0.0;
  return gammaln(nu / 2.0) - (nu / 2.0) * std::log(d[0]) - 0.5 * s;
}

double lognormgain(const double* dnew, const double* LD, double nu, int r) {
  const double na = (nu + 1.0) + 2.0, nb = nu + 2.0;
  // The products of the regressors' entries (plus 1e-16) before and after,
  // while every entry lies within [2^-60, 2^60] and there are at most
  // eight: neither product, nor their ratio, can then overflow or
  // underflow.
  const std::size_t s = static_cast<std::size_t>(r) + 1;
  bool safe = r <= 9;
  double pa = 1.0, pb = 1.0;
  for (int i = 1; i < r && safe; ++i) {
    double a = dnew[i] + 1e-16, b = LD[static_cast<std::size_t>(i) * s] + 1e-16;
    safe = a >= 0x1p-60 && a <= 0x1p60 && b >= 0x1p-60 && b <= 0x1p60;
    pa *= a;
    pb *= b;
  }
  if (!safe) return lognormdiag(dnew, 1, na, r) - lognormdiag(LD, s, nb, r);
  const double ha = na / 2.0, hb = nb / 2.0, d0 = LD[0], d1 = dnew[0];
  if (hb > 12.0 && ha - hb == 0.5 && d0 > 0.0 && d1 >= d0 && d1 < HUGE_VAL) {
    // The same quantity with nothing large left to cancel:
    //   gammaln(ha) - gammaln(hb) = gammalnhalfstep(hb) + ln(hb)/2,
    //   -ha ln d1 + hb ln d0 = -ha log1p((d1 - d0)/d0) - ln(d0)/2,
    // and the three halves of logarithms taken as one.
    double q = (d0 / hb) * (pa / pb);
    if (q > 0x1p-1000 && q < 0x1p1000)
      return gammalnhalfstep(hb) - ha * std::log1p((d1 - d0) / d0) - 0.5 * std::log(q);
  }
  return (gammaln(ha) - ha * std::log(d1)) - (gammaln(hb) - hb * std::log(d0)) -
         0.5 * std::log(pa / pb);
}

namespace {

// 1 <= d <= DBL_MAX, by one comparison of the bits (positive doubles order
// as their bit patterns do; negative ones, infinity and NaN fall outside).
inline bool atleastone(double d) {
  std::uint64_t b;
  std::memcpy(&b, &d, sizeof b);
  return b - 0x3ff0000000000000ULL <= 0x7fefffffffffffffULL - 0x3ff0000000000000ULL;
}

// For the size R, or any size when R is 0: a fixed R unrolls the rows.
template <int R>
bool prepareof(const double* c, const double* LD, double nu, int rr, PivotGain& p) {
  const int r = R > 0 ? R : rr;
  // The trial update by weight 1 runs rows r-1 .. 1 in closed form
  // (trialsum, ld/rowstep.h): z is the sum of the q_i = c_i^2/D_i, and the
  // first row's new entry is D_1 (1 + u) with u = c_1^2 / (D_1 (1 + z)).
  // While every entry read is positive and the chain weight 1/(1 + z)
  // stays far from the floor below which the reduction clamps it, this is
  // the reduction itself, and its diagonal needs no division chain.
  //
  // An entry of 1 or more is unchanged by adding 1e-16 in double
  // arithmetic. Below 1, ln(D + 1e-16) differs from ln D by about y =
  // 1e-16/D, and after the update by x = y (1 - t), t = q_i / (1 + S_i)
  // with S_i the sum of q_j over the rows up to and including i: the
  // difference of the two, ln(1 + x) - ln(1 + y), is added to second
  // order, -y t (1 - y (2 - t)/2), within 1e-27 for entries above 2^-23.
  const std::size_t s = static_cast<std::size_t>(r) + 1;
  double z = 0.0, corr = 0.0;
  const bool usual = trialsum(c, LD, s, r - 1, 1, z, [&corr](double d, double q, double sum) {
    if (atleastone(d)) return true;
    if (!(d >= 0x1p-23 && d < 1.0)) return false;
    const double y = 1e-16 / d, t = q / (1.0 + sum);
    corr -= y * t * (1.0 - y * (2.0 - t) * 0.5);
    return true;
  });
  if (!usual) return false;
  const double d0 = LD[0], c0 = c[0];
  if (!(z <= 0x1p50 && d0 > 0.0 && d0 <= DBL_MAX)) return false;
  const double g = 1.0 + z;
  const double u = rowskipped(c0, RowLow::Clamp) ? 0.0 : c0 * c0 / (d0 * g);
  if (!(u <= DBL_MAX)) return false;
  const double na = (nu + 1.0) + 2.0, nb = nu + 2.0;
  p.ha = na / 2.0;
  p.hb = nb / 2.0;
  p.u = u;
  p.z = z;
  p.d0 = d0;
  p.corr = corr;
  p.q = d0 * g / p.hb;
  p.rearranged = p.hb > 12.0 && p.ha - p.hb == 0.5 && p.q > 0x1p-1000 && p.q < 0x1p1000;
  return true;
}

}  // namespace

bool pivotgainprepare(const double* c, const double* LD, double nu, int r, PivotGain& p) {
  switch (r) {
    case 2: return prepareof<2>(c, LD, nu, r, p);
    case 3: return prepareof<3>(c, LD, nu, r, p);
    case 4: return prepareof<4>(c, LD, nu, r, p);
    case 5: return prepareof<5>(c, LD, nu, r, p);
    case 6: return prepareof<6>(c, LD, nu, r, p);
    case 7: return prepareof<7>(c, LD, nu, r, p);
    case 8: return prepareof<8>(c, LD, nu, r, p);
    default: return prepareof<0>(c, LD, nu, r, p);
  }
}

double pivotgainvalue(const PivotGain& p, double halfstep) {
  // gammaln(ha) - gammaln(hb) - ha ln D1(new) + hb ln D1 - (ln(1+z))/2
  //   = gammalnhalfstep(hb) - ha log1p(u) - ln(D1 (1 + z) / hb) / 2.
  if (p.rearranged)
    return halfstep - p.ha * log1pnonneg(p.u) - 0.5 * std::log(p.q) - 0.5 * p.corr;
  return (gammaln(p.ha) - gammaln(p.hb)) - p.ha * log1pnonneg(p.u) - (p.ha - p.hb) * std::log(p.d0) -
         0.5 * (std::log1p(p.z) + p.corr);
}

bool lognormgainpivots(const double* c, const double* LD, double nu, int r, double* out) {
  PivotGain p;
  if (!pivotgainprepare(c, LD, nu, r, p)) return false;
  *out = pivotgainvalue(p, p.rearranged ? gammalnhalfstep(p.hb) : 0.0);
  return true;
}


double ldlognormnu(const double* LD, double nu, int r) {
  return lognormdiag(LD, static_cast<std::size_t>(r) + 1, nu, r);
}

double ldlognorm(const double* LD, const double& dfm, int r) { return ldlognormnu(LD, dfm + 2.0, r); }

}  // namespace dyad
