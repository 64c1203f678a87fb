% SHAPELAYOUT  Place the regressors of a projected mixture on one structure.
%
%   Pro = shapelayout(Pro, strc, sel)
%
%   For every component of the projected mixture Pro and each of its last
%   columns(sel) factors, records in the factor's states.pEth the positions
%   (1-based) in strc of the factor's regressors, so that all components
%   can be read on one regressor layout; strc is stored as states.strc of
%   the projection record. Returns a changed copy; Pro is not changed.
%
%   Inputs
%     Pro    projected mixture (blendproject)
%     strc   2 x n target structure (channel; delay); every regressor of a
%            selected factor must be among its columns
%     sel    any array: only its number of columns n_sel is used (0: only
%            strc is stored)
%
%   Example
%     F = termcreatepoint(1, [1 0; 1 1]); F.Eth = [0.9 0.1];
%     Pro = blendproject(blendbuild({F}, 1, 1));
%     L = shapelayout(Pro, [0 1; 1 1], 1);
%     L.Facs{1}.states.pEth     % [2 1]: (1,1) is column 2, (0,1) column 1
%
%   Messages ("shapelayout: " and one of; identifier dyad:shapelayout)
%     "3 inputs required"
%     "one output required"                 more than one output
%     "target structure does not contain a source element"
%     "sel selects more factors than a component has"
%     "delays of 1000 or more are not supported in shapemembernormal"
%                                           strc or a selected factor with
%                                           such a delay (as blendproject);
%                                           columns match on channel and
%                                           delay compared as a pair
%     "target structure must be a real matrix of two rows"
%     "projected mixture expected (fields Facs, coms and states)"
%                                           Pro, its Facs, coms or states
%                                           missing, or coms naming no factor
%     "projected factor expected (fields str, cove, Eth and states.pstr)"
%                                           a selected factor without a
%                                           regressor structure or states
%
%   See also blendproject.

%!test
%! F = termcreatepoint(1, [1 0; 1 1]); F.Eth = [0.9 0.1];
%! Pro = blendproject(blendbuild({F}, 1, 1));
%! before = Pro;
%! strc = [0 1 2; 1 1 3];
%! L = shapelayout(Pro, strc, 1);
%! assert(isequal(Pro, before));
%! % Each regressor's position is the column of strc that names the same
%! % (channel, delay).
%! P = Pro.Facs{1};
%! [~, want] = ismember(P.str', strc', 'rows');
%! assert(L.Facs{1}.states.pEth, want');
%! assert(L.states.strc, strc);
%! % sel of no column stores strc only
%! L0 = shapelayout(Pro, strc, zeros(1, 0));
%! assert(! isfield(L0.Facs{1}.states, 'pEth'));
%! assert(L0.states.strc, strc);
