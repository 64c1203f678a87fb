% BLENDLEARN  Estimate a factor-based mixture recursively over data.
%
%   Mix = blendlearn(Mix, frg)               one step at the current TIME
%   Mix = blendlearn(Mix, frg, ndat)         a run over many records
%   Mix = blendlearn(Mix, frg, ndat, Alt)    forgetting toward Alt
%   [Mix, W] = blendlearn(Mix, frg, ndat)    with every record's weights
%   blendlearn(Mix, frg, ...)                in place (type 21 only)
%   ... = blendlearn(..., 'Missing', 'skip') skipping missing values
%
%   Runs the quasi-Bayes update step of the mixture for the data record at
%   the global TIME, or for every record of a stretch of the global DATA or
%   of a data file, with forgetting after every step when frg < 1.
%
%   Inputs
%     Mix    mixture (blendbuild): type 21 (statistics), or 22 to 24, which
%            are first converted to type 21
%     frg    forgetting factor, 0 < frg <= 1; 1 means no forgetting
%     ndat   data selection:
%              absent or 1   one step at the current TIME (TIME unchanged)
%              a number n    records maxtd+1 ... n of DATA (n <= columns)
%              []            records maxtd+1 ... columns of DATA
%              {file, x}     every record of a file of raw doubles, one
%                            sample of rows(DATA) values after another,
%                            streamed through DATA as a sliding window
%                            (DATA is overwritten with the window)
%     Alt    alternative mixture of the same shape: forgetting pulls the
%            k-th used factor toward Alt.Facs{k} and dfcs toward Alt.dfcs
%            (only with exactly four inputs; otherwise toward flat values)
%
%   Output
%     Mix    the estimated mixture. After one step its states hold the
%            values of that record; after a run they hold totals over the
%            run: comlls, comwgs, facwgs, the sum of squared faceps, and
%            mixll, the log-likelihood of the data under the sequentially
%            estimated mixture. A run sets TIME to maxtd + 1 first and
%            leaves it one past the last record.
%
%   Option ('Missing', any case, after the positional inputs)
%     'error'  (default) a data vector holding NaN or Inf ends the call
%              with "data vector contains NaN or Inf: DATA must be cleaned
%              first"
%     'skip'   a factor whose data vector at a record holds NaN or Inf (its
%              own channel, or a delayed value it regresses on) is left out
%              of that record: it is not updated, and its channel is
%              marginalised out of the weights (its predictive density
%              counts as 1, its log as 0, in comlls). The other factors of
%              the record learn with the weights from their own evidence.
%              A record in which no factor of any component is complete
%              learns nothing: no factor and no dfcs changes, and it adds 0
%              to every total (its comlls, comwgs, facwgs, faceps, mixll
%              and its column of W are 0). A left-out factor's facwgs and
%              faceps are 0 for that record. Forgetting (frg < 1) follows
%              every record as before, also one that learnt nothing: the
%              statistics age with the time that passes, whatever was
%              observed. The run is exactly the run with those factor
%              updates removed. The number of factor updates skipped is
%              given once per call in the warning dyad:missing, "N factor
%              updates skipped: their data vectors hold NaN or Inf" ("1
%              factor update skipped: its data vector holds NaN or Inf").
%
%   W, when asked for, is the ncom x records matrix of the component
%   weights of every record (those before its update), as the one-step
%   calls give them in states.comwgs; it takes 8 * ncom bytes a record, and
%   nothing is kept when it is not asked for.
%
%   With no output, a type-21 mixture is changed in place: the caller's
%   record itself is written, without a copy of it, and is also returned
%   (as ans). The numbers the call will write are kept first and written
%   back if it fails, so an error or Ctrl-C leaves the record as it was.
%   Every variable that shares any part of the record's storage changes
%   with it, also records built from it (after Backup = M; Backup.note =
%   'x', Backup still shares M's fields); M = blendlearn(M, ...) changes M
%   alone. A result of blendlearn, blendtally, blendfade or blendwiden with
%   an output shares with its input only parts that no in-place call
%   writes, so changing such a result in place never reaches its input.
%   The first in-place call of a session warns once (identifier
%   dyad:inplace).
%
%   A run is one sequential pass: its estimate depends on the prior's
%   components, and one pass from default priors may merge components that
%   the data hold apart. To fit a mixture to data, use blendfit, which
%   starts from the data and gives the maximum-likelihood fit with its
%   standard errors; its result can be passed on here for more data. The
%   result of blendrefine (niter >= 2) already holds the prior's counts
%   plus every record once (its blendcounts is that of a single pass over
%   the same data): it is an estimate, and a run over the same data would
%   count the data twice.
%
%   Example
%     global DATA TIME
%     DATA = randn(1, 500); TIME = 1;
%     Mix = blendbuild({termcreate(1, [1; 1]), termcreate(1, [1; 1], 's')}, [1; 2], [1 1]);
%     Mix = blendlearn(Mix, 1, []);
%     Mix.states.comwgs          % expected records per component
%
%   Messages ("blendlearn: " and one of; identifier dyad:blendlearn)
%     "blendlearn(Mix,frg[,ndat])"
%     "data vector contains NaN or Inf: DATA must be cleaned first"
%     "the option 'Missing' needs a value: 'error' or 'skip'"
%     "the option 'Missing' must be 'error' or 'skip'"
%     "unknown option 'NAME': the only option is 'Missing'"
%     "options must be name-value pairs, e.g. 'Missing', 'skip'"
%     "by in place, mix must by of type 21"
%     "the mixture cannot be changed in place: two of the arrays it would
%      write share storage (one was assigned from the other, e.g.
%      Mix.Facs{3} = Mix.Facs{1}); use Mix = blendlearn(Mix, ...)"
%     "not a mixture"
%     "predictor cannot be estimated"
%     "invalid forgetting"
%     "invalid mixture: a factor-based estimator mixture is expected"
%     "invalid mixture: coms names a factor that is not used"
%     "invalid mixture: states.maxtd is missing or not a number"
%     "invalid sample size: ndat = <n>, DATA has <N> samples"
%     "ndat must have 2 cells"
%     "the file name in ndat must be text"
%     "file not found"
%     "the data file is a folder, not a file of samples"
%     "interrupted" (Ctrl-C during a run)
%     and the warnings dyad:blendlearn:norecords (a run that covers no record)
%     and dyad:blendlearn:partialsample (a data file that ends in a partial sample)
%     and dyad:missing (factor updates skipped with 'Missing', 'skip')
%     and the data messages of feedsample
%
%   See also blendbuild, blendfit, blendrefine, blendtally.

%!test
%! global DATA TIME
%! randn('state', 4); DATA = randn(1, 500); TIME = 1;
%! Mix = blendbuild({termcreate(1, [1; 1]), termcreate(1, [1; 1], 's')}, [1; 2], [1 1]);
%! Mix = blendlearn(Mix, 1, []);
%! assert(sum(Mix.states.comwgs), 499, 1e-9);
%! assert(TIME, 501);
%! assert(sum(Mix.dfcs), 2 + 499, 1e-9);
%! clear -global DATA TIME
%!test
%! % a gap: the records whose data vector holds it learn nothing, and the
%! % run equals the one-step calls at the complete records only
%! global DATA TIME
%! randn('state', 4); DATA = randn(1, 200); DATA(50) = NaN; TIME = 1;
%! Mix = blendbuild({termcreate(1, [1; 1]), termcreate(1, [1; 1], 's')}, [1; 2], [1 1]);
%! w = warning('off', 'dyad:missing');
%! [R, W] = blendlearn(Mix, 1, [], 'Missing', 'skip');
%! warning(w);
%! assert(W(:, [49 50]), zeros(2, 2));      % records 50 and 51
%! X = Mix;
%! for TIME = [2:49, 52:200], X = blendlearn(X, 1); end
%! assert(isequal(R.Facs, X.Facs) && isequal(R.dfcs, X.dfcs));
%! assert(sum(R.states.comwgs), 197, 1e-9);
%! clear -global DATA TIME
%!demo
%! % Two regimes of an AR(1) process: weights 0.6 and 0.4, coefficients
%! % 0.9 and -0.5. One pass of blendlearn from two different priors.
%! global DATA TIME
%! randn('state', 1); rand('state', 1);
%! N = 2000; y = zeros(1, N); r = rand(1, N) < 0.6;
%! for t = 2:N
%!   if r(t), y(t) = 0.9 * y(t-1) + 0.1 * randn(); else, y(t) = -0.5 * y(t-1) + 0.1 * randn(); end
%! end
%! DATA = y; TIME = 1;
%! % Prior guesses: coefficients -0.5 and 0.5 (L below the diagonal of LD),
%! % noise variance 0.01 (LD(1,1) / dfm), coefficient variance 0.01.
%! F1 = termcreate(1, [1; 1]); F1.LD = [0.01 0; -0.5 1];
%! F2 = termcreate(1, [1; 1]); F2.LD = [0.01 0; 0.5 1];
%! Mix = blendbuild({F1, F2}, [1; 2], [1 1]);
%! Mix = blendlearn(Mix, 1, []);
%! blendsummary(Mix)        % weights near 0.4 and 0.6, coefficients near -0.5, 0.9
