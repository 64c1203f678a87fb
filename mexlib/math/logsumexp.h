// The logarithm of a sum of exponentials in double precision, with the
// largest term taken out: ln sum_i exp(x_i) = E + ln sum_i exp(x_i - E),
// E the largest x_i, so that every term lies in [0, 1], the largest is 1
// exactly and the sum neither overflows nor loses its leading term.
#ifndef DYAD_MATH_LOGSUMEXP_H
#define DYAD_MATH_LOGSUMEXP_H

#include <cmath>
#include <cstddef>

namespace dyad {

struct ExpTerms {
  double max;  // E: the largest x_i, or -1e100 when every x_i lies below it
  double sum;  // sum_i exp(x_i - E)
};

// The terms exp(x_i - E) into terms[i] (when terms is not null) and their
// sum; E + ln(sum) is the log-sum-exp. An infinite largest value gives NaN
// terms (inf - inf), which the caller can refuse.
inline ExpTerms expterms(const double* x, std::size_t n, double* terms) {
  double E = -1e100;
  for (std::size_t i = 0; i < n; ++i)
    if (x[i] > E) E = x[i];
  double sum = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    // The largest term needs no evaluation.
    const double e = x[i] == E && E < HUGE_VAL ? 1.0 : std::exp(x[i] - E);
    if (terms) terms[i] = e;
    sum += e;
  }
  return ExpTerms{E, sum};
}

inline double logsumexp(const ExpTerms& t) { return std::log(t.sum) + t.max; }

}  // namespace dyad

#endif
