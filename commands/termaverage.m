% TERMAVERAGE  Weighted combination of the statistics of two factors.
%
%   F = termaverage(F1, F2)
%   F = termaverage(F1, F2, w)
%   termaverage(F1, F2, w)        % in place: F1 itself is changed
%
%   F is a copy of F1 whose LD factor stands for w1*V1 + w2*V2 and whose
%   dfm is w1*dfm1 + w2*dfm2: the statistics of the weighted geometric mean
%   of the two factors' densities. Without w the statistics are added.
%
%   In place (no output): the result is computed on a copy and written
%   into the caller's record only when it is complete, so an error leaves
%   the record as it was. Every variable that shares any part of the
%   record's storage changes with it, also records built from it (after
%   B = F1; B.note = 'x', B still shares F1's fields); F1 = termaverage(F1, F2)
%   changes F1 alone. The first in-place call of a session warns once
%   (identifier dyad:inplace).
%
%   Inputs
%     F1, F2  factors in statistics form with LD of the same size
%     w       [w1 w2], or one number w meaning [w, 1 - w] (default [1 1])
%
%   Example
%     F = termcreate(1, [1; 1]);
%     G = termaverage(F, F, 0.5);   % the statistics of F again
%
%   Messages ("termaverage: " and one of; identifier dyad:termaverage)
%     "termaverage needs 2 arguments"
%     "too many output arguments in termaverage"
%     "invalid factor: a structure with the fields dfm and LD is expected"
%     "invalid factor: LD must be a non-empty square real matrix"
%     "factors of different sizes cannot be averaged"
%     "invalid weights"
%     "invalid weights: the averaged statistics would be negative"
%
%   See also termtopoint, termcreate.

%!test
%! F = termcreate(1, [1; 1]);
%! G = termaverage(F, F, 0.5);
%! assert(triexpand(G.LD), triexpand(F.LD), 1e-12 * max(abs(triexpand(F.LD)(:))));
%! assert(G.dfm, F.dfm, 1e-12);
