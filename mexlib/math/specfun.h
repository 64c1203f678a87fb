// Special functions of the factor statistics: ln Gamma, digamma, trigamma,
// and the degrees of freedom that match a given log-moment.
#ifndef DYAD_MATH_SPECFUN_H
#define DYAD_MATH_SPECFUN_H

namespace dyad {

// ln Gamma(x) for x > 0 by rational Chebyshev approximations on
// (0, 0.5], (0.5, 0.6796875], (0.6796875, 1.5], (1.5, 4], (4, 12] and an
// asymptotic series above 12; -ln x for x <= 1e-16 (so 0 gives +Inf).
double gammaln(double x);

// gammaln(x + 0.5) - gammaln(x) - ln(x)/2: above 12 by its own asymptotic
// series in 1/x (no logarithm, no cancellation of large values), below by
// gammaln itself. (ln(x)/2 is left to the caller, who may merge it into a
// logarithm of its own.)
double gammalnhalfstep(double x);

// log1p(u) for u >= 0 (or NaN): below 2^-10 by its series to u^7, the
// library's log1p above.
double log1pnonneg(double u);

// The digamma function psi(x): recurrence up to 12, then the asymptotic
// series; a three-term expansion for x <= 1e-6.
double digamma(double x);

// The trigamma function psi'(x): recurrence up to 8, then the asymptotic
// series; a three-term expansion for x <= 1e-4.
double trigamma(double x);

// The f > 0 with ln(f/2) - psi(f/2) = X, by Newton's method from a
// tabulated first guess, to |residual| <= tol (tol = 0 means 1e-10).
// X <= 0 or not a number gives 0. The iteration also stops when the
// residual no longer decreases (it has reached rounding level).
double dfmmatch(double X, double tol);

// The table of first guesses: the roots at X = 1, 1.5, 2, ..., 50 (entry k,
// 0-based, belongs to X = (k + 2) / 2).
extern const double DFMROOTS[99];

}  // namespace dyad

#endif
