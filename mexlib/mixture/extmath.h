// Natural logarithm and exponential in x87 extended precision (long
// double, 64-bit mantissa) for the mixture step's log-sum-exp, without the
// microcoded FYL2X/F2XM1 instructions glibc's logl and expl use: table
// argument reduction, a short polynomial, and the binary exponent handled
// by bit manipulation. Both stay within about one ulp of the exact value
// over the whole range and treat zeros, infinities, NaN, subnormals,
// overflow and underflow as logl and expl do.
#ifndef DYAD_MIXTURE_EXTMATH_H
#define DYAD_MIXTURE_EXTMATH_H

namespace dyad {

// ln(x): lnx(1) = 0, lnx(+-0) = -inf, lnx(x < 0) = NaN, lnx(+inf) = +inf,
// lnx(NaN) = NaN. Inputs near 1 keep full relative accuracy.
long double lnx(long double x);

// lnx(*x), the same value bit for bit, reading the argument where it was
// stored: an extended value is read in parts, and parts of a value stored
// just before cannot be read until that store completes, so a caller that
// stored it some time before gains that wait.
long double lnxat(const long double* x);

// lnx of a double, the same value bit for bit; faster for positive normal
// arguments (their parts come from the double's bits).
long double lnxd(double x);

// exp(x): expx(0) = 1, expx(-inf) = 0, expx(+inf) = +inf, expx(NaN) = NaN;
// the result is +inf above ln(LDBL_MAX) ~ 11356.52 and gradually becomes
// subnormal, then 0, below -11355.1.
long double expx(long double x);

// expx(a - b), the difference of two doubles taken in extended precision;
// the same value, with no extended argument to pass in memory.
long double expxdiff(double a, double b);

}  // namespace dyad

#endif
