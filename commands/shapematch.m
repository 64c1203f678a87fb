% SHAPEMATCH  Tell whether two records have the same shape.
%
%   same = shapematch(A, B)
%
%   Compares the shapes of A and B without looking at their values:
%     - cells: B must be a cell with as many elements, and every pair of
%       elements must match (recursively);
%     - structures: B must be a structure with as many fields, and the
%       arrays in field k of A and of B must have equal row and column
%       counts for every field position k (names and contents of the fields
%       are not compared);
%     - anything else: equal row and column counts (the class of B is not
%       looked at).
%   Only the first two inputs are used.
%
%   Inputs
%     A, B   any arrays
%
%   Output
%     same   1 when the shapes match, else 0
%
%   Example
%     shapematch(struct('a', [1 2]), struct('b', [3 4]))   % 1
%     shapematch({1, [1 2]}, {2, [3; 4]})                  % 0
%
%   Messages ("shapematch: " and one of; identifier dyad:shapematch)
%     "two input arguments required in shapematch"
%
%   See also blendbuild.

%!test
%! assert(shapematch(struct('a', [1 2]), struct('b', [3 4])), 1);
%! assert(shapematch({1, [1 2]}, {2, [3; 4]}), 0);
