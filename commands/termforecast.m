% TERMFORECAST  Log predictive densities of a mixture's factors at TIME.
%
%   lls = termforecast(Mix)
%
%   For every factor f named in Mix.states.facs, lls(f) is the log of the
%   predictive density of the factor's output at the current sample (global
%   TIME, data from the global DATA) under its statistics, plus ln(sqrt(pi)):
%   the Student t density with dfm degrees of freedom, location theta'*psi
%   and squared scale D_0*(1 + zeta)/dfm, computed as the difference of the
%   log-normalisers after and before a trial update by the record. Entries
%   of factors that no component uses are 0. The mixture is not changed.
%
%   Input
%     Mix   factor-based estimator mixture (type 21) with fields Facs, coms,
%           dfcs, type, states
%
%   Output
%     lls   1 x numel(Mix.Facs) row
%
%   Example
%     global DATA TIME
%     DATA = [0.5 1 2]; TIME = 3;
%     Mix = blendbuild({termcreate(1, [1; 1])}, 1, 1);
%     lls = termforecast(Mix)   % log density of DATA(1,3) given DATA(1,2)
%
%   Messages ("termforecast: " and one of; identifier dyad:termforecast)
%     "use: lls = termforecast(Mix)"
%     "a factor-based estimator mixture (type 21 or 121) with fields Facs, coms, dfcs, type, states is expected"
%     and the data messages of feedsample
%
%   See also termscore, termlearn, blendbuild.

%!test
%! global DATA TIME
%! DATA = [0.5 1 2]; TIME = 3;
%! F = termcreate(1, [1; 1]);
%! lls = termforecast(blendbuild({F}, 1, 1));
%! % the Student t density with dfm degrees of freedom, plus log(sqrt(pi))
%! V = triexpand(F.LD); psi = DATA(1, 2); y = DATA(1, 3); nu = F.dfm;
%! th = V(2, 1) / V(2, 2); D0 = V(1, 1) - V(2, 1)^2 / V(2, 2); s = D0 * (1 + psi^2 / V(2, 2));
%! ref = gammaln((nu + 1) / 2) - gammaln(nu / 2) - 0.5 * log(pi * s) ...
%!       - (nu + 1) / 2 * log(1 + (y - th * psi)^2 / s) + log(sqrt(pi));
%! assert(lls, ref, 1e-10 * abs(ref));
%! clear -global DATA TIME
