function out = dyad_delayeddesigns()
  % A table of advisory designs of systems with delayed positions (s + 1 <
  % d): one, two and three components, one and two inputs, delays 1 and 2,
  % several horizons, planjoint, planbasic and planweights. Returns, per
  % case, its name and the numbers the design computed (constants,
  % kernels, designed coefficients and variances, proposed weights), for
  % comparison with the same table computed by another build.
  out = {};
  for trial = 1:6
    randn('state', 60 + trial); rand('state', 60 + trial);
    ncom = 1 + mod(trial, 3);
    [aMix, aMixu] = randproblem(ncom, trial == 4);
    ufc = 0.2 + rand(1, ncom);
    hz = {[200 1], [3 4], [7 2], 5, [1 1], [2 3]}{trial};
    out(end+1, :) = {sprintf('planjoint %d', trial), numbers(planjoint(aMix, aMixu, ufc, hz))};
    P = withdesign(plantarget(blendbuild(aMix.Facs, aMix.coms, ones(1, ncom)), [], aMix.states.strc), ...
                   ncom, [1 3]);
    U = aMixu;
    U.Facs{3} = pf(3, [0; 1], 1, 0.5);
    U.Facs{3}.states = struct('reserved', 'reserved', 'pEth', columns(P.states.strc));
    out(end+1, :) = {sprintf('planbasic %d', trial), numbers(planbasic(P, U, ufc, hz))};
    out(end+1, :) = {sprintf('planweights %d', trial), planweights(P, U)};
  end
  % Two inputs at delay 0 and the past of the output.
  F1 = pf(1, [2 3 1 0; 0 0 1 1], [0.5 0.7 0.8 0.3], 0.3);
  F2 = pf(2, [3 1 0; 0 1 1], [0.4 0.2 0.1], 1);
  F3 = pf(3, [1 0; 1 1], [0.1 0], 1);
  aMix = withdesign(plantarget(blendbuild({F1, F2, F3}, [1 2 3], 1), [2 3]), 1, [1 2 3]);
  strc = aMix.states.strc;
  I1 = pf(1, [0; 1], 2, 0.1); I2 = pf(2, [3 0; 0 1], [0.5 1], 2); I3 = pf(3, [0; 1], -1, 3);
  aMixu = withdesign(plantarget(blendbuild({I1, I2, I3}, [1 2 3], 1), [2 3], strc), 1, []);
  for hz = {[1 1], [30 1], [4 3]}
    out(end+1, :) = {sprintf('two inputs [%d %d]', hz{1}), numbers(planjoint(aMix, aMixu, 1, hz{1}))};
  end
end

function F = pf(ychn, str, th, v)
  F = termcreatepoint(ychn, str);
  F.Eth = th;
  F.cove = v;
end

function M = withdesign(M, ncom, idealchns)
  d = columns(M.states.strc);
  M.states.comconst = zeros(1, ncom); M.states.x10 = zeros(1, ncom);
  M.states.comkern = repmat({zeros(d)}, 1, ncom); M.states.kern = zeros(d);
  M.states.kernconst = 0; M.states.x14 = []; M.states.idealchns = idealchns;
end

function [aMix, aMixu] = randproblem(ncom, shared)
  Facs = {}; coms = zeros(ncom, 3);
  for c = 1:ncom
    F1 = pf(1, [2 3 1 2 3 1 0; 0 0 1 1 1 2 1], 0.3 * randn(1, 7), 0.2 + rand());
    F2 = pf(2, [3 1 2 2 0; 0 1 1 2 1], 0.3 * randn(1, 5), 0.2 + rand());
    F3 = pf(3, [1 3 0; 1 1 1], 0.3 * randn(1, 3), 0.2 + rand());
    Facs = [Facs, {F1, F2, F3}];
    coms(c, :) = numel(Facs) - [2 1 0];
  end
  if shared
    coms(2:end, 3) = coms(1, 3);
  end
  aMix = withdesign(plantarget(blendbuild(Facs, coms, ones(1, ncom)), 3), ncom, [1 3]);
  strc = aMix.states.strc; d = columns(strc);
  I1 = pf(1, [0; 1], 2 * randn(), 0.3 + rand());
  I2 = pf(2, [0; 1], randn(), 0.3 + rand());
  I3 = pf(3, [1 0; 1 1], [0.2 * randn(), randn()], 0.3 + rand());
  aMixu = withdesign(plantarget(blendbuild({I1, I2, I3}, [1 2 3], 1), 3, strc), ncom, []);
  aMixu.states.comconst = randn(1, ncom);
  for c = 1:ncom
    A = triu(0.3 * randn(d), 1) + diag(0.1 * rand(d, 1));
    A(d, :) = 0; A(:, d) = 0;
    aMixu.states.comkern{c} = A;
  end
end

% The numbers of a designed mixture, in one column.
function v = numbers(R)
  st = R.states;
  v = [st.comconst(:); st.kern(:); st.kernconst(:)];
  for c = 1:numel(st.comkern)
    v = [v; st.comkern{c}(:)];
  end
  for k = 1:numel(R.Facs)
    v = [v; R.Facs{k}.Eth(:); R.Facs{k}.cove(:)];
  end
end
