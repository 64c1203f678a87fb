% BLENDREFINE  Iterative estimation of a mixture by passes over the data.
%
%   Mix = blendrefine(Mix)
%   [Mix, mll] = blendrefine(Mix, frg, ndat, niter)
%   ... = blendrefine(..., 'Missing', 'skip')
%
%   Runs niter passes of blendlearn over the same data. Between passes the
%   estimate is flattened by the schedule of blendwidenset, so that the
%   next pass starts from a prior that keeps the shape learnt so far. The
%   noise scale LD(1,1)/dfm of every factor is held at its value in the
%   given prior.
%
%   What the result holds, for niter >= 2: the last estimate flattened by
%   the schedule's continuation, which carries the data's full weight. On
%   the example below blendcounts(Mix) is 602 for a prior of 2 and 600
%   records (sum(Mix.dfcs) likewise 602), the same as the estimate of a
%   single pass: the result is an estimate of the data, counting each
%   record once, and not a prior. A further blendlearn over the same data
%   would count them twice (1202), and its standard errors would be too
%   small.
%
%   To fit a mixture to data, use blendfit: it starts from the data
%   (no hand-made prior), runs until the fit converges and gives the
%   maximum-likelihood fit with its standard errors. blendrefine is the
%   route for a hand-made prior: its result depends on the prior's
%   components and noise scales (each pass holds them), and a fixed
%   number of passes may stop before the estimates settle (the example's
%   levels are 0.51 / 3.46 after 5 passes, 0.14 / 4.01 after 10 and
%   0.16 / 4.03 after 20; the sample means are 0.10 / 3.98, and blendfit
%   gives 0.11 / 3.99). A pass whose log-likelihood falls below the one
%   before is told by the warning dyad:blendrefine:llfalls, with the fall
%   (the example's third pass falls, with the right noise scale).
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
%            estimate flattened, holding the prior's counts plus every
%            record once (see above), with dfm0 and dfcs0 of the given
%            prior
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
%     [s, s0] = blendcounts(Mix)                   % 602 and 2: 600 records once
%     blendsummary(Mix)
%     % the same data fitted from the data alone
%     Fit = blendfit({termcreate(1, [0; 1])}, 2);
%     blendsummary(Fit)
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
%     and the warning dyad:blendrefine:llfalls (the log-likelihood of a
%     pass fell below the one before, by the amount it gives)
%     and the warning dyad:missing (factor updates skipped with 'Missing', 'skip')
%     and the messages of blendlearn and the data messages of feedsample
%
%   See also blendfit, blendlearn, blendwidenset, iterplot.

%!test
%! global DATA TIME
%! randn('state', 5); DATA = [randn(1, 300), 4 + randn(1, 300)]; TIME = 1;
%! F1 = termcreate(1, [0; 1]); F1.LD(1:2, 1) = [1; -1];
%! F2 = termcreate(1, [0; 1]); F2.LD(1:2, 1) = [1; 1];
%! Prior = blendbuild({F1, F2}, [1; 2], [1 1]);
%! [Mix, mll] = blendrefine(Prior, 1, [], 5);
%! assert(size(mll), [1 5]);
%! % the prior's count plus each of the 600 records once, the prior's noise scale
%! [s, s0] = blendcounts(Mix);
%! assert([s, s0], [602, 2], 1e-9);
%! assert(sum(Mix.dfcs), 602, 1e-9);
%! assert(Mix.Facs{1}.LD(1, 1) / Mix.Facs{1}.dfm, Prior.Facs{1}.LD(1, 1) / Prior.Facs{1}.dfm, 1e-9);
%! % a single pass is blendlearn
%! [One, ll1] = blendrefine(Prior, 1, [], 1);
%! TIME = 1; Ref = blendlearn(Prior, 1, []);
%! assert(ll1, Ref.states.mixll);
%! assert(One.Facs, Ref.Facs);
%! % the passes find the two levels 0 and 4, 300 records each; after
%! % five passes the flattened estimate still pulls them toward each
%! % other (0.51 and 3.46)
%! S = blendsummary(Mix);
%! level = sort([S(1).factors.coefficients, S(2).factors.coefficients]);
%! assert(level, [0 4], 0.6);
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
%! blendsummary(Mix)
