function out = dyad_delayeddesigns()
  % A table of advisory designs of systems with delayed positions (s + 1 <
  % d): one, two and three components, one and two inputs, delays 1 and 2,
  % several horizons, planjoint, planbasic and planweights. Returns, per
  % case, its name and the numbers the design computed (constants,
  % kernels, designed coefficients and variances, proposed weights), for
  % comparison with the same table computed by another build.
  pf = @dyad_pointfactor;
  out = {};
  for trial = 1:6
    randn('state', 60 + trial); rand('state', 60 + trial);
    ncom = 1 + mod(trial, 3);
    [aMix, aMixu] = dyad_randproblem(ncom, trial == 4);
    ufc = 0.2 + rand(1, ncom);
    hz = {[200 1], [3 4], [7 2], 5, [1 1], [2 3]}{trial};
    out(end+1, :) = {sprintf('planjoint %d', trial), numbers(planjoint(aMix, aMixu, ufc, hz))};
    P = dyad_withdesign(plantarget(blendbuild(aMix.Facs, aMix.coms, ones(1, ncom)), [], aMix.states.strc), ...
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
  aMix = dyad_withdesign(plantarget(blendbuild({F1, F2, F3}, [1 2 3], 1), [2 3]), 1, [1 2 3]);
  strc = aMix.states.strc;
  I1 = pf(1, [0; 1], 2, 0.1); I2 = pf(2, [3 0; 0 1], [0.5 1], 2); I3 = pf(3, [0; 1], -1, 3);
  aMixu = dyad_withdesign(plantarget(blendbuild({I1, I2, I3}, [1 2 3], 1), [2 3], strc), 1, []);
  for hz = {[1 1], [30 1], [4 3]}
    out(end+1, :) = {sprintf('two inputs [%d %d]', hz{1}), numbers(planjoint(aMix, aMixu, 1, hz{1}))};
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
