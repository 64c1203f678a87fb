% BLENDREFINE  Iterative estimation of a mixture by passes over the data.
%
%   Mix = blendrefine(Mix)
%   [Mix, mll] = blendrefine(Mix, frg, ndat, niter)
%
%   Runs niter passes of blendlearn over the same data. Between passes the
%   estimate is flattened by the schedule of blendwidenset, so that the
%   next pass starts from a prior that keeps the shape learnt so far but
%   carries no more information than the given prior; the noise scale
%   LD(1,1)/dfm of every factor is held at its value in the given prior.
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
%     niter  number of passes, at least 1 (1)
%
%   Outputs
%     Mix    niter = 1: the estimate of the pass; niter >= 2: the last
%            estimate flattened (a prior for further passes), with dfm0 and
%            dfcs0 of the given prior
%     mll    1 x niter: log-likelihood (states.mixll) of every pass
%
%   With the global DEBUG above 1 (and niter >= 2) the function iterplot
%   is called after every pass as iterplot(Mix, Prior, pass, itime); the
%   shipped iterplot.m draws the log-likelihood of the passes so far.
%
%   Example
%     [Mix, mll] = blendrefine(Prior, 1, [], 10);
%     plot(mll)
%
%   See also blendlearn, blendwidenset, iterplot.
