% TERMLEARN  Update a factor by the data record at TIME.
%
%   Fac = termlearn(Fac)
%   Fac = termlearn(Fac, w)
%   [Fac, err] = termlearn(Fac, w)
%
%   Adds the data vector d = [y, psi] of the factor at the current sample
%   (global TIME, data from the global DATA; see feedsample) with weight w
%   to the factor's statistics: LD becomes the LD factor of V + w*d'*d and
%   dfm grows by w. The input record is not changed; an output is required.
%
%   Inputs
%     Fac   factor in statistics form (fields ychn, str, dfm, type, LD)
%     w     weight of the record, a finite number (default 1)
%
%   Outputs
%     Fac   the updated copy
%     err   filtration error sqrt(w / (1 + w*zeta)) * e, where e is the
%           prediction error of the statistics before the update and
%           zeta = psi * inv(V_psipsi) * psi'
%
%   Example
%     global DATA TIME
%     DATA = randn(1, 100); F = termcreate(1, [1; 1]);
%     for TIME = 2:100, F = termlearn(F); end
%
%   See also termlearnplus, termcreate, termscore, feedsample.
