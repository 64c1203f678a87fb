function checks = test_strategy
  % The strategy design on systems without delayed positions (the best
  % input is the same at every step: a closed form), the offsets of two
  % inputs against a least-squares (LQ) recursion over the whole state
  % written here, and systems with delayed positions designed exactly as
  % the table kept in data/delayed_designs.bin says. The design records
  % are read by name: filled in any order, or built by position in the
  % order the commands once read them, they design the same.
  checks = {@check_static_one_input, @check_static_two_by_two, @check_static_basic_weights, ...
            @check_two_input_offsets, @check_delayed_as_before, @check_records_by_name, ...
            @check_records_in_the_old_order};
end

% ------------------------------------------------------------------ helpers

function M = withdesign(M, ncom, idealchns)
  d = columns(M.states.strc);
  M.states.comconst = zeros(1, ncom); M.states.x10 = zeros(1, ncom);
  M.states.comkern = repmat({zeros(d)}, 1, ncom); M.states.kern = zeros(d);
  M.states.kernconst = 0; M.states.x14 = []; M.states.idealchns = idealchns;
end

function th = thetaof(F, d)
  th = zeros(1, d);
  th(fix(F.states.pEth)) = F.Eth;
end

function assert_near(a, b, rel, what)
  scale = max(1, max(abs(b(:))));
  assert(all(size(a) == size(b)), '%s: sizes differ', what);
  err = max(abs(a(:) - b(:)));
  assert(err <= rel * scale, '%s: off by %g (scale %g)', what, err, scale);
end

% The horizons of the checks without delays: one and many periods, one
% and several steps per period.
function h = horizons
  h = {[1 1], [2 1], [5 1], [200 1], [1 3], [4 3]};
end

% ------------------------------------------------------------------ no delays

function check_static_one_input
  % y = 0.8 u + 0.5 + e, var e = 0.2; ideal y ~ N(1, 0.1), u ~ N(0.5, 2).
  % The best input at every step has the density f_I(u) exp(-KL(f(y|u) ||
  % f_I(y))): precision 0.8^2/0.1 + 1/2 = 6.9, mean (0.8*0.5/0.1 + 0.5/2)
  % / 6.9 = 4.25/6.9.
  aMix = withdesign(plantarget(blendbuild({dyad_pointfactor(1, [2 0; 0 1], [0.8 0.5], 0.2), dyad_pointfactor(2, [0; 1], 0, 1)}, ...
                                          [1 2], 1), 2), 1, 1);
  assert(isequal(aMix.states.strc, [1 2 0; 0 0 1]));
  aMixu = withdesign(plantarget(blendbuild({dyad_pointfactor(1, [0; 1], 1, 0.1), dyad_pointfactor(2, [0; 1], 0.5, 2)}, [1 2], 1), ...
                                2, aMix.states.strc), 1, []);
  for hz = horizons()
    R = planjoint(aMix, aMixu, 1, hz{1});
    F = R.Facs{R.coms(1, 2)};
    what = mat2str(hz{1});
    assert(isequal(F.str, [0; 1]) && F.ychn == 2, what);
    assert(abs(F.Eth - 4.25 / 6.9) <= 1e-12, '%s: mean %.15g', what, F.Eth);
    assert(abs(F.cove - 1 / 6.9) <= 1e-12, '%s: variance %.15g', what, F.cove);
    % The kernel constant: per step the minimum over u of the loss, over
    % the steps of one period, less 1 per entry of idealchns.
    q = 0.5^2 / 0.1 + log(0.1 / 0.2) + 0.2 / 0.1 + 0.5^2 / 2 + log(6.9 * 2) - 8.5^2 / (4 * 6.9);
    want = hz{1}(2) * q - 1;
    assert(abs(R.states.comconst - want) <= 1e-12 * hz{1}(2) * abs(q), ...
           '%s: constant %.15g against %.15g', what, R.states.comconst, want);
  end
end

function check_static_two_by_two
  % Outputs y1 (regressing on y2 and both inputs) and y2 (on both inputs),
  % inputs u3, u4; ideals with levels, the ideal of u3 regressing on u4.
  % With no dynamics the joint input law is normal with precision M =
  % G' W G and mean M \ G' W h, G, h and W the rows of the quadratic loss
  % over (u3, u4) (y2 substituted into y1's mean); the designed factors are
  % its chain: u3 | u4 and u4.
  b = 0.6; A1 = [0.5 -0.3]; c1 = 0.2; A2 = [0.4 0.9]; c2 = -0.1; r1 = 0.3; r2 = 0.5;
  m1 = 1; m2 = -0.5; rI1 = 0.2; rI2 = 0.4; th = 0.7; mu3 = 0.3; ru3 = 2; mu4 = -1; ru4 = 1.5;
  Fs = {dyad_pointfactor(1, [2 3 4 0; 0 0 0 1], [b A1 c1], r1), dyad_pointfactor(2, [3 4 0; 0 0 1], [A2 c2], r2), ...
        dyad_pointfactor(3, [4 0; 0 1], [0.1 0.2], 1), dyad_pointfactor(4, [0; 1], 0.3, 1)};
  aMix = withdesign(plantarget(blendbuild(Fs, [1 2 3 4], 1), [3 4]), 1, [1 2]);
  assert(isequal(aMix.states.strc, [1 2 3 4 0; 0 0 0 0 1]));
  Is = {dyad_pointfactor(1, [0; 1], m1, rI1), dyad_pointfactor(2, [0; 1], m2, rI2), dyad_pointfactor(3, [4 0; 0 1], [th mu3], ru3), ...
        dyad_pointfactor(4, [0; 1], mu4, ru4)};
  aMixu = withdesign(plantarget(blendbuild(Is, [1 2 3 4], 1), [3 4], aMix.states.strc), 1, []);
  G = [b * A2 + A1; A2; 1 -th; 0 1];
  h = [m1 - c1 - b * c2; m2 - c2; mu3; mu4];
  W = diag([1 / rI1, 1 / rI2, 1 / ru3, 1 / ru4]);
  M = G' * W * G; mu = M \ (G' * W * h); S = inv(M);
  for hz = horizons()
    R = planjoint(aMix, aMixu, 1, hz{1});
    F3 = R.Facs{R.coms(1, 3)}; F4 = R.Facs{R.coms(1, 4)};
    what = mat2str(hz{1});
    % u3 = mu(1) - M12/M11 (u4 - mu(2)) + noise of variance 1/M11.
    assert_near(F3.Eth, [-M(1, 2) / M(1, 1), mu(1) + M(1, 2) / M(1, 1) * mu(2)], 1e-12, [what ' u3']);
    assert(abs(F3.cove - 1 / M(1, 1)) <= 1e-12 / M(1, 1), '%s: u3 variance', what);
    assert_near(F4.Eth, mu(2), 1e-12, [what ' u4']);
    assert(abs(F4.cove - S(2, 2)) <= 1e-12 * S(2, 2), '%s: u4 variance %.15g', what, F4.cove);
  end
end

function check_static_basic_weights
  % planbasic and planweights without delays: every step adds the same
  % loss, the expectation and divergence of the two outputs (y1 on y2).
  Fs = {dyad_pointfactor(1, [2 0; 0 1], [0.5 0.2], 0.3), dyad_pointfactor(2, [0; 1], 0.4, 0.5)};
  aMix = withdesign(plantarget(blendbuild(Fs, [1 2], 1), []), 1, [1 2]);
  aMixu = withdesign(plantarget(blendbuild({dyad_pointfactor(1, [0; 1], 1, 0.2), dyad_pointfactor(2, [0; 1], -1, 0.4)}, [1 2], 1), ...
                                [], aMix.states.strc), 1, []);
  % 2 KL + 1 per output: y2 ~ N(0.4, 0.5) against N(-1, 0.4); y1 | y2 ~
  % N(0.5 y2 + 0.2, 0.3) against N(1, 0.2), its mean error over y2 of mean
  % 0.5*0.4 + 0.2 - 1 and variance 0.25*0.5.
  % Over one period, less 1 per entry of idealchns.
  q2 = 1.4^2 / 0.4 + log(0.4 / 0.5) + 0.5 / 0.4;
  q1 = (0.6^2 + 0.25 * 0.5) / 0.2 + log(0.2 / 0.3) + 0.3 / 0.2;
  for hz = horizons()
    R = planbasic(aMix, aMixu, 1, hz{1});
    want = hz{1}(2) * (q1 + q2) - 2;
    assert(abs(R.states.comconst - want) <= 1e-12 * hz{1}(2) * (q1 + q2), ...
           '%s: constant %.15g against %.15g', mat2str(hz{1}), R.states.comconst, want);
    assert(all(R.states.kern(:) == 0), 'a kernel over no delayed position');
  end
  % planweights: the constants settle at once (every iteration adds the
  % same loss), the one component keeps its weight.
  assert(isequal(planweights(aMix, aMixu), 1));
end

% ------------------------------------------------------------------ offsets

% The least-squares recursion over the whole state Psi, the constant
% entry included (V: d x d symmetric, the loss Psi' V Psi): the next
% step's kernel moved back over the delays, the expectation over every
% output factor a substitution, the ideals rank-one terms, every input
% eliminated in its turn. Returns the input laws of the last step (row i:
% Psi_i = G(i, :) Psi) and their pivots.
function [G, D] = lqlaws(aMix, aMixu, T)
  strc = aMix.states.strc; d = columns(strc);
  s = numel(aMix.states.xxx); no = numel(aMix.states.outs);
  V = zeros(d); G = zeros(s, d); D = zeros(1, s);
  for t = 1:T
    W = zeros(d); m = d - s;
    W(1:m-1, 1:m-1) = V(s+1:d-1, s+1:d-1);
    W(1:m-1, d) = V(s+1:d-1, d); W(d, 1:m-1) = V(d, s+1:d-1);
    for i = 1:no
      S = aMix.Facs{aMix.coms(1, i)};
      th = thetaof(S, d); th(1:i) = 0;
      Tm = eye(d); Tm(i, :) = th;
      W = Tm' * W * Tm;
      del = th - thetaof(aMixu.Facs{i}, d); del(1:i) = 0;
      W += del' * del / aMixu.Facs{i}.cove;
    end
    for i = no+1:s
      I = aMixu.Facs{i};
      b = -thetaof(I, d); b(1:i-1) = 0; b(i) = 1;
      W += b' * b / I.cove;
      D(i) = W(i, i);
      G(i, :) = -W(i, :) / W(i, i); G(i, i) = 0;
      W = W - W(:, i) * W(i, :) / W(i, i);
    end
    V = W;
  end
end

function check_two_input_offsets
  % One output on inputs 2 and 3 and its past, all with constants; the
  % ideal of input 2 regresses on input 3. The offset of the later input
  % holds the earlier input's cross term once (completing the earlier
  % square moved it into the linear terms).
  F1 = dyad_pointfactor(1, [2 3 1 0; 0 0 1 1], [0.5 0.7 0.8 0.3], 0.3);
  F2 = dyad_pointfactor(2, [3 1 0; 0 1 1], [0.4 0.2 0.1], 1);
  F3 = dyad_pointfactor(3, [1 0; 1 1], [0.1 0], 1);
  aMix = withdesign(plantarget(blendbuild({F1, F2, F3}, [1 2 3], 1), [2 3]), 1, [1 2 3]);
  strc = aMix.states.strc; d = columns(strc);
  I1 = dyad_pointfactor(1, [0; 1], 2, 0.1); I2 = dyad_pointfactor(2, [3 0; 0 1], [0.5 1], 2); I3 = dyad_pointfactor(3, [0; 1], -1, 3);
  aMixu = withdesign(plantarget(blendbuild({I1, I2, I3}, [1 2 3], 1), [2 3], strc), 1, []);
  for T = [1 2 30]
    R = planjoint(aMix, aMixu, 1, [T 1]);
    [G, D] = lqlaws(aMix, aMixu, T);
    what = sprintf('horizon %d', T);
    assert_near(R.Facs{2}.Eth, G(2, 3:d), 1e-10, [what ' u2']);
    assert_near(R.Facs{3}.Eth, G(3, 4:d), 1e-10, [what ' u3']);
    assert(abs(R.Facs{2}.cove - 1 / D(2)) <= 1e-10 / D(2) && abs(R.Facs{3}.cove - 1 / D(3)) <= 1e-10 / D(3));
    % The cross term subtracted a second time moves u3's offset away.
    U23 = -R.Facs{2}.Eth(1); y2 = -R.Facs{2}.Eth(end);
    twice = R.Facs{3}.Eth(end) + D(2) * y2 * U23 / D(3);
    assert(abs(twice - G(3, d)) > 0.1, '%s: the check cannot tell the two offsets apart', what);
  end
end

% ------------------------------------------------------------------ delays

function check_delayed_as_before
  % The table of designs with delayed positions, computed again, against
  % the values kept: the same bits on the machine type that made them,
  % the same values to rounding on another.
  here = fileparts(mfilename('fullpath'));
  kept = load(fullfile(here, 'data', 'delayed_designs.bin'));
  now = dyad_delayeddesigns();
  assert(isequal(size(now), size(kept.designs)));
  same = strcmp(kept.arch, computer());
  for k = 1:rows(now)
    assert(strcmp(now{k, 1}, kept.designs{k, 1}));
    a = now{k, 2}; b = kept.designs{k, 2};
    if same
      assert(isequal(a, b), '%s: not the same bits (largest difference %g)', now{k, 1}, max(abs(a(:) - b(:))));
    else
      assert_near(a, b, 1e-9, now{k, 1});
    end
  end
end

% ------------------------------------------------------------------ records

% A two-component system of output 1 and input 2 with delay 1, prepared
% by plantarget and planideal, every field filled by name.
function [aMix, aMixu] = namedproblem()
  randn('state', 71); rand('state', 71);
  Facs = {};
  for c = 1:2
    Facs = [Facs, {dyad_pointfactor(1, [2 1 2 0; 0 1 1 1], 0.4 * randn(1, 4), 0.2 + rand()), ...
                   dyad_pointfactor(2, [1 0; 1 1], 0.3 * randn(1, 2), 0.5 + rand())}];
  end
  aMix = plantarget(blendbuild(Facs, [1 2; 3 4], [1 2]), 2);
  aMix.states.idealchns = [1 2];
  aMixu = planideal(aMix, {dyad_pointfactor(2, [0; 1], 0.5, 2), dyad_pointfactor(1, [1 0; 1 1], [0.3 1], 0.1)});
  aMixu.states.comconst = [0.5 -0.2];
  d = columns(aMix.states.strc);
  for c = 1:2
    A = triu(0.3 * randn(d), 1) + diag(0.1 * rand(d, 1)); A(d, :) = 0; A(:, d) = 0;
    aMixu.states.comkern{c} = A;
  end
end

% The numbers a design reads off: results and designed factors.
function v = results(R)
  st = R.states;
  v = {st.comconst, st.comkern, st.kern};
  for k = 1:numel(R.Facs)
    v(end+1:end+3) = {R.Facs{k}.Eth, R.Facs{k}.cove, R.Facs{k}.states.pEth};
  end
end

function s = reversed(s)
  s = orderfields(s, numfields(s):-1:1);
end

function check_records_by_name
  [aMix, aMixu] = namedproblem();
  % plantarget wrote every field the design reads, by name.
  st = aMix.states;
  assert(all(isfield(st, {'comconst', 'ufc', 'comkern', 'kern', 'kernconst', 'reserved', 'idealchns'})));
  R0 = planjoint(aMix, aMixu, [1 2], [20 1]);
  B0 = planbasic(aMix, aMixu, [1 2], [3 2]);
  W0 = planweights(aMix, aMixu);
  assert(isequal(size(W0), [1 2]));
  % Every record with its fields in the reverse order, the factors too.
  A = reversed(aMix); A.states = reversed(A.states);
  U = reversed(aMixu); U.states = reversed(U.states);
  for k = 1:numel(A.Facs)
    A.Facs{k} = reversed(A.Facs{k}); A.Facs{k}.states = reversed(A.Facs{k}.states);
  end
  for k = 1:numel(U.Facs)
    U.Facs{k} = reversed(U.Facs{k});
  end
  assert(! strcmp(fieldnames(A.states){10}, 'ufc'));
  assert(isequal(results(planjoint(A, U, [1 2], [20 1])), results(R0)));
  assert(isequal(results(planbasic(A, U, [1 2], [3 2])), results(B0)));
  assert(isequal(planweights(A, U), W0));
  % ufc by name sets the length of the proposed weights; without it (and
  % a named field tenth) there is one per component.
  U.states.ufc = zeros(1, 4);
  assert(isequal(planweights(A, U), [W0 0 0]));
  U.states = rmfield(U.states, 'ufc');
  assert(isequal(planweights(A, U), W0));
  U.states.ufc = 1;
  dyad_expect_error(@() planweights(A, U), 'planweights', ...
                    'aMixu.states.ufc has 1 columns, fewer than the 2 components');
end

function check_records_in_the_old_order
  % Records built by position: the names read by name, two fields
  % without a meaning of their own at positions 10 and 14; the tenth
  % gives the length of planweights' result.
  [aMix, aMixu] = namedproblem();
  R0 = planjoint(aMix, aMixu, [1 2], [20 1]);
  W0 = planweights(aMix, aMixu);
  names = {'modelled', 'notmodelled', 'xxx', 'sortcoms', 'facs', 'maxtd', 'strc', 'outs', ...
           'comconst', 'f10', 'comkern', 'kern', 'kernconst', 'f14', 'idealchns'};
  % the layout's fields from st, the design's from ds
  old = @(st, ds, f10) cell2struct({st.modelled, st.notmodelled, st.xxx, st.sortcoms, st.facs, st.maxtd, ...
                                    st.strc, st.outs, ds.comconst, f10, ds.comkern, ds.kern, ds.kernconst, ...
                                    [], st.idealchns}, names, 2);
  A = aMix; A.states = old(aMix.states, aMix.states, []);
  U = aMixu; U.states = old(aMix.states, aMixu.states, zeros(1, 3));
  assert(isequal(results(planjoint(A, U, [1 2], [20 1])), results(R0)));
  assert(isequal(planweights(A, U), [W0 0]));
  U.states.f10 = 1;
  dyad_expect_error(@() planweights(A, U), 'planweights', ...
                    'the tenth field of aMixu.states has 1 columns, fewer than the 2 components');
end
