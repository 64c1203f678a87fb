// The digamma function by its asymptotic series alone, as the stopping
// statistic of the advisory design uses it.
#ifndef DYAD_MATH_DIGAMMASERIES_H
#define DYAD_MATH_DIGAMMASERIES_H

namespace dyad {

// ln a - 1/(2a) - 1/(12a^2) + 1/(120a^4) - 1/(252a^6) with a = x, or
// a = 1e-4 when x < 1e-4 or x is not a number. The argument is not shifted
// up by the recurrence first, so below about 2 the value is rough
// (digammaseries(1) = -0.578968..., psi(1) = -0.577215...); the accurate
// digamma of the factor statistics is dyad::digamma.
double digammaseries(double x);

}  // namespace dyad

#endif
