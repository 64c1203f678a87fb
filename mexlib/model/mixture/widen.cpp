// Flattening of an estimator mixture and its schedule.
#include "widen.h"

#include <cmath>

#include "../../core/error.h"
#include "../factor/flatten.h"

namespace dyad {

// Turns totals into flattening rates and mixes counts and factor statistics in place with them,
// and keeps the accumulators that set the rates between passes. widensteprates reads the
// accumulators that widenadvance moves, so a pass must take its rates before the schedule is
// advanced.
double widentotal(const double* v, std::size_t n) {
  double s = 0.0;
  for (std::size_t i = 0; i < n; ++i) s += v[i];
  return s;
}

double factorwidenrate(double sd, double sd0, double A) {
  // Keeps the divisor positive; a NaN total passes here and is caught by the negated range test.
  // With sd = 41, sd0 = 5, A = 1 the rate is 4/40 = 0.1.
  if (A >= sd) fail("invalid factor flattenning rate");
  double lambda = (sd0 - A) / (sd - A);
  if (!(lambda > 0.0 && lambda <= 1.0)) failf("invalid factor flattenning rate %f", lambda);
  return lambda;
}

double countwidenrate(double S, double S0, double C) {
  if (C >= S) fail("invalid dfcs flattenning rate");
  double mu = (S0 - C) / (S - C);
  // Unlike the factor rate, 1 is refused, so S equal to S0 fails.
  if (!(mu > 0.0 && mu < 1.0)) failf("invalid dfcs flattenning rate %f", mu);
  return mu;
}

void widenmixture(const WidenView& w, double lambda, double mu) {
  const bool alt = w.altdfcs != nullptr;
  for (std::size_t i = 0; i < w.ndfcs; ++i)
    w.dfcs[i] = (1.0 - mu) * (alt ? w.altdfcs[i] : 0.1) + mu * w.dfcs[i];
  for (std::size_t k = 0; k < w.factor.size(); ++k)
    widenstats(w.factor[k], alt ? &w.target[k] : nullptr, lambda, w.keepnoise[k] != 0);
  for (std::size_t i = 0; i < w.ndfcs; ++i)
    if (!(w.dfcs[i] >= 0.0 && std::isfinite(w.dfcs[i])))
      fail("invalid dfcs flattenning rate: the flattened dfcs would be negative");
  for (const StatsRef& s : w.factor)
    if (!usablestats(StatsView{s.ld, s.r, s.stride, *s.dfm}))
      fail("invalid factor flattenning rate: the flattened statistics would be negative");
}

WidenSchedule widenschedule(double n, double N, double frg) {
  if (n == 1.0) fail("invalid number of passes: n = 1 leaves no pass to flatten toward");
  WidenSchedule s;
  // Closed form of frg + frg^2 + ... + frg^N: 0.5 over 2 records gives 0.75. The branch avoids
  // dividing by zero at frg = 1.
  s.effective = frg >= 1.0 ? N : frg * (1.0 - std::pow(frg, N)) / (1.0 - frg);
  s.B = s.E = 1.0 / (n - 1.0);
  return s;
}

WidenRates widenstartrates(double sd, double sd0, double S, double S0, std::size_t ncom, std::size_t nf) {
  double K = static_cast<double>(ncom * nf), c = static_cast<double>(ncom);
  return {(sd0 - 0.1 * K) / (sd - 0.1 * K), (S0 - 0.1 * c) / (S - 0.1 * c)};
}

WidenRates widensteprates(const WidenSchedule& s) {
  // With n = 5, B is 0.25 and successive rates are 0.25, 0.4 and 0.5.
  return {(s.B + s.A) / (s.A + 1.0), (s.E + s.C) / (s.C + 1.0)};
}

void widenadvance(WidenSchedule& s) {
  s.A += s.B;
  s.C += s.E;
}

}  // namespace dyad
