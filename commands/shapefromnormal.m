% SHAPEFROMNORMAL  Matrix ARX component of a canonical form.
%
%   C = shapefromnormal(K)
%
%   Solves the triangular canonical form K for its channels: with
%   K.Eth = [A B] (A over the channels, of which only the upper triangle is
%   read), C.Eth = -inv(A) * B and the noise covariance of C is packed with
%   the unit factor -inv(A) below its diagonal and K's variances on it. For
%   a triangular form this inverts shapetonormal exactly.
%
%   Input
%     K       canonical form (see shapetonormal, shapemembernormal)
%
%   Output
%     C       matrix ARX component in point form (type 14, or 114 for a
%             predictor) over the regressors of K; Cth is the default
%             1e6 * eye(nreg) of membercreatepoint.
%
%   Example
%     C = membercreatepoint([1 2], [1; 1]);  C.Eth = [0.5; 0.2];
%     B = shapefromnormal(shapetonormal(C));   % B.Eth = C.Eth
%
%   Messages ("shapefromnormal: " and one of; identifier dyad:shapefromnormal)
%     "canonical form expected"
%
%   See also shapetonormal, membercreatepoint.

%!test
%! C = membercreatepoint([1 2], [1; 1]);  C.Eth = [0.5; 0.2];
%! B = shapefromnormal(shapetonormal(C));
%! assert(B.Eth, C.Eth, 1e-12);
