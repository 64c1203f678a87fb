% BLENDBUILD  Build a mixture from factors or from components.
%
%   [Mix, maxtd] = blendbuild(Facs, coms, dfcs)
%   Mix = blendbuild(Coms, dfcs)
%
%   Factor-based form: every component is a product of factors, given as a
%   row of coms holding indices into Facs; factors may be shared by several
%   components. The mixture type is the type of the factor named by
%   coms(1,1) plus 20: 21 for factors in statistics form (termcreate), the
%   form that is estimated, 22 for point-form factors (termcreatepoint).
%
%   Component-based form: Coms is a row of matrix ARX components
%   (membercreatepoint); the type is the first component's type plus 10.
%
%   Inputs
%     Facs   1 x nfac cell of factors, or a single factor structure
%     coms   ncom x nf matrix of factor indices (1 .. nfac); every
%            component must model the same set of channels
%     dfcs   1 x ncom Dirichlet counts of the component weights
%     Coms   1 x ncom cell of components, or a single component structure
%
%   Outputs
%     Mix    structure with fields Facs, coms, dfcs, type, states (factor
%            based) or Coms, dfcs, reserved, type, states (component based).
%            states holds derived data and estimation work areas: for type
%            21 mapping, sortcoms, modelled, notmodelled, facs, maxtd, dfm0,
%            dfcs0, comlls, mixll, comwgs, facwgs, faceps, workspace; for
%            type 22 the first eight of these, then cumprob, Facs (predictor
%            factors) and active.
%     maxtd  the largest delay among the regressors of the used factors
%
%   Example
%     F1 = termcreate(1, [1 0; 1 1]);
%     F2 = termcreate(1, [1; 2]);
%     Mix = blendbuild({F1, F2}, [1; 2], [1 1]);   % two components
%     Mix.states.facs                               % [1 2]
%
%   Messages ("blendbuild: " and one of; identifier dyad:blendbuild)
%     "two or three input arguments required in blendbuild"
%     "one or two output arguments required in blendbuild"
%     "1st argument does not contain structures"
%     "invalid array of factors"
%     "invalid array of components"
%     "invalid type of a factor"
%     "invalid type of a component"
%     "invalid ychns of a component"
%     "invalid str of a component"
%     "invalid dfcs: dfcs is <m> x <n>, expected 1 x <ncom> (...)"; and
%       "invalid dfcs: dfcs(<c>) = <value>, expected a positive finite count"
%     "factor <f>: a mixture's factors are all of statistics form or all of point form"
%     "factor <f>: dfm must be a number not below 0"
%     "factor <f>: LD(1,1), the noise statistic of the prior, must be positive"
%     "MAXCHN exceeded. See mexlib\n"
%     " 1 invalid components: coms(<r>,<c>) = <value> names no factor; coms
%       holds factor indices 1 to <nfac> (Facs has <nfac>)"
%     " 1 invalid components: coms(<r>,<j>) = <f> and coms(<r>,<k>) = <g> are
%       two factors of channel <y> in component <r>; a component holds one
%       factor of each modelled channel" (the same factor named twice is
%       allowed: it counts twice)
%     "1) components does not cover the same set of channels: component <c>
%       (coms row <c>) models channels [...], component 1 models [...]; ..."
%     "factor <f> (Facs{<f>}): invalid structure: str(:,<j>) and str(:,<k>)
%       are the same regressor (channel <c>, delay <d>); each regressor
%       appears once in str"
%   A row coms ([1 2]) is one component of two factors; the messages say
%   so where it was likely meant as a column ([1; 2]).
%
%   See also termcreate, termcreatepoint, termorder, blendlearn.

%!test
%! F1 = termcreate(1, [1 0; 1 1]);
%! F2 = termcreate(1, [1; 2]);
%! [Mix, maxtd] = blendbuild({F1, F2}, [1; 2], [1 1]);
%! assert(Mix.type, 21);
%! assert(Mix.states.facs, [1 2]);
%! assert(maxtd, 2);
%! assert(fieldnames(Mix)', {'Facs', 'coms', 'dfcs', 'type', 'states'});
