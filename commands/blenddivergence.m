% BLENDDIVERGENCE  Pairwise divergence matrix between mixture components.
%
%   D = blenddivergence(Mix, n)
%
%   With T the global TIME, processes n - T records, at time indices
%   maxtd+1, maxtd+2, ... (nothing when n <= T). For every record the log
%   predictive density q(c) of each component is the sum of its factors'
%   log predictive densities (plain convention, as termforecast), and
%   D(r, i) accumulates exp(q(r)) * (q(r) - q(i)). D is ncom x ncom with a
%   zero diagonal. Neither the mixture nor TIME changes.
%
%   Inputs
%     Mix    factor-based estimator mixture (type 21)
%     n      time index (truncated toward zero)
%
%   Example
%     global DATA TIME
%     randn('state', 2); DATA = [randn(1, 200), 3 + randn(1, 200)];
%     F1 = termcreate(1, [0; 1]); F2 = F1;      % a constant only
%     for TIME = 1:200, F1 = termlearn(F1); end
%     for TIME = 201:400, F2 = termlearn(F2); end
%     Mix = blendbuild({F1, F2}, [1; 2], [1 1]);
%     TIME = 1; D = blenddivergence(Mix, 401)   % 2 x 2, zero diagonal
%
%   Messages ("blenddivergence: " and one of; identifier dyad:blenddivergence)
%     "use: D = blenddivergence(Mix, n)"
%     "invalid mixture: coms must name factors of Facs"
%     "invalid factor: LD must be square with one row more than str has columns"
%     "interrupted" (Ctrl-C)
%     and the warning dyad:blenddivergence:norecords (TIME not before n)
%     and the data messages of feedsample
%
%   See also termforecast, blendtally.

%!test
%! global DATA TIME
%! randn('state', 2); DATA = [randn(1, 200), 3 + randn(1, 200)];
%! F1 = termcreate(1, [0; 1]); F2 = F1;
%! for TIME = 1:200, F1 = termlearn(F1); end
%! for TIME = 201:400, F2 = termlearn(F2); end
%! Mix = blendbuild({F1, F2}, [1; 2], [1 1]);
%! TIME = 1; D = blenddivergence(Mix, 401);
%! assert(TIME, 1);
%! % the same sums from the factors' predictive densities, record by record
%! R = zeros(2);
%! for TIME = 1:400
%!   q = termforecast(Mix);
%!   R = R + exp(q') .* (q' - q);
%! end
%! assert(D, R, 1e-10 * max(abs(R(:))));
%! assert(diag(D), [0; 0]);
%! clear -global DATA TIME
