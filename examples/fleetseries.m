function r = fleetseries(y)
  % FLEETSERIES  The estimate of one series of examples/fleet.m.
  %
  %   r = fleetseries(y)
  %
  %   A mixture of two AR(1) components of the row y: prior guesses of the
  %   coefficients 0.5 and -0.5, noise variance 0.01; four passes of
  %   blendrefine, whose result is the estimate (it counts every record
  %   once: a further blendlearn pass would count them twice). r has the
  %   fields weight, coef, noisevar (1 x 2 each, component by component)
  %   and mixll, the last pass's log-likelihood. It sets the globals DATA
  %   and TIME.
  global DATA TIME
  % On many of these short series the second pass's log-likelihood falls
  % below the first's, and blendrefine says so (dyad:blendrefine:llfalls);
  % one warning per series would bury the fleet's output, so they are off
  % here. tests/octave/test_fleet.m checks the estimates against the
  % simulated regimes.
  state = warning('off', 'dyad:blendrefine:llfalls');
  restore = onCleanup(@() warning(state));
  DATA = y; TIME = 1;
  F1 = termcreate(1, [1; 1]); F1.LD = [0.01 0; 0.5 1];
  F2 = termcreate(1, [1; 1]); F2.LD = [0.01 0; -0.5 1];
  Prior = blendbuild({F1, F2}, [1; 2], [1 1]);
  [Mix, mll] = blendrefine(Prior, 1, [], 4);
  S = blendsummary(Mix);
  r.weight = [S.weight];
  r.coef = [S(1).factors.coefficients, S(2).factors.coefficients];
  r.noisevar = [S(1).factors.noisevar, S(2).factors.noisevar];
  r.mixll = mll(end);
end
