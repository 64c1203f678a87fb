% PLANHALT  Add one data record to a factor and give its stopping statistic.
%
%   [Fac, h] = planhalt(Fac)
%   [Fac, h] = planhalt(Fac, x)
%
%   Adds the data vector of the current sample (global TIME, data from the
%   global DATA, as feedsample assembles it), or the given x (output
%   first, then the regressors in the order of str), with weight 1 and no
%   forgetting to the factor's LD statistics, and raises dfm by 1. With
%     D    = LD(1,1) before the update (the least-squares remainder),
%     e2   = the squared prediction error of the record against the
%            statistics before the update,
%     zeta = psi'*inv(V_psipsi)*psi, the growth of the regressor's
%            information,
%     nu   = dfm after the update, q = e2^2 / (D*(1 + zeta)),
%   the statistic is
%     h = (nu+1)*log(1+q) - (nu+2)*q/((1+q)*(1+zeta))
%         + 2*gammaln(nu/2) - 2*gammaln((nu+1)/2) + dg((nu+1)/2)
%         + log(1+zeta) - zeta/(1+zeta)
%   where dg is the digamma function by its asymptotic series alone,
%   log a - 1/(2a) - 1/(12a^2) + 1/(120a^4) - 1/(252a^6) (a at least 1e-4;
%   rough below about 2). A record of zeros has e2 = 0 and zeta = 0. The
%   globals TIME and DATA must exist in both call forms. The input factor
%   is not changed; both outputs are returned.
%
%   Inputs
%     Fac  factor in statistics form (ychn, str, dfm, LD; ychn and str are
%          read only without x)
%     x    data vector of size(Fac.LD, 1) values
%
%   Example
%     global DATA TIME
%     DATA = []; TIME = 1;
%     F = struct('ychn', 1, 'str', zeros(2, 0), 'dfm', 0, 'type', 1, 'LD', 1);
%     [F, h] = planhalt(F, 2)    % F.LD = 5, F.dfm = 1, h = 3.40866
%
%   Messages
%     incorect number of arguments               (no input or more than two)
%     planhalt gives two outputs, the factor and the statistic
%     global matrix TIME is not defined
%     the global matrix TIME is empty
%     the global matrix DATA is not defined
%     data pointer outside limits                (the record lies outside DATA)
%     the update by ldupdt gives indefinite result
%     Fac must be a structure; Fac has no field LD (dfm, ychn, str)
%     Fac.LD must be a real matrix; Fac.dfm must be a real matrix
%     Fac.LD must be a square LD factor of 1 to MAXPSI rows
%     Fac.dfm must be a number; Fac.ychn must be a number
%     Fac.LD(1, 1), the remainder of the statistics, must be positive
%     Fac.str must have 2 rows and one column less than Fac.LD has rows
%     x must be a real vector of N values, one per row of Fac.LD
%
%   See also termlearn, termscore, feedsample.
