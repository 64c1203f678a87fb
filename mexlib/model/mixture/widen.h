// Flattening of an estimator mixture on a view of its arrays: the counts
// dfcs and the used factors' statistics are pulled toward an alternative
// mixture of the same shape, or toward built-in flat values (count 0.1,
// factor dfm 0.1); and the schedule that flattens a mixture between the
// passes of an iterative estimation.
#ifndef DYAD_MODEL_MIXTURE_WIDEN_H
#define DYAD_MODEL_MIXTURE_WIDEN_H

#include <cstddef>
#include <vector>

#include "../factor/factor.h"

namespace dyad {

// The sum of n values.
double widentotal(const double* v, std::size_t n);

// The rate that brings a total back to its construction-time value: the
// factor rate (sd0 - A)/(sd - A) with A the flat or alternative total of
// dfm, in (0, 1]; the count rate (S0 - C)/(S - C), in (0, 1). Each refuses
// a total that is not above the flat one, or a rate out of its range.
double factorwidenrate(double sd, double sd0, double A);
double countwidenrate(double S, double S0, double C);

// What flattening writes and reads, checked by the host layer's reader.
struct WidenView {
  double* dfcs = nullptr;          // every count of the mixture
  std::size_t ndfcs = 0;
  std::vector<StatsRef> factor;    // the used factors (in the order of states.facs)
  std::vector<char> keepnoise;     // per used factor: restore D_0 and dfm (type 4)
  // The alternative: its counts (at least ndfcs) and, per used factor, the
  // factor of the same index in its facs; none when altdfcs is null.
  const double* altdfcs = nullptr;
  std::vector<StatsView> target;
};

// dfcs(i) = (1 - mu)*a(i) + mu*dfcs(i) for every count, a(i) the
// alternative's count or 0.1; then every used factor is flattened with
// rate lambda toward its target (or toward flat statistics). A result with
// a negative or non-finite count, or unusable statistics, is refused (the
// caller works on a copy).
void widenmixture(const WidenView& w, double lambda, double mu);

// The schedule of flattening between passes: the accumulators A (factors)
// and C (counts), their increments B and E, and the effective number of
// records learnt with forgetting.
struct WidenSchedule {
  double A = 0.0, C = 0.0, B = 0.0, E = 0.0, effective = 0.0;
};

// The schedule for n passes over N records learnt with forgetting frg;
// n = 1 is refused (no pass is left to flatten toward).
WidenSchedule widenschedule(double n, double N, double frg);

// The rates of the first pass: they bring the totals back to their
// construction-time values over the flat value 0.1 per entry of coms
// (ncom x nf) for the factors and per component for the counts.
struct WidenRates {
  double lambda = 1.0, mu = 1.0;
};
WidenRates widenstartrates(double sd, double sd0, double S, double S0, std::size_t ncom, std::size_t nf);

// The rates of a later pass, and the schedule advanced past it.
WidenRates widensteprates(const WidenSchedule& s);
void widenadvance(WidenSchedule& s);

}  // namespace dyad

#endif
