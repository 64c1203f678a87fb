% TRIFROMPOINT  LD statistics from least-squares point estimates.
%
%   LD = trifrompoint(Eth, Cth, cove, dfm)
%   [L, D] = trifrompoint(Eth, Cth, cove, dfm)
%
%   The inverse of tritopoint: builds the LD factor whose output block is
%   cove with its diagonal multiplied by dfm, whose regressor block is the
%   LD factor of inv(Cth's matrix) and whose cross block reproduces Eth.
%   An empty Eth gives cove with its diagonal multiplied by dfm. A D_i of
%   Cth below 2.22045e-16 contributes nothing.
%
%   Inputs
%     Eth   ny x nreg coefficients
%     Cth   nreg x nreg LD factor of the coefficient covariance
%     cove  ny x ny, L below the diagonal, noise variances on it
%     dfm   degrees of freedom
%
%   Outputs
%     LD    (ny + nreg) square LD factor; with two outputs its split form
%
%   Example
%     LD = [2 0; 0.5 4];
%     [E, C, c] = tritopoint(LD, 3, 1);
%     trifrompoint(E, C, c, 3)      % LD again
%
%   Messages ("trifrompoint: " and one of; identifier dyad:trifrompoint)
%     "four input arguments required in trifrompoint"
%     "one or two output arguments required in trifrompoint"
%     "Eth must be a real matrix"
%     "Cth must be a real matrix"
%     "cove must be a real matrix"
%     "dfm must be a real number"
%     "Cth must be square with one row per column of Eth"
%     "cove must be square with one row per row of Eth"
%
%   See also tritopoint.

%!test
%! LD = [2 0; 0.5 4];
%! [E, C, c] = tritopoint(LD, 3, 1);
%! assert(trifrompoint(E, C, c, 3), LD, 1e-12);
