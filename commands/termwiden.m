% TERMWIDEN  Flatten the statistics of a factor.
%
%   Fac = termwiden(Fac, lambda)
%   Fac = termwiden(Fac, lambda, Fac0)
%   termwiden(Fac, lambda [, Fac0])        % in place
%
%   Makes the factor's statistics less certain with rate lambda. Without a
%   target every diagonal entry of LD becomes lambda*D + (1-lambda)*1e-10
%   and dfm becomes lambda*dfm + (1-lambda)*0.1 (L is kept). With a target
%   factor Fac0 of the same structure the extended information matrix
%   becomes exactly lambda*V + (1-lambda)*V0 and dfm the same combination.
%   lambda is used as given (no range test), but one that is not a finite
%   number, or one that would make dfm or a D of LD negative, is refused.
%
%   In place (no output): the result is computed on a copy and written
%   into the caller's record only when it is complete, so an error leaves
%   the record as it was. Every variable that shares any part of the
%   record's storage changes with it, also records built from it (after
%   B = F; B.note = 'x', B still shares F's fields); F = termwiden(F, ...)
%   changes F alone. The first in-place call of a session warns once
%   (identifier dyad:inplace).
%
%   Inputs
%     Fac     factor in statistics form (termcreate)
%     lambda  flattening rate; 1 keeps the statistics
%     Fac0    target factor whose LD is at least as large as Fac's
%
%   Output
%     Fac     the flattened factor
%
%   Example
%     F = termcreate(1, [1; 1]);
%     F0 = termcreate(1, [1; 1], 'b');
%     G = termwiden(F, 0.5, F0);
%
%   Messages ("termwiden: " and one of; identifier dyad:termwiden)
%     "invalid number of argumensts"
%     "invalid factor: a structure is expected"
%     "invalid LD of a factor"
%     "invalid factor flattening rate: a number is expected"
%     "invalid factor flattening rate: the flattened statistics would be negative"
%     "invalid target factor"
%     "the target factor's LD is smaller than the factor's"
%
%   See also termfade, blendwiden.

%!test
%! F = termcreate(1, [1; 1]);
%! F0 = termcreate(1, [1; 1], 'b');
%! G = termwiden(F, 0.5, F0);
%! V = 0.5 * triexpand(F.LD) + 0.5 * triexpand(F0.LD);
%! assert(triexpand(G.LD), V, 1e-12 * max(abs(V(:))));
%! assert(G.dfm, 0.5 * F.dfm + 0.5 * F0.dfm, 1e-12);
