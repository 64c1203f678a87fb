% BLENDREFINE  Iterative estimation of a mixture by passes over the data.
%
%   Mix = blendrefine(Mix)
%   [Mix, mll] = blendrefine(Mix, frg, ndat, niter)
%   ... = blendrefine(..., 'Missing', 'skip')
%
%   Runs niter passes of blendlearn over the same data. Between passes the
%   estimate is flattened by the schedule of blendwidenset, so that the
%   next pass starts from a prior that keeps the shape learnt so far. The
%   first flattening brings the sums of dfm and dfcs back to those of the
%   given prior; the later ones flatten toward that first flattened
%   estimate, so that the result carries more information than the given
%   prior (compare blendcounts of both), and for niter >= 2 it is a prior
%   for a further pass rather than an estimate: blendlearn over the same
%   data gives the estimate. The noise scale LD(1,1)/dfm of every factor is
%   held at its value in the given prior.
%
%   So the prior must carry a sensible noise scale: a guessed one that is
%   off weighs more at every pass (each pass's prior carries more of the
%   data's weight), and the log-likelihood then falls from pass to pass.
%   One way is to take it from a first pass of blendlearn over the data
%   (the noise variance that pass added per weighted record):
%     E = blendlearn(Prior, 1, []);
%     for f = 1:numel(Facs), Facs{f}.LD(1,1) = Facs{f}.dfm * (E.Facs{f}.LD(1,1) - Prior.Facs{f}.LD(1,1)) / (E.Facs{f}.dfm - Prior.Facs{f}.dfm); end
%     Prior = blendbuild(Facs, coms, dfcs);
%   where Prior = blendbuild(Facs, coms, dfcs) is the guessed prior.
%
%   Inputs (defaults when absent)
%     Mix    prior mixture; a type other than 21 is converted to type 21
%     frg    forgetting factor of every pass (0.999999)
%     ndat   data selection of every pass, as for blendlearn ([]: all DATA)
%     niter  number of passes, at least 1 and below 2^31 (1); nothing is
%            allocated for the passes before they run, so a large count
%            costs only the time of its passes (Ctrl-C ends them)
%
%   Outputs
%     Mix    niter = 1: the estimate of the pass; niter >= 2: the last
%            estimate flattened (a prior for further passes), with dfm0 and
%            dfcs0 of the given prior
%     mll    1 x niter: log-likelihood (states.mixll) of every pass, kept
%            only when it is asked for
%
%   Option ('Missing', any case, after the positional inputs, which keep
%   their defaults when absent: blendrefine(Mix, 'Missing', 'skip'))
%     'error'  (default) a data vector holding NaN or Inf ends the call
%     'skip'   every pass skips the factor updates whose data vectors hold
%              NaN or Inf, as blendlearn(..., 'Missing', 'skip') does; the
%              warning dyad:missing, given once per call, counts the
%              updates skipped over all passes: "N factor updates skipped:
%              their data vectors hold NaN or Inf".
%
%   With the global DEBUG above 1 (and niter >= 2) the function iterplot
%   is called after every pass as iterplot(Mix, Prior, pass, itime); the
%   shipped iterplot.m draws the log-likelihood of the passes so far.
%
%   Example
%     global DATA TIME
%     randn('state', 5); DATA = [randn(1, 300), 4 + randn(1, 300)]; TIME = 1;
%     % constants -1 and 1 as prior guesses, noise variance 1 (LD(1,1)/dfm)
%     F1 = termcreate(1, [0; 1]); F1.LD(1:2, 1) = [1; -1];
%     F2 = termcreate(1, [0; 1]); F2.LD(1:2, 1) = [1; 1];
%     Prior = blendbuild({F1, F2}, [1; 2], [1 1]);
%     [Mix, mll] = blendrefine(Prior, 1, [], 5);   % mll: one value per pass
%     Est = blendlearn(Mix, 1, []);                % estimate from the last prior
%     blendsummary(Est)
%
%   Messages ("blendrefine: " and one of; identifier dyad:blendrefine)
%     "use: [Mix, mll] = blendrefine(Mix, frg, ndat, niter)"
%     "not a mixture"
%     "invalid forgetting"
%     "niter must be a number"
%     "niter must be at least 1"
%     "niter is too large"
%     "the option 'Missing' needs a value: 'error' or 'skip'"
%     "the option 'Missing' must be 'error' or 'skip'"
%     "unknown option 'NAME': the only option is 'Missing'"
%     "options must be name-value pairs, e.g. 'Missing', 'skip'"
%     "invalid mixture: every factor needs LD and dfm"
%     "invalid mixture: coms names a factor that is not used"
%     "invalid mixture: states.maxtd is missing or not a number"
%     "the global DEBUG must be a number"
%     "invalid sample size: ndat = <n>, DATA has <N> samples"
%     "ndat must have 2 cells"
%     "the file name in ndat must be text"
%     "file not found"
%     "the data file is a folder, not a file of samples"
%     "iterplot failed: <its message>"
%     "interrupted" (Ctrl-C during a pass)
%     and the warning dyad:blendrefine:llfalls (a pass fits worse than the one before)
%     and the warning dyad:missing (factor updates skipped with 'Missing', 'skip')
%     and the messages of blendlearn and the data messages of feedsample
%
%   See also blendlearn, blendwidenset, iterplot.

%!test
%! global DATA TIME
%! randn('state', 5); DATA = [randn(1, 300), 4 + randn(1, 300)]; TIME = 1;
%! F1 = termcreate(1, [0; 1]); F1.LD(1:2, 1) = [1; -1];
%! F2 = termcreate(1, [0; 1]); F2.LD(1:2, 1) = [1; 1];
%! Prior = blendbuild({F1, F2}, [1; 2], [1 1]);
%! [Mix, mll] = blendrefine(Prior, 1, [], 5);
%! assert(size(mll), [1 5]);
%! % more information than the given prior, the prior's noise scale
%! assert(blendcounts(Mix) > 10 * blendcounts(Prior));
%! assert(Mix.Facs{1}.LD(1, 1) / Mix.Facs{1}.dfm, Prior.Facs{1}.LD(1, 1) / Prior.Facs{1}.dfm, 1e-9);
%! % a single pass is blendlearn
%! [One, ll1] = blendrefine(Prior, 1, [], 1);
%! TIME = 1; Ref = blendlearn(Prior, 1, []);
%! assert(ll1, Ref.states.mixll);
%! assert(One.Facs, Ref.Facs);
%! % the passes find the two levels 0 and 4, 300 records each (the
%! % sequential estimate pulls them toward each other)
%! Est = blendlearn(Mix, 1, []);
%! S = blendsummary(Est);
%! level = sort([S(1).factors.coefficients, S(2).factors.coefficients]);
%! assert(level, [0 4], 0.5);
%! assert(sort([S.weight]), [0.5 0.5], 0.05);
%! clear -global DATA TIME
%!test
%! % gaps skipped in every pass: one pass is blendlearn's skipping run
%! global DATA TIME
%! randn('state', 5); DATA = [randn(1, 300), 4 + randn(1, 300)]; DATA(100:110) = NaN; TIME = 1;
%! F1 = termcreate(1, [0; 1]); F1.LD(1:2, 1) = [1; -1];
%! F2 = termcreate(1, [0; 1]); F2.LD(1:2, 1) = [1; 1];
%! Prior = blendbuild({F1, F2}, [1; 2], [1 1]);
%! w = warning('off', 'dyad:missing');
%! [One, ll1] = blendrefine(Prior, 1, [], 1, 'Missing', 'skip');
%! TIME = 1; Ref = blendlearn(Prior, 1, [], 'Missing', 'skip');
%! [Mix, mll] = blendrefine(Prior, 'Missing', 'skip');   % the default passes
%! warning(w);
%! assert(isequal(One, Ref) && isequal(ll1, Ref.states.mixll));
%! assert(sum(Ref.states.comwgs), 600 - 11, 1e-9);
%! clear -global DATA TIME
%!demo
%! % Iterative estimation of two levels (0 and 4) of a noisy signal.
%! global DATA TIME
%! randn('state', 5); DATA = [randn(1, 300), 4 + randn(1, 300)]; TIME = 1;
%! F1 = termcreate(1, [0; 1]); F1.LD(1:2, 1) = [1; -1];
%! F2 = termcreate(1, [0; 1]); F2.LD(1:2, 1) = [1; 1];
%! Prior = blendbuild({F1, F2}, [1; 2], [1 1]);
%! [Mix, mll] = blendrefine(Prior, 1, [], 5);
%! printf('log-likelihood of the passes: %s\n', num2str(mll, '%.1f  '));
%! blendsummary(blendlearn(Mix, 1, []))
