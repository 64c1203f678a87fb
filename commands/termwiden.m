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
%   lambda is used as given (no range test).
%
%   Called without an output, termwiden changes the record passed as Fac
%   in place (and every variable sharing its storage).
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
%   See also termfade, blendwiden.
