% TRIUPPER  UD factor of weighted rows.
%
%   [U, D] = triupper(E, W)
%
%   U'*D*U = E'*W*E for weighted rows E (m x ncol) whose weights are on the
%   diagonal of the m x m array W (the rest of W is not read), up to the
%   variables after the first m when m < ncol and the leading part of E is
%   singular. Pivots run from the first variable upward.
%
%   Outputs
%     U   m x ncol, unit diagonal, U(i, j) for j > i
%     D   m x m diagonal
%
%   Example
%     E = [1 2; 3 4];
%     [U, D] = triupper(E, eye(2));
%     U' * D * U - E' * E      % zeros
%
%   Messages ("triupper: " and one of; identifier dyad:triupper)
%     "2 input arguments required"
%     "too many output arguments in triupper"
%     "E and W must be real matrices"
%     " uncorrect dimensions"
%
%   See also triupperlearn, trifromupper.

%!test
%! E = [1 2; 3 4];
%! [U, D] = triupper(E, eye(2));
%! assert(U' * D * U, E' * E, 1e-12);
