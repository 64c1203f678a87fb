% TRITOPOINT  Least-squares point estimates from LD statistics.
%
%   [Eth, Cth, cove] = tritopoint(LD, dfm, ny)
%
%   LD is the n x n LD factor of an extended information matrix whose first
%   ny positions are outputs and whose last n - ny positions are regressors.
%
%   Inputs
%     LD    n x n LD factor
%     dfm   degrees of freedom
%     ny    number of outputs, 0 <= ny < n (truncated toward zero)
%
%   Outputs (all three must be asked for)
%     Eth   ny x (n - ny) least-squares coefficients, one row per output
%     Cth   LD factor of the inverse of the regressor block of V (not
%           multiplied by the noise variance)
%     cove  the output block of LD with its diagonal divided by dfm
%
%   Example
%     F = termcreate(1, [1; 1]);
%     [Eth, Cth, cove] = tritopoint(F.LD, F.dfm, 1)   % 0, 1e6, 1e-4
%
%   Messages ("tritopoint: " and one of; identifier dyad:tritopoint)
%     "three input arguments required in tritopoint"
%     "three output arguments required in tritopoint"
%     "LD must be a square real matrix"
%     "dfm must be a real number"
%     "ny must be a number of outputs"
%     "the number of outputs must lie between 0 and the size of LD"
%     "inversion of empty matrix"
%
%   See also trifrompoint, termtopoint.

%!test
%! F = termcreate(1, [1; 1]);
%! [Eth, Cth, cove] = tritopoint(F.LD, F.dfm, 1);
%! assert([Eth, Cth, cove], [0, 1e6, 1e-4], 1e-9);
