% SHAPEMEMBERNORMAL  Canonical form of a row of point-form factors.
%
%   K = shapemembernormal(X)
%   [K, inorder] = shapemembernormal(X)
%
%   Collects the coefficients and noise variances of the point-form factors
%   in the cell row X (type 2 or 102, one per modelled channel) into one set
%   of simultaneous equations over a common list of variables: the
%   factors' channels at delay 0, then every other regressor once, in the
%   order of first appearance (within a factor, unmodelled channels at
%   delay 0 first), then the constant (0, 1) when any factor has one. The
%   parameter covariances are not carried.
%
%   Inputs
%     X        cell row of point-form factors; further inputs are ignored.
%              Constants must be (0, 1) and delays below 1000.
%
%   Outputs
%     K        structure with fields ychns, str, dfm, type, cove, Eth (type
%              19, or 119 when the factors are predictors)
%     inorder  1 when no factor uses, at delay 0, its own channel or that of
%              a factor before it (the form is then triangular), else 0
%
%   Example
%     F1 = termcreatepoint(1, [2 1 0; 0 1 1]);  F1.Eth = [0.5 0.2 0.3];
%     F2 = termcreatepoint(2, [1 0; 1 1]);      F2.Eth = [0.7 0.1];
%     [K, inorder] = shapemembernormal({F1, F2});  % inorder = 1
%
%   Messages ("shapemembernormal: " and one of; identifier dyad:shapemembernormal)
%     "one input required"
%     "1st argument is not a cell vector"
%     "1st argument does not contain structures"
%     "invalid factor structure in shapemembernormal"
%     "point-form factors (type 2 or 102) expected in shapemembernormal"
%
%   See also shapefromnormal, shapetonormal.

%!test
%! F1 = termcreatepoint(1, [2 1 0; 0 1 1]);  F1.Eth = [0.5 0.2 0.3];
%! F2 = termcreatepoint(2, [1 0; 1 1]);      F2.Eth = [0.7 0.1];
%! [K, inorder] = shapemembernormal({F1, F2});
%! assert(inorder, 1);
%! assert(K.type, 19);
