% BLENDTALLY  Evaluate a fixed estimator mixture on data (nothing is learnt).
%
%   Mix = blendtally(Mix)          the record at the current TIME
%   Mix = blendtally(Mix, ndat)    a run over many records
%   [Mix, W] = blendtally(Mix, ndat)
%   blendtally(Mix, ...)           in place
%   ... = blendtally(..., 'Missing', 'skip')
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
%   Option ('Missing', any case, after the positional inputs)
%     'error'  (default) a data vector holding NaN or Inf ends the call
%              with "data vector contains NaN or Inf: DATA must be cleaned
%              first"
%     'skip'   a factor whose data vector at a record holds NaN or Inf is
%              left out of that record's weights (its channel is
%              marginalised out: its log predictive density counts as 0 in
%              comlls), and its facwgs is 0 for the record. A record in
%              which no factor of any component is complete adds 0 to
%              every total (its comlls, comwgs, facwgs, mixll and its
%              column of W are 0). The number of factor records left out
%              is given once per call in the warning dyad:missing, "N
%              factor predictions skipped: their data vectors hold NaN or
%              Inf" ("1 factor prediction skipped: its data vector holds
%              NaN or Inf"). See blendlearn.
%
%   W, when asked for, is the ncom x records matrix of the component
%   weights of every record of the run (for one record, its ncom x 1
%   weights), as one call per record would give them in states.comwgs; it
%   takes 8 * ncom bytes a record (a run of 1e8 records of 3 components:
%   2.4 GB), and nothing is kept when it is not asked for.
%
%   In place (no output): the caller's record itself is written, without
%   a copy of it, and nothing is returned. The numbers the call will write
%   (the per-record fields of states) are kept first and written back if
%   it fails, so an error or Ctrl-C leaves the record as it was. Every
%   variable that shares any part of the record's storage changes with it,
%   also records built from it (after Backup = M; Backup.note = 'x', Backup
%   still shares M's fields); M = blendtally(M, ...) changes M alone. The
%   first in-place call of a session warns once (identifier dyad:inplace).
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
%     "data vector contains NaN or Inf: DATA must be cleaned first"
%     "the option 'Missing' needs a value: 'error' or 'skip'"
%     "the option 'Missing' must be 'error' or 'skip'"
%     "unknown option 'NAME': the only option is 'Missing'"
%     "options must be name-value pairs, e.g. 'Missing', 'skip'"
%     "blendtally for estimator only"
%     "the mixture cannot be changed in place: two of the arrays it would
%      write share storage (one was assigned from the other, e.g.
%      Mix.states.comwgs = Mix.states.comlls); use Mix = blendtally(Mix, ...)"
%     "invalid mixture: a factor-based estimator mixture is expected"
%     "invalid mixture: coms names a factor that is not used"
%     "invalid mixture: states.maxtd is missing or not a number"
%     "invalid sample size: ndat = <n>, DATA has <N> samples"
%     "ndat must have 2 cells"
%     "the file name in ndat must be text"
%     "file not found"
%     "the data file is a folder, not a file of samples"
%     "interrupted" (Ctrl-C during a run)
%     and the warnings dyad:blendtally:norecords (a run that covers no record)
%     and dyad:blendtally:partialsample (a data file that ends in a partial sample)
%     and dyad:missing (factor records left out with 'Missing', 'skip')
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
%!test
%! % a gap in the one channel: that record adds nothing to the totals
%! global DATA TIME
%! randn('state', 6); DATA = randn(1, 400); TIME = 1;
%! Mix = blendlearn(blendbuild({termcreate(1, [1; 1])}, 1, 1), 1, []);
%! DATA(100) = Inf; TIME = 1;
%! w = warning('off', 'dyad:missing');
%! [T, W] = blendtally(Mix, [], 'Missing', 'skip');
%! warning(w);
%! assert(W([99 100]), [0 0]);               % records 100 and 101
%! assert(T.states.comwgs, 397, 1e-9);
%! assert(isequal(T.Facs, Mix.Facs) && isequal(T.dfcs, Mix.dfcs));
%! clear -global DATA TIME
