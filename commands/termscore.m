% TERMSCORE  Log-normaliser of a factor, or its gain over a prior.
%
%   vll = termscore(Fac)
%   vll = termscore(Fac, Fac0)
%
%   With one input, the log-normaliser of the factor's statistics,
%     N = gammaln(nu/2) - nu/2*ln(D_0) - 1/2*sum(ln(D_i + 1e-16)),
%   with nu = dfm + 2 and D the diagonal of LD (the sum over the
%   regressors). With two inputs, N(Fac) - N(Fac0) - 0.572365: the log of
%   the marginal likelihood of the data that turned the prior Fac0 into Fac
%   (up to the constant, subtracted once).
%
%   Inputs
%     Fac, Fac0   factors in statistics form (fields ychn, str, dfm, type, LD)
%
%   Example
%     global DATA TIME
%     DATA = randn(1, 50); F0 = termcreate(1, [1; 1]); F = F0;
%     for TIME = 2:50, F = termlearn(F); end
%     vll = termscore(F, F0)
%
%   Messages ("termscore: " and one of; identifier dyad:termscore)
%     "use: vll = termscore(Fac,Fac0)"
%     "invalid factor: a structure with fields ychn, str, dfm, type, LD is expected"
%     "invalid structure: two rows are expected"
%     "invalid factor: LD must be square with one row more than str has columns"
%
%   See also termlearn, termforecast.

%!test
%! F = termcreate(1, [1; 1]); F.dfm = 3; F.LD = [2 0; 0.5 4];
%! ref = gammaln(5 / 2) - 5 / 2 * log(2) - 0.5 * log(4 + 1e-16);
%! assert(termscore(F), ref, 1e-12 * abs(ref));
%! assert(termscore(F, F), -0.572365, 1e-6);
