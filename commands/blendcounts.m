% BLENDCOUNTS  Degrees-of-freedom totals of a mixture.
%
%   [s, s0] = blendcounts(Mix)
%
%   s is the sum of dfm of the used factors (states.facs), s0 the sum of
%   their construction-time values states.dfm0: the totals that flattening
%   uses to scale the information learnt from data back to the prior's.
%
%   Example
%     [s, s0] = blendcounts(blendbuild({termcreate(1, [1; 1])}, 1, 1))   % 1, 1
%
%   Messages ("blendcounts: " and one of; identifier dyad:blendcounts)
%     "use: [s, s0] = blendcounts(Mix)"
%     "invalid mixture"
%     "invalid states of a mixture"
%
%   See also blendwiden, blendwidenset.

%!test
%! [s, s0] = blendcounts(blendbuild({termcreate(1, [1; 1])}, 1, 1));
%! assert([s, s0], [1 1]);
