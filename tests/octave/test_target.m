function checks = test_target
  % Preparation of a mixture for the advisory design (plantarget) and the
  % strategy design over a horizon (planjoint, planbasic): the state
  % structure and layout on small mixtures worked by hand, the designed
  % input factor against the steady-state LQ gain of a Riccati equation
  % iterated in m-code, and the whole recursion against a dense m-code
  % form of it (dyad_densejoint) on random problems.
  checks = {@check_target_layout, @check_target_rearranged, @check_target_factor_states, ...
            @check_target_strc_given, ...
            @check_target_errors, @check_matvcat, @check_lq_one_lag, @check_lq_two_lags, ...
            @check_joint_dense, @check_two_inputs, @check_basic_dense, @check_ufc, @check_ufc_zero_component, ...
            @check_fallback_notice, @check_shared_input, @check_start_choice, ...
            @check_strategy_errors, @check_putcomfac, @check_inputs_unchanged, @check_help};
end

% ------------------------------------------------------------------ helpers

function p = probe
  addpath(fullfile(getenv('DYAD_BINARY_DIR'), 'testmex'));
  p = @targetprobe;
end

% Every factor's pEth names the (channel, delay) of its regressors in strc.
function assert_layout(M)
  strc = M.states.strc;
  for k = 1:numel(M.Facs)
    F = M.Facs{k};
    p = F.states.pEth;
    assert(numel(p) == columns(F.str), 'factor %d: %d positions for %d regressors', k, numel(p), columns(F.str));
    assert(isequal(strc(:, p), F.str), 'factor %d: pEth does not point at its regressors', k);
  end
end

% The design fields the caller adds to a prepared mixture and its ideal.
function M = withdesign(M, ncom, idealchns)
  d = columns(M.states.strc);
  M.states.comconst = zeros(1, ncom); M.states.x10 = zeros(1, ncom);
  M.states.comkern = repmat({zeros(d)}, 1, ncom); M.states.kern = zeros(d);
  M.states.kernconst = 0; M.states.x14 = []; M.states.idealchns = idealchns;
end

function assert_near(a, b, rel, what)
  scale = max(1, max(abs(b(:))));
  err = max(abs(a(:) - b(:)));
  assert(all(size(a) == size(b)), '%s: sizes differ', what);
  assert(err <= rel * scale, '%s: off by %g (scale %g)', what, err, scale);
end

function Q = fullform(LD)
  d = rows(LD);
  U = triu(LD, 1) + eye(d);
  Q = U' * diag(diag(LD)) * U;
end

% ------------------------------------------------------------------ plantarget

function M = twochannel(type)
  % Component factors of channels 1 and 2, largest delay 1.
  F1 = dyad_pointfactor(1, [2 1; 0 1], [0.3 0.5], 0.2);
  F2 = dyad_pointfactor(2, [2 0; 1 1], [0.7 0.1], 0.4);
  G1 = dyad_pointfactor(1, [1; 1], 0.9, 0.3);
  G2 = dyad_pointfactor(2, [1; 1], -0.2, 0.1);
  M = blendbuild({F1, F2, G1, G2}, [1 2; 3 4], [2 1]);
  if type == 21, M = blendbuild(arxtofactors(M), [1 2; 3 4], [2 1]); end
end

function Facs = arxtofactors(M)
  % The statistics form of the same factors (termcreate with the point
  % estimate written into LD is not needed: any statistics do).
  Facs = cell(size(M.Facs));
  for k = 1:numel(M.Facs)
    Facs{k} = termcreate(M.Facs{k}.ychn, M.Facs{k}.str);
  end
end

function check_target_layout
  M = twochannel(22);
  [out, A] = evalc('plantarget(M)');
  assert(isempty(strfind(out, 'inproper')), out);
  assert(A.type == 22);
  assert(isequal(A.states.strc, [1 2 1 2 0; 0 0 1 1 1]));
  assert(isequal(A.states.outs, [1 2]));
  assert(isequal(A.states.xxx, M.states.modelled) && isequal(A.states.modelled, M.states.modelled));
  assert(isequal(fieldnames(A.states)', {'modelled', 'notmodelled', 'xxx', 'sortcoms', 'facs', 'maxtd', 'strc', 'outs', ...
                                          'comconst', 'ufc', 'comkern', 'kern', 'kernconst', 'reserved', 'idealchns'}));
  assert(A.states.maxtd == 1);
  assert(isequal(A.states.sortcoms, M.states.sortcoms) && isequal(A.states.facs, M.states.facs));
  assert(isequal(A.coms, M.coms));
  assert_layout(A);
  for k = 1:numel(A.Facs)
    assert(strcmp(A.Facs{k}.states.reserved, 'reserved'));
    assert(isequal(A.Facs{k}.Eth, M.Facs{k}.Eth));
  end
  assert(isequal(A.Facs{1}.states.pEth, [2 3]));   % (2,0) and (1,1)
  % A type-21 mixture is converted to the point form first.
  B = plantarget(twochannel(21));
  assert(B.type == 22 && B.Facs{1}.type == 2 && isequal(B.states.strc, A.states.strc));
  assert_layout(B);
end

function check_target_rearranged
  % uchns = 1: the order is [2 1] while component 1's first factor models
  % channel 1, so the mixture is projected onto that order.
  M = twochannel(22);
  [out, A] = evalc('plantarget(M, 1)');
  assert(strcmp(out, "inproper order of channels, changing order.\n"), out);
  assert(A.type == 122);
  assert(isequal(A.states.predicted, [2 1]));
  assert(isequal(A.states.strc, [2 1 2 1 0; 0 0 1 1 1]));
  assert(isequal(A.states.outs, 2));
  assert(isequal(fieldnames(A.states)', {'modelled', 'notmodelled', 'predicted', 'incondition', ...
                                          'zerodelayed', 'comaux', 'strc', 'outs', 'comconst', 'ufc', ...
                                          'comkern', 'kern', 'kernconst', 'reserved', 'idealchns'}));
  for c = 1:2
    assert(isequal(cellfun(@(F) F.ychn, A.Facs(A.coms(c, :))), [2 1]));
  end
  assert_layout(A);
  % Component 1 projected by hand: y1 = 0.3 y2 + 0.5 y1(t-1) + e1 (var
  % 0.2), y2 = 0.7 y2(t-1) + 0.1 + e2 (var 0.4). Channel 1 comes last: its
  % marginal regression on the past; channel 2 first: given y1 as well.
  at = @(F, ch, dl) F.Eth(F.str(1, :) == ch & F.str(2, :) == dl);
  G1 = A.Facs{A.coms(1, 2)}; G2 = A.Facs{A.coms(1, 1)};
  v1 = 0.2 + 0.09 * 0.4; k = 0.3 * 0.4 / v1;
  assert(abs(at(G1, 2, 1) - 0.21) < 1e-12 && abs(at(G1, 1, 1) - 0.5) < 1e-12);
  assert(abs(at(G1, 0, 1) - 0.03) < 1e-12 && abs(G1.cove - v1) < 1e-12);
  assert(abs(at(G2, 1, 0) - k) < 1e-12 && abs(G2.cove - (0.4 - k * 0.3 * 0.4)) < 1e-12);
  assert(abs(at(G2, 2, 1) - (0.7 - k * 0.21)) < 1e-12 && abs(at(G2, 1, 1) + k * 0.5) < 1e-12);
end

function check_target_factor_states
  % Every factor of a laid-out mixture gets a states record: {reserved,
  % pEth} for those the components name, reserved alone for one no
  % component names, and a factor's own states record keeps its fields
  % with pEth added after them. (A rearranged mixture holds the
  % projection's factors, each named by a component.) The input is left
  % as it was.
  M = twochannel(22);
  M.Facs{5} = dyad_pointfactor(1, [0; 1], 2, 1);                       % named by no component
  M.Facs{3}.states = struct('reserved', 'mine', 'note', 7);
  M0 = M;
  A = plantarget(M);
  assert(isequal(M, M0));
  for k = 1:numel(A.Facs)
    st = A.Facs{k}.states;
    if k == 3
      assert(isequal(fieldnames(st)', {'reserved', 'note', 'pEth'}) && strcmp(st.reserved, 'mine'));
    elseif k <= 4
      assert(isequal(fieldnames(st)', {'reserved', 'pEth'}) && strcmp(st.reserved, 'reserved'));
    else
      assert(isequal(fieldnames(st)', {'reserved'}) && strcmp(st.reserved, 'reserved'));
    end
  end
  [~, B] = evalc('plantarget(M, 1)');
  assert(isequal(M, M0));
  assert_layout(B);
end

function check_target_strc_given
  M = twochannel(22);
  strc = [1 2 2 1 0; 0 0 1 1 1];
  [out, A] = evalc('plantarget(M, [], strc)');
  assert(isempty(out) && A.type == 22 && isequal(A.states.strc, strc));
  assert_layout(A);
  assert(isequal(A.Facs{2}.states.pEth, [3 5]));
end

function check_target_errors
  M = twochannel(22);
  dyad_expect_error(@() plantarget(), 'plantarget', 'use: aMix = plantarget(Mix, uchns, strc)');
  dyad_expect_error(@() plantarget(M, 3), 'plantarget', 'incompatible dimensions');
  dyad_expect_error(@() plantarget(M, [1 1]), 'plantarget', 'incompatible dimensions');
  dyad_expect_error(@() plantarget(M, [], [1 2 1 0; 0 0 1 1]), 'plantarget', ...
                    'target structure does not contain a source element');
  dyad_expect_error(@() plantarget(M, [], [1; 0]), 'plantarget', ...
                    'strc must have at least 2 columns: one per channel of the data record first');
  dyad_expect_error(@() plantarget(M, [], [1 2 3]), 'plantarget', 'strc must be a real matrix of 2 rows');
  dyad_expect_error(@() plantarget(M, 'a'), 'plantarget', 'uchns must be a real row of channel numbers');
  dyad_expect_error(@() plantarget(5), 'plantarget', 'Mix must be a mixture structure');
  dyad_expect_error(@() plantarget(rmfield(M, 'type')), 'plantarget', 'Mix.type must be a mixture type code');
  bad = M; bad.coms(1, 2) = 7;
  dyad_expect_error(@() plantarget(bad), 'plantarget', 'Mix.coms(1, 2) = 7 is not a factor of Facs (1..4)');
  bad = M; bad.states = rmfield(bad.states, 'sortcoms');
  dyad_expect_error(@() plantarget(bad), 'plantarget', 'Mix.states has no field sortcoms');
  dyad_expect_error(@() plantarget(setfield(M, 'type', 25)), 'plantarget', 'not a mixture');
  try
    [a, b] = plantarget(M);
    error('two outputs accepted');
  catch err
    assert(strcmp(err.message, 'plantarget: plantarget gives one output, aMix'), err.message);
  end
end

function check_matvcat
  p = probe();
  A = [1 2 3; 4 5 6]; B = [7 8 9];
  assert(isequal(p('matvcat', A, B), [A; B]));
  assert(isequal(p('matvcat', zeros(0, 2), [1 2]), [1 2]));
  dyad_expect_error(@() p('matvcat', A, [1 2]), 'targetprobe', 'incompatible dimensions');
end

% ------------------------------------------------------------------ LQ gains

% The system y(t) = A(1)*y(t-1) + ... + b*u(t) + e, one component, input
% channel 2, and the ideal y ~ N(0, ry), u ~ N(0, ru).
function [aMix, aMixu] = lqsystem(a, b, ry, ru)
  na = numel(a);
  Fy = dyad_pointfactor(1, [2, ones(1, na); 0, 1:na], [b, a], 0.5);
  Fu = dyad_pointfactor(2, [0; 1], 0, 1);
  aMix = withdesign(plantarget(blendbuild({Fy, Fu}, [1 2], 1), 2), 1, [1 2]);
  Iy = dyad_pointfactor(1, [0; 1], 0, ry); Iu = dyad_pointfactor(2, [0; 1], 0, ru);
  aMixu = withdesign(plantarget(blendbuild({Iy, Iu}, [1 2], 1), 2, aMix.states.strc), 1, []);
end

% The steady state of the Riccati equation of the LQ problem in the state
% x(t) = (y(t-1), ..., y(t-na)): x(t+1) = Ax + Bu, the loss q*y(t)^2 +
% r*u^2 with y(t) = Cx + b*u, by iterating the value matrix P.
function [K, Huu] = lqgain(a, b, ry, ru)
  na = numel(a); q = 1 / ry; r = 1 / ru;
  A = [a(:)'; eye(na - 1, na)]; B = [b; zeros(na - 1, 1)];
  C = a(:)'; P = zeros(na);
  for k = 1:5000
    Huu = r + q * b^2 + B' * P * B;
    Hux = q * b * C + B' * P * A;
    K = Hux / Huu;
    Pn = q * (C' * C) + A' * P * A - Hux' * K;
    if max(abs(Pn(:) - P(:))) <= 1e-15 * max(abs(Pn(:))), P = Pn; break; end
    P = Pn;
  end
  Huu = r + q * b^2 + B' * P * B;
  K = (q * b * C + B' * P * A) / Huu;
end

function check_lq_one_lag
  cases = [0.8 0.5 0.1 2; 1.2 1.0 1 1; -0.5 2 0.3 0.05];
  for k = 1:rows(cases)
    a = cases(k, 1); b = cases(k, 2); ry = cases(k, 3); ru = cases(k, 4);
    [aMix, aMixu] = lqsystem(a, b, ry, ru);
    R = planjoint(aMix, aMixu, 1);
    F = R.Facs{R.coms(1, 2)};
    assert(isequal(F.str, [1 2 0; 1 1 1]) && F.ychn == 2);
    assert(isequal(F.states.pEth, [3 4 5]));
    [K, Huu] = lqgain(a, b, ry, ru);
    assert(abs(F.Eth(1) + K) <= 1e-8 * max(1, abs(K)), 'case %d: %.15g against %.15g', k, F.Eth(1), -K);
    assert(abs(F.Eth(2)) <= 1e-12 && abs(F.Eth(3)) <= 1e-12);
    assert(abs(F.cove - 1 / Huu) <= 1e-8 / Huu);
    % The system factor of the output is kept.
    assert(isequal(R.Facs{R.coms(1, 1)}, aMix.Facs{aMix.coms(1, 1)}));
  end
end

function check_lq_two_lags
  cases = [1.1 -0.3 0.5 0.2 1; 0.5 0.4 1.5 1 0.1];
  for k = 1:rows(cases)
    a = cases(k, 1:2); b = cases(k, 3); ry = cases(k, 4); ru = cases(k, 5);
    [aMix, aMixu] = lqsystem(a, b, ry, ru);
    assert(isequal(aMix.states.strc, [1 2 1 2 1 2 0; 0 0 1 1 2 2 1]));
    R = planjoint(aMix, aMixu, 1);
    F = R.Facs{R.coms(1, 2)};
    K = lqgain(a, b, ry, ru);
    % positions 3..7: y(t-1), u(t-1), y(t-2), u(t-2), 1
    assert(abs(F.Eth(1) + K(1)) <= 1e-8 * max(1, abs(K(1))), 'case %d y(t-1): %.15g against %.15g', k, F.Eth(1), -K(1));
    assert(abs(F.Eth(3) + K(2)) <= 1e-8 * max(1, abs(K(2))), 'case %d y(t-2): %.15g against %.15g', k, F.Eth(3), -K(2));
    assert(all(abs(F.Eth([2 4 5])) <= 1e-12));
  end
end

% ------------------------------------------------------------------ dense check

function compare_dense(R, D, aMix, ncom, what)
  d = columns(aMix.states.strc); n = d - 1;
  assert_near(R.states.comconst, D.q, 1e-9, [what ' comconst']);
  Kf = fullform(R.states.kern);
  assert_near(Kf(1:n, 1:n), D.K, 1e-9, [what ' kern']);
  assert(all(Kf(d, :) == 0) && all(Kf(:, d) == 0), [what ': kern has a constant row']);
  for c = 1:ncom
    L = R.states.comkern{c};
    assert(L(d, d) == 0);
    s = numel(aMix.states.xxx);
    Lq = fullform([L(s+1:d, s+1:d-1), zeros(d - s, 1)]);
    assert_near(Lq(1:end-1, 1:end-1), D.Q{c}(s+1:n, s+1:n), 1e-9, [what ' comkern']);
  end
end

function check_joint_dense
  randn('state', 31); rand('state', 31);
  for trial = 1:6
    ncom = 1 + mod(trial, 3);
    [aMix, aMixu] = dyad_randproblem(ncom, false);
    ufc = 0.2 + rand(1, ncom);
    hz = {[200 1], [3 4], [7 2], 5, [1 1], [2 3]}{trial};
    R = planjoint(aMix, aMixu, ufc, hz);
    D = dyad_densejoint(aMix, aMixu, ufc, hz, false);
    compare_dense(R, D, aMix, ncom, sprintf('trial %d', trial));
    assert(R.states.kernconst == 0);
    d = columns(aMix.states.strc);
    for c = 1:ncom
      F = R.Facs{R.coms(c, 3)};
      assert(F.ychn == 3 && isequal(F.str, aMix.states.strc(:, 4:d)));
      assert_near(F.Eth, -D.G{c}(3, 4:d), 1e-9, 'designed Eth');
      assert(abs(F.cove - 1 / D.D(c, 3)) <= 1e-9 / D.D(c, 3));
      assert(isequal(F.states.pEth, 4:d));
      assert(isequal(R.Facs{R.coms(c, 1)}, aMix.Facs{aMix.coms(c, 1)}));
    end
  end
  % The default horizon is [200, 1].
  R1 = planjoint(aMix, aMixu, ufc);
  R2 = planjoint(aMix, aMixu, ufc, [200 1]);
  R3 = planjoint(aMix, aMixu, ufc, []);
  assert(isequal(R1, R2) && isequal(R1, R3));
end

function check_two_inputs
  % Output 1 on the inputs 2 and 3 (at delay 0) and its past; the ideal of
  % input 2 regresses on input 3. The designed chain (u3 from the past,
  % then u2 given u3) must give the joint minimiser of the loss.
  F1 = dyad_pointfactor(1, [2 3 1 0; 0 0 1 1], [0.5 0.7 0.8 0.3], 0.3);
  F2 = dyad_pointfactor(2, [3 1 0; 0 1 1], [0.4 0.2 0.1], 1);
  F3 = dyad_pointfactor(3, [1 0; 1 1], [0.1 0], 1);
  aMix = withdesign(plantarget(blendbuild({F1, F2, F3}, [1 2 3], 1), [2 3]), 1, [1 2 3]);
  strc = aMix.states.strc; d = columns(strc);
  assert(isequal(strc, [1 2 3 1 2 3 0; 0 0 0 1 1 1 1]) && isequal(aMix.states.outs, 1));
  I1 = dyad_pointfactor(1, [0; 1], 2, 0.1); I2 = dyad_pointfactor(2, [3 0; 0 1], [0.5 1], 2); I3 = dyad_pointfactor(3, [0; 1], -1, 3);
  aMixu = withdesign(plantarget(blendbuild({I1, I2, I3}, [1 2 3], 1), [2 3], strc), 1, []);
  % One step: the loss (y - 2)^2/0.1 + (u2 - 0.5 u3 - 1)^2/2 + (u3 + 1)^2/3
  % with y = 0.5 u2 + 0.7 u3 + 0.8 y(t-1) + 0.3, at y(t-1) = 0; and u3 at
  % y(t-1) = 1 (the constant of the gain).
  R = planjoint(aMix, aMixu, 1, [1 1]);
  A = [0.5 0.7; 1 -0.5; 0 1]; w = [1 / 0.1; 1 / 2; 1 / 3];
  for y1 = [0 1]
    u = (A' * diag(w) * A) \ (A' * diag(w) * [1.7 - 0.8 * y1; 1; -1]);
    u3 = R.Facs{3}.Eth * [y1; 0; 0; 1];
    u2 = R.Facs{2}.Eth * [u(2); y1; 0; 0; 1];
    assert(abs(u3 - u(2)) < 1e-12 && abs(u2 - u(1)) < 1e-12, 'y(t-1) = %g: [%.15g %.15g] against [%.15g %.15g]', y1, u2, u3, u);
  end
  R = planjoint(aMix, aMixu, 1, [50 1]);
  D = dyad_densejoint(aMix, aMixu, 1, [50 1], false);
  assert_near(R.Facs{2}.Eth, -D.G{1}(2, 3:d), 1e-9, 'input 2');
  assert_near(R.Facs{3}.Eth, -D.G{1}(3, 4:d), 1e-9, 'input 3');
  assert_near(R.states.comconst, D.q, 1e-9, 'two inputs comconst');
end

function check_basic_dense
  randn('state', 32); rand('state', 32);
  for trial = 1:4
    ncom = 1 + mod(trial, 3);
    % Three outputs: the mixture of the random problem with no input.
    [aMix, aMixu] = dyad_randproblem(ncom, false);
    P = plantarget(blendbuild(aMix.Facs, aMix.coms, ones(1, ncom)), [], aMix.states.strc);
    P = withdesign(P, ncom, [1 3]);
    aMixu.Facs{3} = dyad_pointfactor(3, [0; 1], 1, 0.5); aMixu.Facs{3}.states = struct('reserved', 'reserved', 'pEth', columns(P.states.strc));
    ufc = 0.2 + rand(1, ncom);
    hz = {[200 1], [3 4], [5 2], [1 1]}{trial};
    R = planbasic(P, aMixu, ufc, hz);
    D = dyad_densejoint(P, aMixu, ufc, hz, true);
    compare_dense(R, D, P, ncom, sprintf('basic trial %d', trial));
    assert(R.states.kernconst == 0);   % not written
    assert(isequal(R.Facs, P.Facs));
  end
end

% ------------------------------------------------------------------ ufc

function check_ufc
  randn('state', 33); rand('state', 33);
  [aMix, aMixu] = dyad_randproblem(2, false);
  assert(isequal(planjoint(aMix, aMixu, [2 2]), planjoint(aMix, aMixu, [0.5 0.5])));
  [aMix3, aMixu3] = dyad_randproblem(3, false);
  assert(isequal(planjoint(aMix3, aMixu3, [0 0 1]), planjoint(aMix3, aMixu3, [0; 0; 7])));
  msg = sprintf('ufc was not correcly set, define it as a vector\n of a length "ncom" having at least one nonzero element\n or use a function planweights');
  for cmd = {@planjoint, @planbasic}
    f = cmd{1}; name = func2str(f);
    dyad_expect_error(@() f(aMix, aMixu), name, msg);
    dyad_expect_error(@() f(aMix, aMixu, [0 0]), name, msg);
    dyad_expect_error(@() f(aMix, aMixu, 1), name, msg);          % fewer than ncom
    dyad_expect_error(@() f(aMix, aMixu, [1 NaN]), name, msg);
    dyad_expect_error(@() f(aMix, aMixu, [1 -1]), name, msg);     % no sum to divide by
    dyad_expect_error(@() f(aMix, aMixu, 'ab'), name, msg);
  end
end

function check_ufc_zero_component
  randn('state', 34); rand('state', 34);
  [aMix, aMixu] = dyad_randproblem(3, false);
  R = planjoint(aMix, aMixu, [1 0 1]);
  D = dyad_densejoint(aMix, aMixu, [1 0 1], [200 1], false);
  assert(R.states.comconst(2) == 1e30);
  assert(all(R.states.comkern{2}(:) == 0));
  assert(isequal(R.Facs(R.coms(2, :)), aMix.Facs(aMix.coms(2, :))));
  assert(! isequal(R.Facs{R.coms(1, 3)}, aMix.Facs{aMix.coms(1, 3)}));
  compare_dense(R, D, aMix, 3, 'ufc(2) = 0');
end

function check_fallback_notice
  randn('state', 35); rand('state', 35);
  [aMix, aMixu] = dyad_randproblem(2, false);
  P = plantarget(blendbuild(aMix.Facs, aMix.coms, [1 1]), [], aMix.states.strc);
  P = withdesign(P, 2, [1 2]);
  % The only wanted component costs far more than the other one: its
  % weight underflows and the kernels alone decide, at every period end.
  aMixu.states.comconst = [3000 0];
  [out, R] = evalc('planbasic(P, aMixu, [1 0], [3 4])');
  assert(strcmp(out, repmat(sprintf('ufc not set correctly\n'), 1, 3)), out);
  D = dyad_densejoint(P, aMixu, [1 0], [3 4], true);
  compare_dense(R, D, P, 2, 'fallback');
  % planjoint: the wanted component costs far more; the other one's
  % user's weight is the smallest double, which times the square root of
  % its input pivot (0.01: only the input's ideal, 1/r_u, acts on it)
  % rounds to 0.
  aMixu.states.comkern{2} = zeros(columns(aMix.states.strc));
  aMixu.Facs{3}.cove = 100;
  for j = 1:2
    G = aMix.Facs{aMix.coms(2, j)};
    G.Eth(G.str(1, :) == 3) = 0;
    aMix.Facs{aMix.coms(2, j)} = G;
  end
  ufc = [1 realmin() * eps()];
  assert(ufc(2) > 0 && ufc(2) * 0.1 == 0);
  [out, R] = evalc('planjoint(aMix, aMixu, ufc, [2 1])');
  assert(strcmp(out, repmat(sprintf('ufc not set correctly\n'), 1, 2)), out);
  D = dyad_densejoint(aMix, aMixu, ufc, [2 1], false);
  assert_near(R.states.comconst, D.q, 1e-9, 'planjoint fallback comconst');
  assert(abs(D.D(2, 3) - 0.01) < 1e-12);
end

function check_shared_input
  randn('state', 36); rand('state', 36);
  [aMix, aMixu] = dyad_randproblem(3, true);
  shared = aMix.coms(1, 3);
  assert(all(aMix.coms(:, 3) == shared));
  R = planjoint(aMix, aMixu, [1 1 1], [20 1]);
  D = dyad_densejoint(aMix, aMixu, [1 1 1], [20 1], false);
  d = columns(aMix.states.strc);
  F = R.Facs{shared};
  assert_near(F.Eth, -D.G{3}(3, 4:d), 1e-9, 'shared factor: the last component''s design');
  assert(max(abs(D.G{3}(3, :) - D.G{1}(3, :))) > 1e-6);   % the designs differ
  R = planjoint(aMix, aMixu, [1 1 0], [20 1]);
  D = dyad_densejoint(aMix, aMixu, [1 1 0], [20 1], false);
  assert_near(R.Facs{shared}.Eth, -D.G{2}(3, 4:d), 1e-9, 'shared factor with ufc(3) = 0');
end

function check_start_choice
  randn('state', 37); rand('state', 37);
  [aMix, aMixu] = dyad_randproblem(2, false);
  d = columns(aMix.states.strc);
  aMixu.states.kern = triu(randn(d), 1) + diag(rand(d, 1));
  aMixu.states.kernconst = 5;
  R0 = planjoint(aMix, aMixu, [1 1], [4 1]);
  assert(isequal(planjoint(aMix, aMixu, [1 1], [4 1], 0), R0));
  assert(isequal(planjoint(aMix, aMixu, [1 1], [4 1], false), R0));
  % The ideal's kern and kernconst are not read by default.
  U = aMixu; U.states = rmfield(U.states, {'kern', 'kernconst'});
  assert(isequal(planjoint(aMix, U, [1 1], [4 1]), R0));
  R1 = planjoint(aMix, aMixu, [1 1], [4 1], 1);
  assert(R1.states.kernconst == 5 && R0.states.kernconst == 0);
  assert(! isequal(R1.states.comconst, R0.states.comconst));
  % A zero starting kernel: only kernconst differs.
  aMixu.states.kern = zeros(d);
  R2 = planjoint(aMix, aMixu, [1 1], [4 1], true);
  assert(isequal(R2.states.comconst, R0.states.comconst) && R2.states.kernconst == 5);
  % planbasic: the starting constant enters the first period's constants.
  P = withdesign(plantarget(blendbuild(aMix.Facs, aMix.coms, [1 1]), [], aMix.states.strc), 2, 1);
  B0 = planbasic(P, aMixu, [1 1], [1 1]);
  B1 = planbasic(P, aMixu, [1 1], [1 1], 1);
  assert_near(B1.states.comconst - B0.states.comconst, [5 5], 1e-12, 'planbasic start');
  msg = 'the fifth input must be 0 (the mixed kernel starts from zero) or 1 (from aMixu.states.kern and kernconst)';
  dyad_expect_error(@() planjoint(aMix, aMixu, [1 1], [4 1], 2), 'planjoint', msg);
  dyad_expect_error(@() planjoint(aMix, aMixu, [1 1], [4 1], [0 1]), 'planjoint', msg);
  dyad_expect_error(@() planjoint(aMix, aMixu, [1 1], [4 1], 'x'), 'planjoint', msg);
  dyad_expect_error(@() planjoint(aMix, U, [1 1], [4 1], 1), 'planjoint', 'aMixu.states has no field kern');
end

function check_strategy_errors
  randn('state', 38); rand('state', 38);
  [aMix, aMixu] = dyad_randproblem(2, false);
  A = aMix; A.states.idealchns = [1 4];
  dyad_expect_error(@() planjoint(A, aMixu, [1 1]), 'planjoint', ...
                    'aMix.states.idealchns(2) = 4 is not a channel of the data record (aMix.states.xxx)');
  dyad_expect_error(@() planbasic(A, aMixu, [1 1]), 'planbasic', ...
                    'aMix.states.idealchns(2) = 4 is not a position of the data record (1..3)');
  U = aMixu; U.Facs{1}.cove = 0; U.Facs{3}.cove = 0;
  dyad_expect_error(@() planjoint(aMix, U, [1 1]), 'planjoint', 'aMixu not correctly set, Facs{.}.cove must be >0');
  A = aMix; A.states.idealchns = [];
  dyad_expect_error(@() planjoint(A, aMixu, [1 1]), 'planjoint', 'aMixu not correctly set, Facs{.}.cove must be >0');
  dyad_expect_error(@() planjoint(aMix, aMixu, [1 1], [NaN 1]), 'planjoint', ...
                    'the horizon must be [periods, steps per period] or a number of steps');
  % A horizon of 0 or less runs no step.
  R = planjoint(aMix, aMixu, [1 1], [0 1]);
  assert(isequal(R.states.comconst, [0 0]) && all(R.states.kern(:) == 0));
  R = planjoint(aMix, aMixu, [1 1], [-3 -4]);
  assert(isequal(R.states.comconst, [0 0]));
  A = aMix; A.states = rmfield(A.states, 'outs');
  dyad_expect_error(@() planjoint(A, aMixu, [1 1]), 'planjoint', 'aMix.states has no field outs');
  A = aMix; A.coms(2, 3) = 99;
  dyad_expect_error(@() planjoint(A, aMixu, [1 1]), 'planjoint', ...
                    'aMix.coms(2, 3) = 99 is not a factor of aMix.Facs (1..6)');
  U = aMixu; U.states.comkern = {zeros(3)};
  dyad_expect_error(@() planjoint(aMix, U, [1 1]), 'planjoint', 'aMixu.states.comkern must be a cell of at least 2 kernels');
  U.states.comkern = {zeros(3), zeros(3)};
  dyad_expect_error(@() planjoint(aMix, U, [1 1]), 'planjoint', 'aMixu.states.comkern{1} must be a real 10 x 10 matrix');
  % An input whose factor was taken out of the component.
  A = aMix; A.Facs{A.coms(1, 3)}.ychn = 9;
  dyad_expect_error(@() planjoint(A, aMixu, [1 1], [2 1]), 'planjoint', 'component 1 has no factor of channel 3 to replace');
end

% ------------------------------------------------------------------ putcomfac

function R = put(varargin)
  p = probe();
  R = p('putcomfac', varargin{:});
end

function check_putcomfac
  p = probe();
  M = plantarget(twochannel(22));
  F = dyad_pointfactor(2, [1 2 0; 1 1 1], [0.1 0.2 0.3], 0.7);
  R = p('putcomfac', M, 2, F);
  assert(isequal(R.Facs{4}.Eth, F.Eth) && isequal(R.Facs{4}.states.pEth, [3 4 5]));
  assert(strcmp(R.Facs{4}.states.reserved, 'reserved'));
  assert(isequal(R.Facs([1 2 3]), M.Facs([1 2 3])) && isequal(R.coms, M.coms));
  % A factor that carries states keeps them and gets pEth.
  G = F; G.states = struct('pstr', [1 2 3]);
  R = p('putcomfac', M, 1, G);
  assert(isequal(R.Facs{2}.states.pstr, [1 2 3]) && isequal(R.Facs{2}.states.pEth, [3 4 5]));
  dyad_expect_error(@() p('putcomfac', M, 1), 'targetprobe', '3 inputs required');
  dyad_expect_error(@() p('putcomfac', M, 1, F, 4), 'targetprobe', '3 inputs required');
  try
    p('putcomfac', M, 1, F);
    error('no output accepted');
  catch err
    assert(strcmp(err.message, 'targetprobe: 1 output argument required'), err.message);
  end
  dyad_expect_error(@() put(M, 1, dyad_pointfactor(5, [1; 1], 1, 1)), 'targetprobe', ...
                    'component 1 has no factor of channel 5 to replace');
  dyad_expect_error(@() put(M, 3, F), 'targetprobe', 'component 3 is not a row of Mix.coms (1..2)');
  dyad_expect_error(@() put(M, 1, dyad_pointfactor(2, [1; 3], 1, 1)), 'targetprobe', ...
                    'target structure does not contain a source element');
end

% ------------------------------------------------------------------ inputs

function check_inputs_unchanged
  randn('state', 39); rand('state', 39);
  M = twochannel(22); M0 = M;
  A = plantarget(M, 1); assert(isequal(M, M0));
  A = plantarget(M, [], [1 2 1 2 0; 0 0 1 1 1]); assert(isequal(M, M0));
  [aMix, aMixu] = dyad_randproblem(2, true);
  aMixu.states.kern = zeros(columns(aMix.states.strc)); aMixu.states.kernconst = 1;
  a0 = aMix; u0 = aMixu; f = [1 2]; f0 = f; h = [3 4]; h0 = h;
  R = planjoint(aMix, aMixu, f, h, 1);
  assert(isequal(aMix, a0) && isequal(aMixu, u0) && isequal(f, f0) && isequal(h, h0));
  R = planbasic(aMix, aMixu, f, h, 1);
  assert(isequal(aMix, a0) && isequal(aMixu, u0) && isequal(f, f0) && isequal(h, h0));
  p = probe();
  F = dyad_pointfactor(3, aMix.states.strc(:, 4:end), zeros(1, 7), 1); F0 = F;
  R = p('putcomfac', aMix, 1, F);
  assert(isequal(aMix, a0) && isequal(F, F0));
end

function check_help
  for c = {'plantarget', 'planjoint', 'planbasic'}
    h = help(c{1});
    assert(! isempty(strfind(h, [c{1} '('])), 'help of %s has no usage', c{1});
    assert(! isempty(strfind(h, 'Messages')), 'help of %s lists no messages', c{1});
    lines = strsplit(h, "\n");
    at = find(! cellfun(@isempty, regexp(lines, '^\s*Example')), 1);
    stop = find(! cellfun(@isempty, regexp(lines, '^\s*Messages')), 1);
    evalc(strjoin(lines(at+1:stop-1), "\n"));
  end
end
