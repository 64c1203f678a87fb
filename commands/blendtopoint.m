% BLENDTOPOINT  Point form of a mixture: coefficients, covariances, noise.
%
%   P = blendtopoint(Mix)
%
%   Converts a mixture into its point form (type 22): every factor's
%   statistics become its point estimates, as termtopoint gives them. A
%   factor-based estimator (type 21, as blendlearn and blendrefine return
%   it) and the component-based forms (types 23 and 24) are converted; a
%   mixture of type 22 is copied. Predictor forms (types 121 to 124) give
%   the predictor's point form, type 122. The input is not changed.
%
%   Input
%     Mix   mixture of type 21 to 24 or 121 to 124 (blendbuild)
%
%   Output
%     P     factor-based mixture of type 22 with fields Facs, coms, dfcs,
%           type, states; every factor of P.Facs has the fields ychn, str,
%           dfm, type (2), cove (noise variance D_0 / dfm), Eth (the row of
%           least-squares coefficients) and Cth (packed L below the
%           diagonal and d on it: the coefficients' covariance divided by
%           the noise variance is L'*diag(d)*L). states is rebuilt for the
%           point form (see blendbuild).
%
%   Example
%     global DATA TIME
%     randn('state', 1); u = randn(1, 300); y = [0, 0.5 * u(1:end-1)] + 0.1 * randn(1, 300);
%     DATA = [u; y]; TIME = 1;
%     Mix = blendlearn(blendbuild({termcreate(2, [1; 1])}, 1, 1), 1, []);
%     P = blendtopoint(Mix);
%     P.Facs{1}.Eth                  % close to 0.5
%
%   Messages ("blendtopoint: " and one of; identifier dyad:blendtopoint)
%     use: Mix = blendtopoint(Mix)
%     Mix must be a mixture of type 21 to 24 or 121 to 124
%     Mix.Facs must be a cell row of factors
%     Mix.Coms must be a cell row of components
%     Mix.coms must name factors of Mix.Facs
%     Mix.states must be a structure (see blendbuild)
%     factor <k>: the statistics are not positive definite (LD(<i>,<j>) = <v>)
%                   (component <k>: ... for a component-based mixture) an
%                   LD with a diagonal entry that is not positive or an
%                   entry that is not finite
%     and the messages of the conversion: " 1 invalid components",
%     "invalid dfcs", "copyfield: target is not double", "not a mixture",
%     "mixed conversions not supported"
%
%   See also blendsummary, termtopoint, blendbuild.

%!test
%! global DATA TIME
%! randn('state', 1); u = randn(1, 300); y = [0, 0.5 * u(1:end-1)] + 0.1 * randn(1, 300);
%! DATA = [u; y]; TIME = 1;
%! Mix = blendlearn(blendbuild({termcreate(2, [1; 1])}, 1, 1), 1, []);
%! Before = Mix;
%! P = blendtopoint(Mix);
%! assert(Mix, Before);
%! assert(P.type, 22);
%! [Eth, Cth, cove, dfm] = termtopoint(Mix.Facs{1});
%! assert(P.Facs{1}.Eth, Eth, 1e-12);
%! assert(P.Facs{1}.cove, cove, 1e-12 * cove);
%! assert(P.Facs{1}.dfm, dfm);
%! % least squares of y(t) on u(t-1), with the prior's regressor information
%! X = u(1:299)'; Y = y(2:300)';
%! assert(P.Facs{1}.Eth, (X' * X + 1e-6) \ (X' * Y), 1e-9);
%! assert(blendtopoint(P), P);
%!error <blendtopoint: use: Mix = blendtopoint\(Mix\)> blendtopoint()
%!error <blendtopoint: Mix must be a mixture of type 21 to 24 or 121 to 124> blendtopoint(struct('type', 3))
%!error <blendtopoint: Mix.coms must name factors of Mix.Facs> ...
%! blendtopoint(setfield(blendbuild({termcreate(1, [1; 1])}, 1, 1), 'coms', 2))
%!error <blendtopoint: Mix.states must be a structure> ...
%! blendtopoint(setfield(blendbuild({termcreate(1, [1; 1])}, 1, 1), 'states', []))
