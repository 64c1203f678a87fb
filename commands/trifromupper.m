% TRIFROMUPPER  LD factor of the matrix a UD factor stands for.
%
%   LD = trifromupper(UD)
%   [L, D] = trifromupper(UD)
%
%   UD stands for V = U'*D*U (U above the diagonal); LD is the LD factor of
%   the same V (L below the diagonal). With two outputs the split form.
%
%   Example
%     UD = [2 0.5; 0 3];
%     triexpand(trifromupper(UD))   % [2 1; 1 3.5]
%
%   Messages ("trifromupper: " and one of; identifier dyad:trifromupper)
%     "one input argument required in trifromupper"
%     "too many output arguments in trifromupper"
%     "LD must be a square real matrix"
%
%   See also triupper, triexpand.

%!test
%! UD = [2 0.5; 0 3];
%! assert(triexpand(trifromupper(UD)), [2 1; 1 3.5], 1e-12);
