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
%     [Mix, S] = blendwidenset(Mix, 3, 1000, 1);
%     [Mix, S] = blendwidenset(Mix, S);
%
%   See also blendwiden, blendrefine.
