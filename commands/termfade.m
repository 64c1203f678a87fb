% TERMFADE  Forget the statistics of an estimator factor.
%
%   Fac = termfade(Fac, lambda)
%   Fac = termfade(Fac, lambda, Fac0)
%
%   Forgetting with rate lambda, 0 < lambda <= 1. Without a target every
%   diagonal entry of LD becomes lambda*D + 1e-10 (L is kept) and dfm
%   becomes lambda*dfm + (1-lambda)*0.1. With a target factor Fac0 the
%   extended information matrix becomes exactly lambda*V + (1-lambda)*V0
%   and dfm the same combination. Only factors of type 1 are accepted. An
%   output must be asked for.
%
%   Inputs
%     Fac     factor in statistics form (type 1)
%     lambda  forgetting rate, 0 < lambda <= 1
%     Fac0    target factor whose LD is at least as large as Fac's
%
%   Output
%     Fac     the factor after forgetting
%
%   Example
%     F = termcreate(1, [1; 1]);
%     G = termfade(F, 0.99);
%
%   Messages ("termfade: " and one of; identifier dyad:termfade)
%     "termfade needs 2 or 3 arguments"
%     "in-place changes are not available: write Fac = termfade(Fac, lambda, ...)"
%     "termfade works with estimators"
%     "invalid LD of a factor"
%     "invalid factor forgetting rate"
%     "invalid target factor"
%
%   See also termwiden, blendfade.

%!test
%! F = termcreate(1, [1; 1]);
%! G = termfade(F, 0.99);
%! assert(G.dfm, 0.99 * F.dfm + 0.01 * 0.1, 1e-12);
%! assert(size(G.LD), size(F.LD));
