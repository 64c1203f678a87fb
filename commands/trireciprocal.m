% TRIRECIPROCAL  LD factor of the inverse of the matrix an LD factor stands for.
%
%   R = trireciprocal(LD)
%   [L, D] = trireciprocal(LD)
%
%   LD is an n x n LD factor: D on the diagonal, the unit lower-triangular L
%   below it, standing for V = L'*D*L. R is the LD factor of inv(V). A D_i
%   below 2.22045e-16 (negative ones included) contributes nothing to the
%   inverse; a D_i so large that its reciprocal is lost against 1 (about
%   1e17 and more) contributes nothing either.
%
%   Inputs
%     LD   n x n LD factor, n >= 1
%
%   Outputs
%     R    n x n LD factor of inv(V)
%     L, D with two outputs: the split form of R, L with its unit diagonal
%          and D the diagonal matrix
%
%   Example
%     LD = [2 0; 0.5 4];
%     triexpand(trireciprocal(LD)) - inv(triexpand(LD))   % zeros
%
%   Messages ("trireciprocal: " and one of; identifier dyad:trireciprocal)
%     "one input argument required in trireciprocal"
%     "one or two output arguments required in trireciprocal"
%     "LD must be a square real matrix"
%     "inversion of empty matrix"
%
%   See also triexpand, tritopoint, trireshape.

%!test
%! LD = [2 0; 0.5 4];
%! assert(triexpand(trireciprocal(LD)), inv(triexpand(LD)), 1e-12);
