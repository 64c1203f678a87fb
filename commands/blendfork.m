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
%   See also blendlearn.
