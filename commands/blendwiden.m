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
%     Mix = blendwiden(Mix, 0.9, 0.8);
%
%   See also termwiden, blendwidenset, blendfade.
