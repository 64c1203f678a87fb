% SHAPEDELTA  Ordered set difference of two rows of numbers.
%
%   d = shapedelta(a, b)
%
%   The elements of a that are not among the elements of b, in the order of
%   a and with the repetitions of a kept, as a 1 x k row (1 x 0 when none is
%   left). Every element of a and b is read, in column-major order. An
%   element is among those of b when it equals (==) one of them: a NaN of a
%   is always kept, and -0 and 0 are the same. The time grows as
%   (numel(a) + numel(b)) log numel(b), and Ctrl-C ends a long call with
%   "shapedelta: interrupted". Exactly one output must be asked for
%   (d = ...).
%
%   Inputs
%     a, b   real numeric arrays ([] is the empty set)
%
%   Output
%     d      1 x k row
%
%   Example
%     d = shapedelta([3 1 3 2], [3])     % [1 2]
%
%   Messages ("shapedelta: " and one of; identifier dyad:shapedelta)
%     "one output required!"        not exactly one output
%     "two inputs required!"        not exactly two inputs
%     "inputs must be real numeric arrays"
%     "interrupted"                 Ctrl-C
%
%   See also blendproject.

%!test
%! assert(shapedelta([3 1 3 2], [3]), [1 2]);
%! assert(size(shapedelta([1 1], [1; 2])), [1 0]);
%! % Against the logical-index form on repeated values, any shapes.
%! rand('state', 7);
%! a = floor(5 * rand(3, 4)); b = floor(5 * rand(1, 3));
%! want = a(:)'; want = want(! ismember(want, b));
%! assert(shapedelta(a, b), want);
%! assert(shapedelta(a, []), a(:)');
