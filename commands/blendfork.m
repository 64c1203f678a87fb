% BLENDFORK  Estimate a mixture and train candidate factors of another.
%
%   [Mix, Sub] = blendfork(Mix, frg, Sub, comps, facsel)
%
%   Runs over all records of the global DATA (maxtd+1 of Mix to the last
%   column). On every record Mix is updated and forgotten at rate frg (also
%   when frg = 1, which then only adds the flat 1e-10 to the factors' D);
%   then, for j = 1..L, every factor of Sub listed in row j of facsel is
%   updated with the weight comwgs(comps(1, j)) just computed for Mix, and
%   Sub is forgotten at rate frg when frg < 1. Mix gets the run totals in
%   its states (as blendlearn); Sub's states are not touched.
%
%   Inputs
%     Mix     factor-based estimator mixture (type 21)
%     frg     forgetting factor
%     Sub     factor-based estimator mixture holding the candidates
%     comps   2 x L: row 1 lists components of Mix (row 2 is not read)
%     facsel  L x K: row j lists factors of Sub
%
%   Both outputs are changed copies; the inputs are not changed.
%
%   Example
%     global DATA TIME
%     randn('state', 3); DATA = randn(2, 300); TIME = 1;
%     Mix = blendbuild({termcreate(1, [1; 1])}, 1, 1);     % one component
%     Sub = blendbuild({termcreate(1, [2; 1]), termcreate(1, [1 2; 1 1])}, [1; 2], [1 1]);
%     [Mix, Sub] = blendfork(Mix, 1, Sub, [1; 0], [1 2]);  % both candidates
%     Sub.Facs{2}.dfm                   % 300: the prior's 1 and 299 records
%
%   Messages ("blendfork: " and one of; identifier dyad:blendfork)
%     "blendfork: invalid use"
%     "frg must be a number"
%     "comps must be a real matrix"
%     "facsel must be a real matrix"
%     "facsel must have a row for every column of comps"
%     "invalid component index in comps"
%     "invalid factor index in facsel"
%     "interrupted" (Ctrl-C during the run)
%     and the messages of blendlearn
%
%   See also blendlearn.

%!test
%! global DATA TIME
%! randn('state', 3); DATA = randn(2, 300); TIME = 1;
%! Mix = blendbuild({termcreate(1, [1; 1])}, 1, 1);
%! Sub = blendbuild({termcreate(1, [2; 1]), termcreate(1, [1 2; 1 1])}, [1; 2], [1 1]);
%! [Mix2, Sub2] = blendfork(Mix, 1, Sub, [1; 0], [1 2]);
%! assert(Sub2.Facs{2}.dfm, 300, 1e-9);
%! % one component has weight 1: the candidate learns every record, as
%! % least squares of channel 1 on channel 1 and 2 at delay 1
%! y = DATA(1, 2:300)'; X = [DATA(1, 1:299)', DATA(2, 1:299)'];
%! Eth = termtopoint(Sub2.Facs{2});
%! assert(Eth, (X \ y)', 1e-5);
%! assert(Sub2.states, Sub.states);
%! clear -global DATA TIME
