% BLENDTALLY  Evaluate a fixed estimator mixture on data (nothing is learnt).
%
%   Mix = blendtally(Mix)          the record at the current TIME
%   Mix = blendtally(Mix, ndat)    a run over many records
%   blendtally(Mix, ...)           in place
%
%   Computes the predictions and weights of the mixture update step without
%   updating any statistic: comlls, mixll, comwgs and facwgs in states.
%   With ndat (a number, [] or {file, x}, as for blendlearn) they are totals
%   over the records maxtd+1 ... end: mixll is then the log-likelihood of
%   the data under the fixed mixture and comwgs(c) the expected number of
%   records from component c. TIME is left one past the last record. Facs,
%   dfcs and faceps keep their values.
%
%   Input
%     Mix    factor-based estimator mixture (type 21)
%
%   With no output the caller's array is changed in place (every variable
%   sharing it changes too) and nothing is returned.
%
%   Example
%     global DATA TIME
%     randn('state', 6); DATA = randn(1, 400); TIME = 1;
%     Mix = blendlearn(blendbuild({termcreate(1, [1; 1])}, 1, 1), 1, []);
%     TIME = 100; Day = blendtally(Mix);   % the record at TIME 100 only
%     Day.states.mixll                     % its log predictive density
%
%   Messages ("blendtally: " and one of; identifier dyad:blendtally)
%     "use: Mix = blendtally(Mix[, ndat])"
%     "blendtally for estimator only"
%     "invalid mixture: a factor-based estimator mixture is expected"
%     "invalid mixture: coms names a factor that is not used"
%     "invalid mixture: states.maxtd is missing or not a number"
%     "invalid sample size"
%     "ndat must have 2 cells"
%     "the file name in ndat must be text"
%     "file not found"
%     and the data messages of feedsample
%
%   See also blendlearn.

%!test
%! global DATA TIME
%! randn('state', 6); DATA = randn(1, 400); TIME = 1;
%! Mix = blendlearn(blendbuild({termcreate(1, [1; 1])}, 1, 1), 1, []);
%! TIME = 100; Day = blendtally(Mix);
%! assert(TIME, 100);
%! assert(Day.Facs, Mix.Facs);
%! % one component: the mixture's log density is the factor's gain in
%! % log-normaliser by the record (termscore)
%! F = Mix.Facs{1};
%! ref = termscore(termlearn(F), F);
%! assert(Day.states.mixll, ref, 1e-6 * abs(ref));
%! assert(Day.states.comwgs, 1, 1e-12);
%! clear -global DATA TIME
