% BLENDFADE  Forgetting of an estimator mixture.
%
%   Mix = blendfade(Mix, rate)
%   Mix = blendfade(Mix, rate, rate1)
%   Mix = blendfade(Mix, rate, rate1, Alt)
%
%   Pulls the statistics of a type-21 mixture toward an alternative: every
%   component count becomes (1-rate1)*a + rate1*dfcs, a = Alt.dfcs(c) or
%   0.1, and every used factor (Mix.states.facs) is forgotten with rate
%   (termfade), toward the factor of Alt.Facs at the same position in
%   states.facs, or toward flat statistics without Alt. An output must be
%   asked for; the input is not changed.
%
%   Inputs
%     Mix    factor-based estimator mixture (type 21, blendbuild)
%     rate   factor forgetting rate, 0 < rate <= 1
%     rate1  component-weights forgetting rate, 0 < rate1 <= 1 (default
%            rate)
%     Alt    alternative mixture
%
%   Output
%     Mix    the mixture after forgetting
%
%   Example
%     F = termcreate(1, [1; 1]);
%     Mix = blendbuild({F, F}, [1; 2], [10 20]);
%     Mix = blendfade(Mix, 0.5);        % Mix.dfcs is [5.05 10.05]
%
%   Messages ("blendfade: " and one of; identifier dyad:blendfade)
%     "use: blendfade(Mix, rate[, rate1])"
%     "in-place changes are not available: write Mix = blendfade(Mix, rate, ...)"
%     "invalid mixture"
%     "blendfade is designed for mixture estimator only"
%     "blendfade: the 1st argument is an estimator"
%     "invalid factor forgetting rate"
%     "invalid component-weights forgetting rate"
%
%   See also termfade, blendwiden, blendlearn.

%!test
%! F = termcreate(1, [1; 1]);
%! Mix = blendbuild({F, F}, [1; 2], [10 20]);
%! Mix = blendfade(Mix, 0.5);
%! assert(Mix.dfcs, [5.05 10.05], 1e-12);
