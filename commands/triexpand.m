% TRIEXPAND  The full matrix of an LD factor.
%
%   V = triexpand(LD)
%
%   V = L'*D*L, with D the diagonal of LD and L its unit lower triangle
%   (entries above the diagonal are not read).
%
%   Example
%     triexpand([2 0; 3 5])      % [47 15; 15 5]
%
%   Messages ("triexpand: " and one of; identifier dyad:triexpand)
%     "one input argument required in triexpand"
%     "too many output arguments in triexpand"
%     "LD must be a real matrix"
%     "matice neni ctvercova"
%
%   See also trireciprocal, trireshape.

%!test
%! assert(triexpand([2 0; 3 5]), [47 15; 15 5]);
