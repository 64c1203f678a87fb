function checks = test_forms
  % Model forms on the real host: every form a factor row, a matrix ARX
  % component or a mixture reaches by conversion must stand for the same
  % conditional density of the modelled channels given the regressors, as
  % computed here with Octave's own algebra from the packed fields.
  addpath(fullfile(getenv('DYAD_BINARY_DIR'), 'testmex'));
  checks = {@check_membercreatepoint, @check_shapemembernormal, @check_canonical_roundtrip, ...
            @check_shapereduce_marginal, @check_factor_statistics_roundtrip, ...
            @check_component_statistics_roundtrip, @check_com2com_models, @check_termlearn_factors, ...
            @check_chain_roundtrip, @check_factors_out_of_order, @check_mix2mix_models, @check_predictor_forms, ...
            @check_conversion_errors, @check_command_errors, @check_help};
end

% ---------------------------------------------------------------- fixtures

function ld = ldof(V)
  % LD factor (V = L'*D*L, L unit lower-triangular) packed in one matrix.
  n = rows(V);
  P = fliplr(eye(n));
  G = P * chol(P * V * P) * P;       % lower triangular, V = G'*G
  g = diag(G);
  L = diag(1 ./ g) * G;
  ld = tril(L, -1) + diag(g .^ 2);
end

function V = ldexpand(ld)
  L = tril(ld, -1) + eye(rows(ld));
  V = L' * diag(diag(ld)) * L;
end

function D = simulate(nsamp, seed)
  % Three channels of a stable ARX process with correlated noise.
  rand('seed', seed); randn('seed', seed);
  D = zeros(3, nsamp);
  N = [1 0 0; 0.6 1 0; -0.4 0.3 1] * diag([0.5 0.8 0.3]);
  for t = 2:nsamp
    D(:, t) = [0.5 0.1 0; -0.2 0.4 0.1; 0.3 0 -0.3] * D(:, t - 1) + [1; -0.5; 0.2] + N * randn(3, 1);
  end
end

function v = datavector(D, t, s)
  % Values of the structure s (2 x n) at sample t of D.
  v = zeros(columns(s), 1);
  for j = 1:columns(s)
    if s(1, j) == 0
      v(j) = s(2, j);
    else
      v(j) = D(s(1, j), t - s(2, j));
    end
  end
end

function V = learntstatistics(D, ychns, s, prior)
  % V = prior * I + the sum of d*d' over the records from 3 on, d the
  % channels ychns followed by the regressors s.
  V = prior * eye(numel(ychns) + columns(s));
  for t = 3:columns(D)
    d = [D(ychns, t); datavector(D, t, s)];
    V = V + d * d';
  end
end

function F = learnfactor(D, ychn, s, prior)
  % Statistics of a factor learnt from D: V = prior + sum of d*d'.
  V = learntstatistics(D, ychn, s, prior);
  F = struct('ychn', ychn, 'str', s, 'dfm', 1 + columns(D) - 2, 'type', 1, 'LD', ldof(V));
end

function C = learncomponent(D, ychns, s, prior)
  V = learntstatistics(D, ychns, s, prior);
  C = struct('ychns', ychns, 'str', s, 'dfm', 1 + columns(D) - 2, 'type', 13, 'LD', ldof(V));
end

function X = chainfactors(D)
  % Channels 1, 2, 3 in chain order over the common regressors R.
  R = [1 2 3 0; 1 1 1 1];
  X = {learnfactor(D, 1, [[2 3; 0 0] R], 1e-3), learnfactor(D, 2, [[3; 0] R], 1e-3), ...
       learnfactor(D, 3, R, 1e-3)};
end

function X = unevenfactors(D)
  % Triangular but not a chain: each factor has regressors of its own.
  X = {learnfactor(D, 1, [2 1 0; 0 1 1], 1e-3), learnfactor(D, 2, [3 2 3; 0 2 1], 1e-3), ...
       learnfactor(D, 3, [3 1; 1 2], 1e-3)};
end

% ---------------------------------------------------------------- models

function M = model(X)
  % The conditional density of the modelled channels given the regressors:
  % M.ch (ascending channels), M.reg (regressor codes channel*1000+delay,
  % ascending), M.A (coefficients, rows by M.ch, columns by M.reg), M.S
  % (noise covariance).
  if iscell(X)
    M = rowmodel(X);
    return;
  end
  t = mod(X.type, 100);
  switch t
    case 13
      [A, S] = statsmodel(X.LD, X.dfm, numel(X.ychns));
      M = normalise(X.ychns, X.str, A, S);
    case 14
      L = tril(X.cove, -1) + eye(rows(X.cove));
      M = normalise(X.ychns, X.str, X.Eth, L' * diag(diag(X.cove)) * L);
    case 19
      ny = rows(X.Eth);
      Ay = X.Eth(:, 1:ny);
      B = X.Eth(:, ny + 1:end);
      Ai = inv(Ay);
      M = normalise(X.ychns, X.str(:, ny + 1:end), -Ai * B, Ai * X.cove * Ai');
    otherwise
      error('no model for type %d', X.type);
  end
end

function [A, S] = statsmodel(LD, dfm, ny)
  V = ldexpand(LD);
  y = 1:ny;
  p = ny + 1:rows(V);
  A = (V(p, p) \ V(p, y))';
  S = (V(y, y) - V(y, p) * (V(p, p) \ V(p, y))) / dfm;
end

function M = rowmodel(X)
  % A row of single-output factors: (I - G) y = H psi + e.
  nf = numel(X);
  ch = cellfun(@(f) f.ychn, X);
  codes = [];
  for i = 1:nf
    s = X{i}.str;
    for j = 1:columns(s)
      if s(2, j) == 0 && any(ch == s(1, j)) && s(1, j) != 0
        continue;
      end
      codes(end + 1) = code(s(:, j));
    end
  end
  codes = unique(codes);
  G = zeros(nf);
  H = zeros(nf, numel(codes));
  sig = zeros(nf, 1);
  for i = 1:nf
    f = X{i};
    if mod(f.type, 100) == 1
      [th, sig(i)] = statsmodel(f.LD, f.dfm, 1);
    else
      th = f.Eth;
      sig(i) = f.cove;
    end
    for j = 1:columns(f.str)
      c = f.str(:, j);
      k = find(ch == c(1));
      if c(2) == 0 && !isempty(k) && c(1) != 0
        G(i, k) = G(i, k) + th(j);
      else
        H(i, codes == code(c)) = H(i, codes == code(c)) + th(j);
      end
    end
  end
  Mi = inv(eye(nf) - G);
  M = normalise(ch, decode(codes), Mi * H, Mi * diag(sig) * Mi');
end

function c = code(col)
  c = col(1) * 1000 + col(2);
end

function s = decode(codes)
  s = [floor(codes / 1000); codes - 1000 * floor(codes / 1000)];
end

function M = normalise(ch, s, A, S)
  [M.ch, p] = sort(ch(:)');
  codes = arrayfun(@(j) code(s(:, j)), 1:columns(s));
  [M.reg, q] = sort(codes);
  M.A = A(p, q);
  M.S = S(p, p);
end

function samemodel(M, N, what)
  % Equal channels, and coefficients and noise covariance equal to 1e-9
  % relative; a regressor missing in one model has zero coefficients there.
  assert(M.ch, N.ch);
  regs = union(M.reg, N.reg);
  A1 = zeros(numel(M.ch), numel(regs));
  A2 = A1;
  A1(:, ismember(regs, M.reg)) = M.A;
  A2(:, ismember(regs, N.reg)) = N.A;
  ea = max(abs(A1(:) - A2(:))) / max(abs(A1(:)));
  es = max(abs(M.S(:) - N.S(:))) / max(abs(M.S(:)));
  if !(ea < 1e-9 && es < 1e-9)
    error('%s: models differ (coefficients %g, covariance %g relative)', what, ea, es);
  end
end

function Y = convert(name, X, varargin)
  % A conversion that must leave its input untouched.
  before = dyad_snapshot(X);
  Y = formsprobe(name, X, varargin{:});
  assert(dyad_snapshot(X), before);
end

function relclose(a, b, tol, what)
  e = max(abs(a(:) - b(:))) / max(abs(b(:)));
  if !(e < tol)
    error('%s: relative difference %g', what, e);
  end
end

% ---------------------------------------------------------------- checks

function check_membercreatepoint
  C = membercreatepoint([1 2], [3 1; 1 2]);
  assert(fieldnames(C), {'ychns'; 'str'; 'dfm'; 'type'; 'cove'; 'Eth'; 'Cth'});
  assert(C.Eth, zeros(2));
  assert(C.Cth, 1e6 * eye(2));
  assert(C.cove, 1e-4 * eye(2));
  assert([C.dfm C.type], [1 14]);
  e = @(f) dyad_expect_error(f, 'membercreatepoint', ...
                             'structure of matrix ARX component contains 0-delayed modelled channels');
  e(@() membercreatepoint([1 2], [2; 0]));
  membercreatepoint([1 2], [3; 0]);
  membercreatepoint([1 2], [0; 0]);
  S = formsprobe('comarx', 1, [1; 1]);
  assert(S.LD, diag([1e-4 1e-6]));
  assert([S.dfm S.type], [1 13]);
end

function check_shapemembernormal
  F1 = termcreatepoint(1, [2 1 0; 0 1 1]);
  F1.Eth = [0.5 0.2 0.3];
  F2 = termcreatepoint(2, [1 0; 1 1]);
  F2.Eth = [0.7 0.1];
  [K, inorder] = shapemembernormal({F1, F2});
  assert(K.ychns, [1 2]);
  assert(K.str, [1 2 1 0; 0 0 1 1]);
  assert(K.Eth, [-1 0.5 0.2 0.3; 0 -1 0.7 0.1]);
  assert(inorder, 1);
  [~, inorder] = shapemembernormal({F2, F1});
  assert(inorder, 0);
  % An unmodelled channel at delay 0 is listed before the other regressors.
  F = termcreatepoint(1, [3 4; 1 0]);
  samemodel(model(K), model({F1, F2}), 'canonical form of a factor row');
  K3 = shapemembernormal({termcreatepoint(1, [3 4; 1 0])});
  assert(K3.str, [1 4 3; 0 0 1]);
end

function check_canonical_roundtrip
  D = simulate(400, 3);
  C = formsprobe('arx2arx', learncomponent(D, [1 2 3], [1 2 3 0; 1 1 1 1], 1e-3));
  K = shapetonormal(C);
  samemodel(model(K), model(C), 'shapetonormal');
  assert(K.Eth(:, 1:3), triu(K.Eth(:, 1:3)));
  B = shapefromnormal(K);
  relclose(B.Eth, C.Eth, 1e-12, 'Eth back');
  relclose(tril(B.cove), tril(C.cove), 1e-12, 'cove back');
  assert(B.Cth, 1e6 * eye(4));
  C1 = membercreatepoint(2, [1; 1]);
  C1.Eth = 0.25;
  C1.cove = 3;
  K1 = shapetonormal(C1);
  assert(K1.Eth, [-1 0.25]);
  assert(K1.cove, 3);
end

function check_shapereduce_marginal
  D = simulate(400, 5);
  C = formsprobe('arx2arx', learncomponent(D, [1 2 3], [1 2 3 0; 1 1 1 1], 1e-3));
  J = model(C);
  K = shapetonormal(C);
  before = dyad_snapshot(K);
  for sel = {[2], [3 1], [1 3], [2 3 1], []}
    s = sel{1};
    R = shapereduce(K, s);
    assert(dyad_snapshot(K), before);
    % The whole form still stands for the joint model ...
    samemodel(model(R), J, 'reduced form');
    m = rows(R.Eth);
    k = numel(s);
    assert(R.Eth(:, 1:m), triu(R.Eth(:, 1:m)));
    if k == 0
      continue;
    end
    if k < m
      assert(R.ychns(m - k + 1:m), s);
    end
    % ... and its last k equations are the marginal model of sel.
    tail = m - k + 1:m;
    assert(all(all(R.Eth(tail, 1:m - k) == 0)));
    Ay = R.Eth(tail, tail);
    Ai = inv(Ay);
    Mk = normalise(R.ychns(tail), R.str(:, m + 1:end), -Ai * R.Eth(tail, m + 1:end), ...
                   Ai * R.cove(tail, tail) * Ai');
    [~, p] = ismember(Mk.ch, J.ch);
    Mj = struct('ch', Mk.ch, 'reg', J.reg, 'A', J.A(p, :), 'S', J.S(p, p));
    samemodel(Mk, Mj, sprintf('marginal of [%s]', num2str(s)));
  end
  % Naming every channel orders them as sel does.
  R = shapereduce(K, [2 3 1]);
  assert(R.ychns, [2 3 1]);
end

function check_factor_statistics_roundtrip
  D = simulate(300, 7);
  F = learnfactor(D, 2, [1 2 3 0; 1 1 2 1], 1e-2);
  P = convert('arx2arx', F);
  assert(fieldnames(P), {'ychn'; 'str'; 'dfm'; 'type'; 'cove'; 'Eth'; 'Cth'});
  assert(P.type, 2);
  samemodel(model({P}), model({F}), 'factor point form');
  % Eth against least squares on the same data.
  s = F.str;
  Y = []; Psi = [];
  for t = 3:columns(D)
    Y(end + 1, 1) = D(2, t);
    Psi(end + 1, :) = datavector(D, t, s)';
  end
  th = (Psi' * Psi + 1e-2 * eye(4)) \ (Psi' * Y);
  relclose(P.Eth, th', 1e-9, 'least squares');
  B = convert('arx2arx', P);
  assert(B.type, 1);
  assert(B.dfm, F.dfm);
  relclose(B.LD, F.LD, 1e-9, 'LD back');
  % No regressors: cove is LD / dfm.
  E = struct('ychn', 1, 'str', [], 'dfm', 4, 'type', 1, 'LD', 2);
  P = convert('arx2arx', E);
  assert([P.cove P.type P.dfm], [0.5 2 4]);
  % An empty Cth with three regressors stands for 1e10 * I.
  Q = termcreatepoint(1, [1 2 0; 1 1 1]);
  Q.Cth = [];
  S = convert('arx2arx', Q);
  assert(diag(S.LD(2:end, 2:end))', 1e-10 * [1 1 1], 1e-24);
end

function check_component_statistics_roundtrip
  D = simulate(300, 11);
  C = learncomponent(D, [3 1], [1 2 3 0; 1 1 2 1], 1e-3);
  P = convert('arx2arx', C);
  assert(P.type, 14);
  samemodel(model(P), model(C), 'component point form');
  B = convert('arx2arx', P);
  assert([B.type B.dfm], [13 C.dfm]);
  relclose(B.LD, C.LD, 1e-9, 'component LD back');
  Xs = convert('arx2arx', {C, [], P});
  assert(size(Xs), [1 3]);
  assert(isempty(Xs{2}));
  assert([Xs{1}.type Xs{3}.type], [14 13]);
end

function check_com2com_models
  D = simulate(400, 13);
  for source = {chainfactors(D), unevenfactors(D), learncomponent(D, [1 2 3], [1 2 3 0; 1 1 1 1], 1e-3)}
    X = source{1};
    M = model(X);
    for t = [11 12 13 14]
      Y = convert('com2com', X, t);
      samemodel(model(Y), M, sprintf('com2com to %d', t));
      if t <= 12
        assert(unique(cellfun(@(f) f.type, Y)), t - 10);
      else
        assert(Y.type, t);
      end
      for u = [11 12 13 14]
        Z = convert('com2com', Y, u);
        samemodel(model(Z), M, sprintf('com2com %d to %d', t, u));
      end
    end
  end
end

function check_factors_out_of_order
  % A factor using, at delay 0, a channel modelled before it: the joined
  % component still stands for the model of the row, in the row's order.
  D = simulate(400, 37);
  X = {learnfactor(D, 2, [3 1 0; 1 1 1], 1e-3), learnfactor(D, 1, [2 3 1; 0 0 2], 1e-3), ...
       learnfactor(D, 3, [1 3; 2 1], 1e-3)};
  M = model(X);
  for t = [13 14]
    C = convert('com2com', X, t);
    assert(C.ychns, [2 1 3]);
    samemodel(model(C), M, sprintf('out of order to %d', t));
  end
  P = formsprobe('arx2arx', X);
  [~, inorder] = shapemembernormal(P);
  assert(inorder, 0);
end

function check_termlearn_factors
  % Factors learnt by termlearn over a simulated DATA, as a user learns
  % them: every component form stands for the same model, and the point
  % form holds the least-squares coefficients of the same data.
  global DATA TIME
  D = simulate(300, 41);
  DATA = D;
  s = {[2 3 1 0; 0 0 1 1], [3 2 0; 0 1 1], [1 3 0; 1 2 1]};
  X = {termcreate(1, s{1}), termcreate(2, s{2}), termcreate(3, s{3})};
  for t = 3:columns(D)
    TIME = t;
    for i = 1:3
      X{i} = termlearn(X{i});
    end
  end
  M = model(X);
  for t = [12 13 14]
    samemodel(model(convert('com2com', X, t)), M, sprintf('learnt row to %d', t));
  end
  P = convert('com2com', X, 12);
  for i = 1:3
    Y = []; Psi = [];
    for t = 3:columns(D)
      Y(end + 1, 1) = D(i, t);
      Psi(end + 1, :) = datavector(D, t, s{i})';
    end
    th = (Psi' * Psi + 1e-6 * eye(columns(Psi))) \ (Psi' * Y);
    relclose(P{i}.Eth, th', 1e-9, sprintf('least squares of factor %d', i));
  end
  clear -global DATA TIME
end

function check_chain_roundtrip
  % Factors in chain order: converting to a matrix ARX component gives the
  % exact parameter covariance, so the statistics come back.
  D = simulate(400, 17);
  X = chainfactors(D);
  C = convert('com2com', X, 14);
  P = formsprobe('arx2arx', X{1});
  relclose(C.Cth, tritopoint_cth(X{1}.LD, X{1}.dfm, 3), 1e-9, 'chain Cth');
  Y = convert('com2com', C, 11);
  for i = 1:3
    assert(Y{i}.str, X{i}.str);
    assert(Y{i}.dfm, X{i}.dfm);
    relclose(Y{i}.LD, X{i}.LD, 1e-9, sprintf('factor %d statistics', i));
  end
  % Two-channel split: the first factor carries (ychns(2), 0) before str.
  S = formsprobe('arxc2fac', C);
  assert(S{1}.str, [[2 3; 0 0] [1 2 3 0; 1 1 1 1]]);
  assert(S{3}.str, [1 2 3 0; 1 1 1 1]);
  B = formsprobe('fac2arxc', S);
  relclose(B.Cth, C.Cth, 1e-9, 'Cth after split and join');
  one = formsprobe('fac2arxc', {P});
  assert(one.ychns, 1);
  assert(one.Eth, P.Eth);
  % Statistics-form factors held in a column cell join as the row does.
  assert(isequal(formsprobe('fac2arxc', X(:)), formsprobe('fac2arxc', X(:)')));
  % Reordered records join to the same component.
  R = cellfun(@orderfields, X, 'UniformOutput', false);
  assert(isequal(formsprobe('fac2arxc', R), formsprobe('fac2arxc', X)));
end

function cth = tritopoint_cth(LD, dfm, k)
  % Cth of the regressors after the first k positions, by Octave's algebra:
  % LD-packed factor of the inverse of the regressor block of V.
  V = ldexpand(LD);
  cth = ldof(inv(V(k + 1:end, k + 1:end)));
end

function check_mix2mix_models
  D1 = simulate(300, 19);
  D2 = simulate(300, 23);
  Facs = [chainfactors(D1) chainfactors(D2)];
  Mix = blendbuild(Facs, [1 2 3; 4 5 6], [3 5]);
  models = {model(Facs(1:3)), model(Facs(4:6))};
  for e = [22 23 24]
    N = convert('mix2mix', Mix, e);
    assert(N.type, e);
    assert(N.dfcs, [3 5]);
    back = convert('mix2mix', N, 21);
    assert(back.type, 21);
    for c = 1:2
      if e == 22
        comp = N.Facs(N.coms(c, :));
      else
        comp = N.Coms{c};
      end
      samemodel(model(comp), models{c}, sprintf('mix2mix to %d, component %d', e, c));
      samemodel(model(back.Facs(back.coms(c, :))), models{c}, sprintf('back from %d', e));
    end
    for f = [22 23 24]
      samemodel(model(comp), model(getcomp(convert('mix2mix', N, f), 2)), ...
                sprintf('%d to %d', e, f));
    end
  end
  % The estimator's dfm0 and dfcs0 survive the point form and back.
  N = convert('mix2mix', convert('mix2mix', Mix, 22), 21);
  assert(N.states.dfm0, Mix.states.dfm0);
  assert(N.states.dfcs0, Mix.states.dfcs0);
  same = convert('mix2mix', Mix, 21);
  assert(dyad_snapshot(same), dyad_snapshot(Mix));
end

function comp = getcomp(N, c)
  if N.type <= 22
    comp = N.Facs(N.coms(c, :));
  else
    comp = N.Coms{c};
  end
end

function check_predictor_forms
  D = simulate(300, 29);
  X = chainfactors(D);
  for i = 1:3
    X{i}.type = 101;
  end
  M = model(X);
  for t = [112 113 114]
    Y = convert('com2com', X, t);
    samemodel(model(Y), M, sprintf('predictor to %d', t));
    if t == 112
      assert(unique(cellfun(@(f) f.type, Y)), 102);
    else
      assert(Y.type, t);
    end
  end
  C = convert('com2com', X, 114);
  Y = convert('com2com', C, 111);
  assert(unique(cellfun(@(f) f.type, Y)), 101);
  samemodel(model(Y), M, 'predictor 114 to 111');
  % A predictor mixture keeps its states record through conversion.
  P = blendbuild(formsprobe('arx2arx', chainfactors(D)), [1 2 3], 1);
  P.type = 122;
  P.states = struct('projection', 42);
  for i = 1:3
    P.Facs{i}.type = 102;
  end
  Q = convert('mix2mix', P, 124);
  assert(Q.type, 124);
  assert(Q.states, P.states);
  samemodel(model(Q.Coms{1}), model(P.Facs), 'predictor mixture');
end

function check_conversion_errors
  D = simulate(100, 31);
  X = chainfactors(D);
  C = convert('com2com', X, 14);
  Mix = blendbuild(X, [1 2 3], 1);
  e = @(f, msg) dyad_expect_error(f, 'formsprobe', msg);
  e(@() formsprobe('com2com', X, 15), 'invalid component form');
  e(@() formsprobe('com2com', X), 'two input arguments required in com2com');
  Xp = X;
  Xp{1}.type = 101;
  e(@() formsprobe('com2com', Xp, 13), 'conversion between estimator and predictor not supported');
  e(@() formsprobe('com2com', setfield(C, 'type', 0), 13), 'mixed conversions not supported');
  e(@() formsprobe('com2com', setfield(C, 'type', 19), 13), 'invalid component');
  e(@() formsprobe('mix2mix', Mix, 121), 'conversion between estimator and predictor not supported');
  e(@() formsprobe('mix2mix', setfield(Mix, 'type', 25), 21), 'not a mixture');
  e(@() formsprobe('mix2mix', setfield(Mix, 'type', 0), 21), 'mixed conversions not supported');
  e(@() formsprobe('mix2mix', Mix), 'invalid number of arguments');
  e(@() formsprobe('arx2arx', 5), 'structure or cellarray expected as input argument of arx2arx');
  e(@() formsprobe('arx2arx', shapetonormal(C)), 'structure or cellarray expected as input argument of arx2arx');
  e(@() formsprobe('arx2arx'), 'one input argument required in arx2arx');
  e(@() formsprobe('arxc2fac', 1), 'input argument must be a structure in arxc2fac');
  e(@() formsprobe('arxc2fac', setfield(C, 'type', 13)), 'invalid structure component in arxc2fac');
  e(@() formsprobe('arxc2fac', setfield(C, 'str', [1; 1])), 'incompatible dimensions of Eth and str in arxc2fac');
  e(@() formsprobe('arxc2fac', setfield(C, 'cove', 1)), ...
    'noise covariance incompatible with the number of channels in arxc2fac');
  e(@() formsprobe('arxc2fac', setfield(C, 'Cth', 1)), ...
    'parameter covariance incompatible with parameter size in arxc2fac');
  P = formsprobe('arx2arx', X);
  e(@() formsprobe('fac2arxc', {P{1}, X{2}}), 'factors of different types not supported');
  e(@() formsprobe('fac2arxc', {}), '1st argument does not contain structures');
  e(@() formsprobe('fac2arxc', {setfield(P{1}, 'type', 7)}), 'invalid source form');
  % Components of different numbers of channels cannot share factor rows.
  C2 = convert('com2com', X(2:3), 14);
  Mc = blendbuild({C, C2}, [1 1]);
  e(@() formsprobe('mix2mix', Mc, 21), 'components of the mixture model different numbers of channels');
end

function check_command_errors
  K = shapetonormal(membercreatepoint([1 2], [1; 1]));
  e = @(cmd, f, msg) dyad_expect_error(f, cmd, msg);
  e('shapereduce', @() shapereduce(K), 'two input arguments needed in shapereduce');
  e('shapereduce', @() shapereduce(K, 5), 'selected channel is not modelled by the canonical form');
  e('shapemembernormal', @() shapemembernormal(), 'one input required');
  e('shapemembernormal', @() shapemembernormal({termcreate(1, [1; 1])}), ...
    'point-form factors (type 2 or 102) expected in shapemembernormal');
  e('shapemembernormal', @() shapemembernormal({termcreatepoint(1, [0; 2])}), ...
    'constant regressor other than (0, 1) in shapemembernormal');
  e('shapemembernormal', @() shapemembernormal({termcreatepoint(1, [2; 1000])}), ...
    'delays of 1000 or more are not supported in shapemembernormal');
  e('shapetonormal', @() shapetonormal(struct('a', 1)), 'matrix ARX component in point form expected');
  e('shapefromnormal', @() shapefromnormal(membercreatepoint([1 2], [1; 1])), ...
    'invalid equations of the canonical form');
  e('shapefromnormal', @() shapefromnormal(setfield(K, 'str', [1; 0])), ...
    'incompatible dimensions of Eth and str');
  e('membercreatepoint', @() membercreatepoint(1), ...
    'two input arguments required in call to membercreatepoint');
end

function check_help
  for c = {'membercreatepoint', 'shapetonormal', 'shapemembernormal', 'shapefromnormal', 'shapereduce'}
    h = help(c{1});
    assert(!isempty(strfind(h, c{1})));
  end
end
