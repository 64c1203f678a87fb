% MEMBERCREATEPOINT  Create a matrix ARX component in point form.
%
%   C = membercreatepoint(ychns, str)
%
%   Creates the point form (type 14) of a matrix ARX component: one
%   multi-output normal regression of all channels in ychns on the common
%   regressors described by str, y = Eth * psi + e, with a full noise
%   covariance, and default statistics.
%
%   Inputs
%     ychns   1 x ny row of the modelled channels (rows of the global DATA)
%     str     2 x nreg regressor structure: row 1 channel, row 2 delay;
%             channel 0 is a constant whose row-2 entry is its value.
%             No modelled channel may appear at delay 0.
%
%   Output
%     C       structure with fields ychns, str, dfm, type, cove, Eth, Cth (in
%             this order): cove = 1e-4 * eye(ny) (noise covariance, packed
%             as L'*diag(d)*L with L below the diagonal and d on it),
%             Eth = zeros(ny, nreg), Cth = 1e6 * eye(nreg) (parameter
%             covariance, packed the same way), dfm = 1, type = 14.
%
%   Example
%     C = membercreatepoint([1 2], [3 1; 1 2]);   % channels 1, 2 on channel
%                                                 % 3 at delay 1 and 1 at 2
%     C.Cth                                       % 1e6 * eye(2)
%
%   Messages ("membercreatepoint: " and one of; identifier dyad:membercreatepoint)
%     "two input arguments required in call to membercreatepoint"
%     "one output argument required in call to membercreatepoint"
%     "modelled channels must be a real matrix"
%     "invalid structure: a real matrix of two rows is expected"
%     "invalid structure: a matrix ARX component has at most 500 channels
%      and regressors together (MAXPSI, see mexlib)"
%
%   See also shapetonormal, shapefromnormal, termcreatepoint.

%!test
%! C = membercreatepoint([1 2], [3 1; 1 2]);
%! assert(C.type, 14);
%! assert(C.Cth, 1e6 * eye(2));
%! assert(C.cove, 1e-4 * eye(2));
%! assert(C.Eth, zeros(2));
