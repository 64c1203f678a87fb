% TRIUPPERLEARN  Add a weighted vector to a UD factor.
%
%   UD2 = triupperlearn(UD, x, w)
%
%   UD is an n x n UD factor (D on the diagonal, U above it, V = U'*D*U); x
%   holds n values and w is the weight. UD2 stands for V + w*x'*x. The call
%   needs an output: in-place changes are not available.
%
%   Example
%     triupperlearn(1, 2, 1)      % 5
%
%   Messages ("triupperlearn: " and one of; identifier dyad:triupperlearn)
%     "three input arguments required in triupperlearn"
%     "too many output arguments in triupperlearn"
%     "in-place changes are not available: write UD = triupperlearn(UD, x, w)"
%     "Invalid inputs into triupperlearn"
%
%   See also triupper, trifromupper.

%!test
%! assert(triupperlearn(1, 2, 1), 5);
%! UD = [2 0.5; 0 3]; x = [1 -1];
%! assert(triexpand(trifromupper(triupperlearn(UD, x, 2))), ...
%!        triexpand(trifromupper(UD)) + 2 * x' * x, 1e-12);
