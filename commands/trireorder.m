% TRIREORDER  Move one variable of an LD factor to the front.
%
%   R = trireorder(LD, k)
%
%   R is the LD factor of the same matrix with variable k moved to position
%   1 and variables 1 ... k-1 moved one place on. k is truncated toward
%   zero; k <= 1 returns a copy. Exactly one output must be asked for: a
%   call with none or with two ends with the message "one or two output
%   arguments required in trireorder" (its wording is kept as it is).
%
%   Inputs
%     LD   n x n LD factor, n < 500
%     k    the variable to move, k <= n
%
%   Output
%     R    n x n LD factor
%
%   Example
%     LD = [1 0 0; 0.5 2 0; 0.1 0.3 3];
%     V = triexpand(LD);
%     triexpand(trireorder(LD, 3)) - V([3 1 2], [3 1 2])   % zeros
%
%   Messages ("trireorder: " and one of; identifier dyad:trireorder)
%     "two input arguments required in trireorder"
%     "one or two output arguments required in trireorder"
%     "LD must be a square real matrix"
%     "k must be a number"
%     "the variable to move is outside the LD factor"
%     "trireorder(36): MAXPSI exceeded, see mexlib"
%
%   See also trireshape, triexpand.

%!test
%! LD = [1 0 0; 0.5 2 0; 0.1 0.3 3];
%! V = triexpand(LD);
%! assert(triexpand(trireorder(LD, 3)), V([3 1 2], [3 1 2]), 1e-12 * max(abs(V(:))));
