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
%   See also triupper, trifromupper.
