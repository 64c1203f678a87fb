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
%   See also termscore, termlearn, blendbuild.
