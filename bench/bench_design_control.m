% The strategy design against octave-control on the same problems, both
% sides in one run (best of 3 rounds of many calls each):
%   planjoint  against dlqr: y(t) = a1 y(t-1) + ... + ana y(t-na) + b u(t)
%              + e with the ideal y ~ N(0, ry), u ~ N(0, ru), horizon
%              [200 1]; dlqr solves the LQ problem of the state
%              (y(t-1), ..., y(t-na)) with the losses y^2/ry and u^2/ru
%              (the designed coefficients agree with its gain);
%   planbasic  against dlyap: the same output without the input; dlyap
%              gives the infinite sum of the losses y^2/ry as a quadratic
%              form of the state (planbasic's kernel agrees with it);
% for na = 1, 2, 3 states. Beside each, the floor of the host's cost: the
% test plug-in designprobe('records', ...) reads the command's inputs as
% the command reads them and writes its result record, without the
% recursion (built into build/testmex with the Octave tests). Then
% plantarget on a mixture of 2 components x 2 channels, and the cost per
% horizon step of planjoint (the slope between horizons [200 1] and
% [2000 1]).
% Needs octave-control (Debian octave-control; bench/run.sh installs it).
function bench_design_control
  here = fileparts(mfilename('fullpath'));
  addpath(here);
  addpath(fullfile(here, '..', 'tests', 'octave'));   % its fixtures
  pkg load control
  testmex = fullfile(fileparts(which('planjoint')), '..', 'testmex');
  probe = exist(fullfile(testmex, 'designprobe.mex'), 'file') > 0;
  if probe
    addpath(testmex);
  end
  cases = {0.8, [1.1 -0.3], [0.5 0.3 -0.2]};
  b = 0.5; ry = 0.1; ru = 2;
  printf('%-30s %10s %10s %8s\n', '', 'dyad', 'control', 'ratio');
  for k = 1:numel(cases)
    a = cases{k}; na = numel(a);
    [aMix, aMixu] = lqproblem(a, b, ry, ru);
    [A, B, Q, R, N] = lqmatrices(a, b, ry, ru);
    Kc = dlqr(A, B, Q, R, N);
    F = planjoint(aMix, aMixu, 1).Facs{2};
    assert(max(abs(F.Eth(1:2:2*na) + Kc)) <= 1e-8 * max(1, max(abs(Kc))));
    tj = best(@() planjoint(aMix, aMixu, 1, [200 1]), 400);
    tq = best(@() dlqr(A, B, Q, R, N), 400);
    printf('%-30s %8.1f us %8.1f us %8.2f\n', sprintf('planjoint/dlqr, %d state(s)', na), 1e6 * tj, 1e6 * tq, tq / tj);
    if probe
      tr = best(@() designprobe('records', 0, aMix, aMixu, 1), 400);
      printf('%-30s %8.1f us %8.1f us %8.2f\n', '  its records alone', 1e6 * tr, 1e6 * tq, tq / tr);
    end
  end
  for k = 1:numel(cases)
    a = cases{k}; na = numel(a);
    [bMix, bMixu] = basicproblem(a, ry);
    A = [a(:)'; eye(na - 1, na)]; C = a(:)';
    P = dlyap(A', C' * C / ry);
    Rb = planbasic(bMix, bMixu, 1);
    L = Rb.states.comkern{1}; d = rows(L);
    U = triu(L, 1) + eye(d); V = U' * diag(diag(L)) * U;
    assert(max(max(abs(V(2:d-1, 2:d-1) - P))) <= 1e-8 * max(abs(P(:))));
    tb = best(@() planbasic(bMix, bMixu, 1, [200 1]), 400);
    ty = best(@() dlyap(A', C' * C / ry), 400);
    printf('%-30s %8.1f us %8.1f us %8.2f\n', sprintf('planbasic/dlyap, %d state(s)', na), 1e6 * tb, 1e6 * ty, ty / tb);
    if probe
      tr = best(@() designprobe('records', 1, bMix, bMixu, 1), 400);
      printf('%-30s %8.1f us %8.1f us %8.2f\n', '  its records alone', 1e6 * tr, 1e6 * ty, ty / tr);
    end
  end
  % plantarget: 2 components x 2 channels (y on u, y(t-1), 1; u on 1)
  Facs = {};
  for c = 1:2
    Facs = [Facs, {dyad_pointfactor(1, [2 1 0; 0 1 1], [0.5 0.8 c], 0.3), dyad_pointfactor(2, [0; 1], 0, 1)}];
  end
  Mix = blendbuild(Facs, [1 2; 3 4], [1 1]);
  tt = best(@() plantarget(Mix, 2), 400);
  printf('%-30s %8.1f us\n', 'plantarget, 2 x 2', 1e6 * tt);
  % per step: the slope of planjoint's time over the horizon
  for k = 1:numel(cases)
    [aMix, aMixu] = lqproblem(cases{k}, b, ry, ru);
    t1 = best(@() planjoint(aMix, aMixu, 1, [200 1]), 200);
    t2 = best(@() planjoint(aMix, aMixu, 1, [2000 1]), 40);
    printf('%-30s %8.3f us   (fixed part %.1f us)\n', sprintf('planjoint per step, %d state(s)', k), ...
           1e6 * (t2 - t1) / 1800, 1e6 * (t1 - 200 * (t2 - t1) / 1800));
  end
end

% Seconds per call: the best of 3 rounds of n calls.
function t = best(f, n)
  t = inf;
  for round = 1:3
    tic;
    for r = 1:n
      f();
    end
    t = min(t, toc / n);
  end
end

function [aMix, aMixu] = lqproblem(a, b, ry, ru)
  na = numel(a);
  Fy = dyad_pointfactor(1, [2, ones(1, na); 0, 1:na], [b, a], 0.5);
  Fu = dyad_pointfactor(2, [0; 1], 0, 1);
  aMix = plantarget(blendbuild({Fy, Fu}, [1 2], 1), 2);
  aMix.states.idealchns = [1 2];
  aMixu = planideal(aMix, {dyad_pointfactor(1, [0; 1], 0, ry), dyad_pointfactor(2, [0; 1], 0, ru)});
end

function [A, B, Q, R, N] = lqmatrices(a, b, ry, ru)
  na = numel(a);
  A = [a(:)'; eye(na - 1, na)]; B = [b; zeros(na - 1, 1)]; C = a(:)';
  Q = C' * C / ry; R = 1 / ru + b^2 / ry; N = C' * b / ry;
end

function [bMix, bMixu] = basicproblem(a, ry)
  na = numel(a);
  bMix = plantarget(blendbuild({dyad_pointfactor(1, [ones(1, na); 1:na], a, 0.5)}, 1, 1));
  bMix.states.idealchns = 1;
  bMixu = planideal(bMix, {dyad_pointfactor(1, [0; 1], 0, ry)});
end
