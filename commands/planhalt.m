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
%   Messages ("planhalt: " and one of; identifier dyad:planhalt)
%     incorect number of arguments               (no input or more than two)
%     planhalt gives two outputs, the factor and the statistic
%     global matrix TIME is not defined
%     the global matrix TIME is empty
%     the global matrix TIME is not a real matrix
%     the global matrix DATA is not defined
%     the global matrix DATA is not a real matrix
%     data pointer outside limits                (the record lies outside DATA)
%     data vector contains NaN or Inf: DATA must be cleaned first
%     the update by ldupdt gives indefinite result
%     Fac must be a structure; Fac has no field LD (dfm, ychn, str)
%     Fac.LD (dfm, ychn, str) must be a real matrix
%     Fac.LD must be a square LD factor of 1 to MAXPSI rows
%     Fac.dfm must be a number; Fac.ychn must be a number
%     Fac.LD(1, 1), the remainder of the statistics, must be positive
%     Fac.str must have 2 rows and one column less than Fac.LD has rows
%     x must be a real vector of N values, one per row of Fac.LD
%     x contains NaN or Inf
%     the update would leave statistics that are not finite or negative (a weight far below 0, or data too large); the factor is left as it was
%                                                (Fac.dfm NaN or negative, or
%                                                data so large that LD or the
%                                                statistic overflows)
%
%   See also termlearn, termscore, feedsample.

%!test
%! global DATA TIME
%! DATA = []; TIME = 1;
%! dg = @(a) log(a) - 1 ./ (2 * a) - 1 ./ (12 * a.^2) + 1 ./ (120 * a.^4) - 1 ./ (252 * a.^6);
%! F = struct('ychn', 1, 'str', zeros(2, 0), 'dfm', 0, 'type', 1, 'LD', 1);
%! [G, h] = planhalt(F, 2);
%! % D = 1, e2 = 4, zeta = 0, nu = 1, q = 16
%! assert([G.LD, G.dfm], [5 1]);
%! assert(h, 2 * log(17) - 3 * 16 / 17 + 2 * gammaln(1 / 2) - 2 * gammaln(1) + dg(1), 1e-12);
%! % One regressor: the least-squares quantities from the dense information
%! % matrix V = L'*D*L of the LD factor.
%! F = struct('ychn', 1, 'str', [1; 1], 'dfm', 3, 'type', 1, 'LD', [1 0; 0.5 2]);
%! x = [2; -1];
%! L = tril(F.LD, -1) + eye(2); V = L' * diag(diag(F.LD)) * L;
%! th = V(2, 2) \ V(2, 1); D = V(1, 1) - V(1, 2) * th;
%! e2 = (x(1) - x(2) * th)^2; zeta = x(2)^2 / V(2, 2); nu = F.dfm + 1;
%! q = e2^2 / (D * (1 + zeta));
%! want = (nu + 1) * log(1 + q) - (nu + 2) * q / ((1 + q) * (1 + zeta)) ...
%!        + 2 * gammaln(nu / 2) - 2 * gammaln((nu + 1) / 2) + dg((nu + 1) / 2) ...
%!        + log(1 + zeta) - zeta / (1 + zeta);
%! [G, h] = planhalt(F, x);
%! assert(h, want, 1e-12 * (abs(want) + 10));
%! L = tril(G.LD, -1) + eye(2);
%! assert(L' * diag(diag(G.LD)) * L, V + x * x', 1e-14 * 10);
%! assert(G.dfm, 4);
%! assert(F.LD, [1 0; 0.5 2]);
%! clear -global DATA TIME
