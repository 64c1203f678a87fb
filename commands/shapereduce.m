% SHAPEREDUCE  Marginal and conditional models from a canonical form.
%
%   R = shapereduce(K, sel)
%
%   Reorders the channels of the canonical form K so that those of sel come
%   last, in the order they have in sel, and re-triangularises the
%   equations. The last numel(sel) equations of R then involve only the
%   selected channels and the regressors: they are the marginal model of
%   the selected channels. The equations before them give each other
%   channel conditioned on the channels after it and the regressors. K is
%   not changed.
%
%   Inputs
%     K       canonical form (see shapetonormal)
%     sel     row of channels, each one of K.ychns ([] re-triangularises
%             only)
%
%   Output
%     R       canonical form with fields ychns, str, dfm, type, cove, Eth
%
%   Example
%     C = membercreatepoint([1 2], [1; 1]);  C.Eth = [0.5; 0.2];
%     C.cove = [2 0; 0.5 3];
%     R = shapereduce(shapetonormal(C), 1);  % R.ychns = [2 1]; the last
%                                            % equation models channel 1
%
%   Messages ("shapereduce: " and one of; identifier dyad:shapereduce)
%     "two input arguments needed in shapereduce"
%     "one output argument required in shapereduce"
%     "canonical form expected"
%     "selected channels must be a real matrix"
%     "selected channel is not modelled by the canonical form"
%
%   See also shapetonormal, shapefromnormal.

%!test
%! C = membercreatepoint([1 2], [1; 1]);  C.Eth = [0.5; 0.2];
%! C.cove = [2 0; 0.5 3];
%! R = shapereduce(shapetonormal(C), 1);
%! assert(R.ychns, [2 1]);
%! % the last equation is the marginal model of channel 1: y1 = 0.5 * x + e
%! assert(R.Eth(end, end), 0.5, 1e-12);
