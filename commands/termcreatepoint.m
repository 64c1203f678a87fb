% TERMCREATEPOINT  Create a factor in point form with default values.
%
%   Fac = termcreatepoint(ychn, str)
%   Fac = termcreatepoint(ychn, str, default)
%
%   Creates the point form (type 2) of a factor of channel ychn with the
%   regressor structure str (see termcreate for ychn, str and the default
%   letters). No check is made on ychn or str.
%
%   Output
%     Fac   structure with fields ychn, str, dfm, type, cove, Eth, Cth:
%           cove the noise variance (the default's noise variance), Eth the
%           1 x n row of regression coefficients (zeros), Cth the n x n
%           packed coefficient covariance (coefficient variance * eye(n)),
%           dfm the prior degrees of freedom, type 2.
%
%   Example
%     P = termcreatepoint(1, [1 2; 1 0]);
%     P.Cth                           % 1e6 * eye(2)
%
%   Messages ("termcreatepoint: " and one of; identifier dyad:termcreatepoint)
%     "use: termcreate(ychn, str, default)"
%     "invalid output channel: a number is expected"
%     "invalid structure: a real matrix is expected"
%     "invalid default type: a letter is expected"
%     and the other messages of termcreate
%
%   See also termcreate.

%!test
%! P = termcreatepoint(1, [1 2; 1 0]);
%! assert(P.Cth, 1e6 * eye(2));
%! assert(P.type, 2);
%! assert(fieldnames(P)', {'ychn', 'str', 'dfm', 'type', 'cove', 'Eth', 'Cth'});
