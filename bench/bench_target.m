% Cost of planjoint over the default horizon (200 one-step periods) for 3
% components x 10 state positions (outputs 1 and 2, input 3, delays 0..2)
% against the same recursion in dense m-code on the full quadratic forms
% (tests/octave/dyad_densejoint.m). Prints milliseconds per call and the
% ratio m-code / plug-in.
function bench_target
  here = fileparts(mfilename('fullpath'));
  addpath(fullfile(here, '..', 'tests', 'octave'));
  randn('state', 3); rand('state', 3);
  pf = @dyad_pointfactor;          % the fixtures of tests/octave
  ncom = 3;
  Facs = {}; coms = zeros(ncom, 3);
  for c = 1:ncom
    Facs = [Facs, {pf(1, [2 3 1 2 3 1 0; 0 0 1 1 1 2 1], 0.3 * randn(1, 7), 0.2 + rand()), ...
                   pf(2, [3 1 2 2 0; 0 1 1 2 1], 0.3 * randn(1, 5), 0.2 + rand()), ...
                   pf(3, [1 3 0; 1 1 1], 0.3 * randn(1, 3), 0.2 + rand())}];
    coms(c, :) = numel(Facs) - [2 1 0];
  end
  aMix = dyad_withdesign(plantarget(blendbuild(Facs, coms, ones(1, ncom)), 3), ncom, [1 3]);
  strc = aMix.states.strc; d = columns(strc);
  assert(d == 10);
  ideal = blendbuild({pf(1, [0; 1], 1, 0.5), pf(2, [0; 1], 0, 0.5), pf(3, [1 0; 1 1], [0.1 0], 1)}, [1 2 3], 1);
  aMixu = dyad_withdesign(plantarget(ideal, 3, strc), ncom, []);
  ufc = [1 1 1];
  R = planjoint(aMix, aMixu, ufc);
  D = dyad_densejoint(aMix, aMixu, ufc, [200 1], false);
  assert(max(abs(R.states.comconst - D.q)) <= 1e-9 * max(abs(D.q)));
  tp = inf; tm = inf;
  for rep = 1:3
    tic; R = planjoint(aMix, aMixu, ufc); tp = min(tp, toc);
    tic; D = dyad_densejoint(aMix, aMixu, ufc, [200 1], false); tm = min(tm, toc);
  end
  printf('%-40s %10.2f ms %10.2f ms %8.1f\n', 'planjoint, 3 x 10, 200 steps', 1e3 * tp, 1e3 * tm, tm / tp);
end

