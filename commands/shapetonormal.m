% SHAPETONORMAL  Canonical form of a matrix ARX component.
%
%   K = shapetonormal(C)
%
%   Writes the point-form matrix ARX component C (type 14 or 114) as
%   simultaneous equations with independent noises over one list of
%   variables, the channels at the current time followed by the regressors:
%   equation i reads K.Eth(i,:) * v + e_i = 0, e_i of variance K.cove(i,i).
%   The noise of C is decorrelated by its packed factor, so the form is
%   triangular: equation i involves only the channels after it.
%
%   Input
%     C       matrix ARX component in point form (see membercreatepoint)
%
%   Output
%     K       structure with fields ychns, str, dfm, type, cove, Eth: str is
%             [(ychns(k), 0) for every channel, C.str], Eth(i,i) = -1, cove
%             the diagonal noise variances, type 19 (119 for a predictor).
%             Nothing is returned when no output is asked for.
%
%   Example
%     C = membercreatepoint([1 2], [1; 1]);
%     C.Eth = [0.5; 0.2]; C.cove = [2 0; 0.5 3];
%     K = shapetonormal(C);      % K.Eth = [-1 0.5 0.4; 0 -1 0.2]
%
%   Messages ("shapetonormal: " and one of; identifier dyad:shapetonormal)
%     "matrix ARX component in point form expected"
%
%   See also shapefromnormal, shapereduce, shapemembernormal.

%!test
%! C = membercreatepoint([1 2], [1; 1]);
%! C.Eth = [0.5; 0.2]; C.cove = [2 0; 0.5 3];
%! K = shapetonormal(C);
%! assert(K.Eth, [-1 0.5 0.4; 0 -1 0.2], 1e-12);
