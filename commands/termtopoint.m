% TERMTOPOINT  Point estimates of a factor in statistics form.
%
%   [Eth, Cth, cove, dfm] = termtopoint(F)
%
%   F must be of type 1 or 101. Eth is the row of least-squares
%   coefficients, Cth the LD factor of the inverse of the regressor block
%   of V, cove the noise variance estimate D_0 / dfm and dfm the degrees of
%   freedom (tritopoint with one output). A factor without regressors gives
%   empty Eth and Cth and cove = LD / dfm.
%
%   Example
%     F = termcreate(1, [1; 1]);
%     [Eth, Cth, cove, dfm] = termtopoint(F)   % 0, 1e6, 1e-4, 1
%
%   Messages ("termtopoint: " and one of; identifier dyad:termtopoint)
%     "one input argument required in termtopoint"
%     "too many output arguments in termtopoint"
%     "conversion of ARX factor only"
%     "invalid factor: the fields str, dfm and LD are expected"
%     "LD must be a square real matrix"
%
%   See also termaverage, tritopoint.

%!test
%! F = termcreate(1, [1; 1]);
%! [Eth, Cth, cove, dfm] = termtopoint(F);
%! assert({Eth, Cth, cove, dfm}, {0, 1e6, 1e-4, 1}, 1e-9);
