% BLENDWIDEN  Flattening of an estimated mixture.
%
%   Mix = blendwiden(Mix)
%   Mix = blendwiden(Mix, frate)
%   Mix = blendwiden(Mix, frate, crate)
%   Mix = blendwiden(Mix, frate, crate, Alt)
%
%   Pulls the statistics toward an alternative mixture Alt (factors taken
%   by factor index) or toward flat values (dfcs 0.1, factor dfm 0.1).
%   Rates that are given (not empty) are used as they are. A missing or
%   empty rate is computed so that the information returns to what the
%   mixture held when it was built: the factor rate brings the sum of the
%   used factors' dfm back to the sum of states.dfm0 (it must lie in
%   (0, 1]), the component rate brings the sum of dfcs back to the sum of
%   states.dfcs0 (it must lie in (0, 1)). Every used factor is flattened
%   with termwiden. An output must be asked for; the input is not changed.
%
%   Inputs
%     Mix    factor-based mixture in statistics form
%     frate  factor flattening rate, or []
%     crate  component flattening rate, or []
%     Alt    alternative mixture of the same shape, or []
%
%   Output
%     Mix    the flattened mixture
%
%   Example
%     F = termcreate(1, [1; 1]);
%     Mix = blendbuild({F, F}, [1; 2], [10 30]);
%     Mix = blendwiden(Mix, 0.9, 0.8);     % Mix.dfcs = 0.8 * [10 30] + 0.2 * 0.1
%
%   Messages ("blendwiden: " and one of; identifier dyad:blendwiden)
%     "use: blendwiden(Mix[, frate[, crate[, Alt]]])"
%     "update in-place is not more available: write Mix = blendwiden(Mix, ...)"
%     "invalid mixture"
%     "invalid states of a mixture"
%     "invalid alternative mixture"
%     "invalid factor flattenning rate"
%     "invalid factor flattenning rate <rate>"
%     "invalid dfcs flattenning rate"
%     "invalid dfcs flattenning rate <rate>"
%     "invalid dfcs flattenning rate: the flattened dfcs would be negative"
%     "invalid factor flattenning rate: the flattened statistics would be negative"
%
%   See also termwiden, blendwidenset, blendfade.

%!test
%! F = termcreate(1, [1; 1]);
%! Mix = blendbuild({F, F}, [1; 2], [10 30]);
%! W = blendwiden(Mix, 0.9, 0.8);
%! assert(W.dfcs, 0.8 * [10 30] + 0.2 * 0.1, 1e-12);
%! assert(W.Facs{1}.dfm, 0.9 * F.dfm + 0.1 * 0.1, 1e-12);
