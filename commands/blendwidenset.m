% BLENDWIDENSET  Flattening schedule of iterative estimation.
%
%   [Mix, S] = blendwidenset(Mix, n, N, frg)      % first call
%   [Mix, S] = blendwidenset(Mix, S)              % continuation
%
%   The first call flattens the mixture with the rates that bring the sum
%   of the factors' dfm back to the construction-time sum (counting every
%   slot of coms, so shared factors count each time they are named) and the
%   sum of dfcs back to the sum of dfcs0, and starts the schedule state S.
%   Each continuation flattens toward the mixture kept in S with the rates
%   k/(n+k-2) for the k-th continuation (both for factors and components).
%   Both inputs are copied; an output must be asked for.
%
%   Inputs
%     Mix    factor-based mixture in statistics form
%     n      number of passes planned (truncated toward zero, not 1)
%     N      data length of a pass
%     frg    forgetting factor of the pass
%     S      schedule state returned by the previous call
%
%   Outputs
%     Mix    the flattened mixture
%     S      1 x 6 cell: factor and component accumulators, their
%            increments 1/(n-1), the effective data count (N when frg >= 1,
%            else frg*(1-frg^N)/(1-frg)) and the reference mixture
%
%   Example
%     global DATA TIME
%     randn('state', 7); DATA = randn(1, 200); TIME = 1;
%     Mix = blendlearn(blendbuild({termcreate(1, [1; 1])}, 1, 5), 1, []);
%     [Mix1, S] = blendwidenset(Mix, 3, 200, 1);  % first flattening
%     [Mix2, S] = blendwidenset(Mix1, S);          % the next one
%
%   Messages ("blendwidenset: " and one of; identifier dyad:blendwidenset)
%     "invalid call"
%     "in place changes not allowed: write [Mix, S] = blendwidenset(Mix, ...)"
%     "invalid mixture"
%     "invalid flattening state"
%     "invalid number of passes: n = 1 leaves no pass to flatten toward"
%     and the messages of blendwiden
%
%   See also blendwiden, blendrefine.

%!test
%! global DATA TIME
%! randn('state', 7); DATA = randn(1, 200); TIME = 1;
%! Mix = blendlearn(blendbuild({termcreate(1, [1; 1])}, 1, 5), 1, []);
%! [Mix1, S] = blendwidenset(Mix, 3, 200, 1);
%! % the first call brings the totals back to the construction-time ones
%! assert(Mix1.Facs{1}.dfm, Mix.states.dfm0, 1e-9);
%! assert(sum(Mix1.dfcs), sum(Mix.states.dfcs0), 1e-9);
%! assert(iscell(S) && numel(S) == 6);
%! [Mix2, S2] = blendwidenset(Mix1, S);
%! assert(isstruct(Mix2) && iscell(S2));
%! clear -global DATA TIME
