function checks = test_blendfit
  % blendfit against a reference written here from the definitions: EM of
  % a Gaussian mixture (full covariances) for static data and EM of a
  % mixture of regressions for dynamic data, both from k-means++ starts
  % with several restarts; observed-information standard errors from a
  % numerical Hessian of the log-likelihood; the published Old Faithful fit.
  checks = {@check_problem_table, @check_choice_of_k, @check_faithful, ...
            @check_counts_and_stderr, @check_seed, @check_many_records, ...
            @check_data_selection, @check_template_mixture, ...
            @check_display_and_warning, @check_errors};
end

% The sanitiser build runs the plug-ins under AddressSanitizer, which
% slows Octave's own arithmetic about tenfold: the studies of many data
% sets run on a subset there (the plug-ins they call are the same).
function t = sanitised()
  t = ! isempty(strfind(getenv('LD_PRELOAD'), 'asan'));
end

% ---------------------------------------------------------------- data

% Static Gaussian mixture: X is d x N, with labels z.
function [X, z] = gaussmix(seed, w, mu, sd, N)
  rand('state', seed); randn('state', seed);
  K = numel(w);
  d = rows(mu);
  z = 1 + sum(rand(1, N) > cumsum(w(:)), 1);
  X = zeros(d, N);
  for k = 1:K
    i = find(z == k);
    A = sd(k) * (eye(d) + 0.3 * (k - 1) / K * (ones(d) - eye(d)));
    X(:, i) = mu(:, k) + A * randn(d, numel(i));
  end
end

% Switching ARX: y(t) = a(z,:) * [y(t-1) .. y(t-p)] + b(z) u(t) + c(z) + s(z) e(t),
% regimes drawn independently with weights w. DATA rows [u; y].
function [D, z] = switching(seed, w, a, b, c, s, N)
  rand('state', seed); randn('state', seed);
  p = columns(a);
  z = 1 + sum(rand(1, N) > cumsum(w(:)), 1);
  u = randn(1, N);
  y = zeros(1, N);
  for t = p + 1:N
    k = z(t);
    y(t) = a(k, :) * y(t - 1:-1:t - p)' + b(k) * u(t) + c(k) + s(k) * randn();
  end
  D = [u; y];
end

% ---------------------------------------------------------------- reference

% EM of a Gaussian mixture with full covariances, k-means++ starts, the
% best of nrep restarts. Y is N x d.
function [ll, w, mu, S] = emgauss(Y, K, nrep, seed)
  rand('state', seed);
  [N, d] = size(Y);
  ll = -Inf;
  for r = 1:nrep
    R = startpp(Y, K);
    prev = -Inf;
    for it = 1:2000
      nk = sum(R, 1);
      ww = nk / N;
      m = zeros(K, d); C = zeros(d, d, K);
      for k = 1:K
        m(k, :) = R(:, k)' * Y / nk(k);
        Yc = Y - m(k, :);
        C(:, :, k) = (Yc .* R(:, k))' * Yc / nk(k) + 1e-12 * eye(d);
      end
      L = zeros(N, K);
      for k = 1:K
        Yc = Y - m(k, :);
        Q = chol(C(:, :, k));
        q = Yc / Q;
        L(:, k) = log(ww(k)) - 0.5 * d * log(2 * pi) - sum(log(diag(Q))) - 0.5 * sum(q .^ 2, 2);
      end
      [cur, R] = estep(L);
      if cur - prev < 1e-10 * N, break; end
      prev = cur;
    end
    if cur > ll
      ll = cur; w = ww; mu = m; S = C;
    end
  end
end

% EM of a mixture of linear regressions y = X*beta_k + noise_k.
function [ll, w, beta, v] = emreg(y, X, K, nrep, seed)
  rand('state', seed);
  N = rows(y);
  ll = -Inf;
  Z = [y X(:, any(X != X(1, :), 1))];
  Z = (Z - mean(Z)) ./ std(Z);
  for r = 1:nrep
    R = startpp(Z, K);
    prev = -Inf;
    for it = 1:3000
      nk = sum(R, 1);
      ww = nk / N;
      b = zeros(columns(X), K); vv = zeros(1, K);
      for k = 1:K
        sw = sqrt(R(:, k));
        b(:, k) = (X .* sw) \ (y .* sw);
        vv(k) = max(R(:, k)' * (y - X * b(:, k)) .^ 2 / nk(k), 1e-12);
      end
      L = log(ww) - 0.5 * log(2 * pi * vv) - 0.5 * (y - X * b) .^ 2 ./ vv;
      [cur, R] = estep(L);
      if cur - prev < 1e-10 * N, break; end
      prev = cur;
    end
    if cur > ll
      ll = cur; w = ww; beta = b; v = vv;
    end
  end
end

% The E step of EM from the log densities L(i, k) of record i under
% component k (its weight included): the log-likelihood of the records and
% each record's component probabilities.
function [ll, R] = estep(L)
  mx = max(L, [], 2);
  ll = sum(mx + log(sum(exp(L - mx), 2)));
  R = exp(L - mx); R = R ./ sum(R, 2);
end

% k-means++ seeds on the rows of Z, every row to its nearest seed.
function R = startpp(Z, K)
  N = rows(Z);
  c = Z(randi(N), :);
  d2 = sum((Z - c) .^ 2, 2);
  for k = 2:K
    i = find(cumsum(d2) >= rand() * sum(d2), 1);
    c(k, :) = Z(i, :);
    d2 = min(d2, sum((Z - c(k, :)) .^ 2, 2));
  end
  D = zeros(N, K);
  for k = 1:K
    D(:, k) = sum((Z - c(k, :)) .^ 2, 2);
  end
  [~, j] = min(D, [], 2);
  R = full(sparse(1:N, j, 1, N, K));
end

% ---------------------------------------------------------------- reading a fit

% Weights and the Gaussian log-likelihood of the data under the point
% estimates of Mix (blendtopoint), computed here from the records y and
% regressors of every factor: E{f} = [y_f, psi_f].
function [ll, w, th] = fitll(Mix, E)
  P = blendtopoint(Mix);
  K = rows(P.coms);
  w = P.dfcs / sum(P.dfcs);
  N = rows(E{1});
  L = repmat(log(w), N, 1);
  th = cell(1, K);
  for k = 1:K
    th{k} = [];
    for f = 1:columns(P.coms)
      F = P.Facs{P.coms(k, f)};
      e = E{f};
      r = e(:, 1) - e(:, 2:end) * F.Eth(:);
      L(:, k) = L(:, k) - 0.5 * log(2 * pi * F.cove) - 0.5 * r .^ 2 / F.cove;
      th{k} = [th{k}, F.Eth(:)'];
    end
  end
  mx = max(L, [], 2);
  ll = sum(mx + log(sum(exp(L - mx), 2)));
end

% E{f} for the factors Facs over records t0..columns(D).
function E = vectors(Facs, D, t0)
  t = t0:columns(D);
  E = cell(1, numel(Facs));
  for f = 1:numel(Facs)
    s = Facs{f}.str;
    e = D(Facs{f}.ychn, t)';
    for k = 1:columns(s)
      if s(1, k) == 0
        e(:, end + 1) = s(2, k);
      else
        e(:, end + 1) = D(s(1, k), t - s(2, k))';
      end
    end
    E{f} = e;
  end
end

% Largest weight difference over the best matching of components by
% their coefficients.
function dw = weightgap(w1, th1, w2, th2)
  K = numel(w1);
  dw = Inf;
  P = perms(1:K);
  best = Inf;
  for i = 1:rows(P)
    d = 0;
    for k = 1:K
      d = d + sum((th1{k} - th2{P(i, k)}) .^ 2);
    end
    if d < best
      best = d;
      dw = max(abs(w1 - w2(P(i, :))));
    end
  end
end

% Chain-rule factors of a d-dimensional Gaussian: channel i on channels
% 1..i-1 (no delay) and a constant.
function Facs = chain(d)
  Facs = cell(1, d);
  for i = 1:d
    Facs{i} = termcreate(i, [1:i-1, 0; zeros(1, i - 1), 1]);
  end
end

% ---------------------------------------------------------------- checks

function check_problem_table
  global DATA TIME
  % static mixtures: {seed, weights, means (d x K), spreads, N}
  static = {
    1, [0.5 0.5],        [0 4],                 [1 1],       400
    2, [0.3 0.7],        [0 3],                 [1 0.5],     400
    3, [0.1 0.9],        [-3 2],                [0.5 1],     600
    4, [0.2 0.3 0.5],    [0 5 10],              [1 1 1],     600
    5, [0.4 0.6],        [0 3; 0 3],            [1 1],       400
    6, [0.1 0.4 0.5],    [0 4 0; 0 0 4],        [0.7 1 1],   600
    7, [0.25 0.25 0.25 0.25], [0 5 0 5; 0 0 5 5], [1 1 1 1], 800
    8, [0.3 0.7],        [0 3; 0 3; 0 3],       [1 1],       400
    9, [0.2 0.3 0.5],    [0 4 0; 0 0 4; 4 0 0], [1 1 1],     600
    10, [0.1 0.2 0.3 0.4], [0 6 0 6; 0 0 6 6; 0 3 3 0], [1 1 1 1], 800
    11, [0.5 0.5],       [0 2],                 [1 1],       600
  };
  % switching AR(1)/AR(2)/ARX: {seed, weights, a (K x p), b, c, s, N}
  dynamic = {
    21, [0.5 0.5],  [0.9; -0.5],          [0 0],       [0.5 -0.5],  [0.2 0.2], 600
    22, [0.3 0.7],  [0.8; 0.1],           [0 0],       [1 -1],      [0.3 0.3], 600
    23, [0.1 0.9],  [0.5; -0.4],          [0 0],       [2 0],       [0.3 0.5], 800
    24, [0.5 0.5],  [0.5 0.3; -0.6 0.2],  [0 0],       [1 -1],      [0.2 0.2], 600
    25, [0.4 0.6],  [0.7 -0.2; 0.2 0.5],  [0 0],       [0 2],       [0.3 0.3], 600
    26, [0.2 0.3 0.5], [0.5; -0.5; 0.2],  [0 0 0],     [2 -2 0],    [0.2 0.2 0.2], 800
    27, [0.5 0.5],  [0.6; 0.6],           [1 -1],      [0 0],       [0.2 0.2], 600
    28, [0.3 0.7],  [0.9; 0.2],           [1.2 -0.5],  [-0.5 0.5],  [0.2 0.3], 600
    29, [0.2 0.3 0.5], [0.5; 0; -0.5],    [1 -1 0.3],  [1 -1 3],    [0.2 0.2 0.2], 900
    30, [0.25 0.25 0.25 0.25], [0.5; -0.5; 0.2; 0], [0 0 0 0], [3 -3 0 6], [0.3 0.3 0.3 0.3], 1000
  };
  ok = 0; total = 0; report = {};
  if sanitised()
    static = static([1 5 8], :);
    dynamic = dynamic([1 7 10], :);
  end
  for i = 1:rows(static)
    [seed, w, mu, sd, N] = static{i, :};
    [X, ~] = gaussmix(seed, w, mu, sd, N);
    K = numel(w);
    d = rows(mu);
    DATA = X; TIME = 1;
    Facs = chain(d);
    Mix = blendfit(Facs, K, 'Seed', seed);
    E = vectors(Facs, X, 1);
    [ll, wf, thf] = fitll(Mix, E);
    [llr, wr, mur] = emgauss(X', K, 10, seed);
    muf = cellfun(@(t) chainmean(t, d), thf, 'uniformoutput', false);
    dw = weightgap(wf, muf, wr, num2cell(mur, 2)');
    total = total + 1;
    good = (ll - llr) / N > -1e-3 && dw <= 0.05;
    ok = ok + good;
    report{end + 1} = sprintf('static %d: dll/N %.2e, dw %.3f', seed, (ll - llr) / N, dw);
  end
  for i = 1:rows(dynamic)
    [seed, w, a, b, c, s, N] = dynamic{i, :};
    D = switching(seed, w, a, b, c, s, N);
    K = numel(w);
    p = columns(a);
    str = [2 * ones(1, p), 0; 1:p, 1];
    if any(b != 0)
      str = [2 * ones(1, p), 1, 0; 1:p, 0, 1];
    end
    F = {termcreate(2, str)};
    DATA = D; TIME = 1;
    Mix = blendfit(F, K, 'Seed', seed);
    E = vectors(F, D, p + 1);
    [ll, wf, thf] = fitll(Mix, E);
    [llr, wr, br] = emreg(E{1}(:, 1), E{1}(:, 2:end), K, 10, seed);
    dw = weightgap(wf, thf, wr, num2cell(br', 2)');
    total = total + 1;
    good = (ll - llr) / rows(E{1}) > -1e-3 && dw <= 0.05;
    ok = ok + good;
    report{end + 1} = sprintf('dynamic %d: dll/N %.2e, dw %.3f', seed, (ll - llr) / rows(E{1}), dw);
  end
  printf('        blendfit within 1e-3 per record and 0.05 in weights of EM in %d of %d problems\n', ok, total);
  if sanitised()
    assert(ok >= total - 1, strjoin(report, "\n"));
  else
    assert(total >= 20);
    assert(ok >= 19, strjoin(report, "\n"));
  end
  clear -global DATA TIME
end

% The mean of a Gaussian held as the chain of regressions of coordinate i
% on coordinates 1..i-1 and a constant (the coefficients of all factors
% in one row, as fitll collects them).
function m = chainmean(th, d)
  m = zeros(1, d);
  at = 0;
  for i = 1:d
    b = th(at + (1:i));
    at = at + i;
    m(i) = b * [m(1:i-1), 1]';
  end
end

function check_choice_of_k
  global DATA TIME
  seeds = 1:10;
  truek = 1:4;
  if sanitised()
    seeds = 1;
    truek = [1 3];
  end
  centres = [0 8 0 8; 0 0 8 8];
  right = struct('evidence', 0, 'bic', 0);
  n = 0;
  w = warning('off', 'dyad:blendfit:maxpasses');
  cleanup = onCleanup(@() warning(w));
  for K = truek
    for seed = seeds
      w = ones(1, K) / K;
      X = gaussmix(100 * K + seed, w, centres(:, 1:K), ones(1, K), 80 * K);
      DATA = X; TIME = 1;
      n = n + 1;
      for crit = {'evidence', 'bic'}
        % candidates beyond the true K settle slowly; a looser Tol keeps
        % the study short
        [~, info] = blendfit(chain(2), 1:4, 'Criterion', crit{1}, 'Seed', seed, ...
                             'Replicates', 3, 'Tol', 1e-5, 'MaxPasses', 60);
        assert(info.candidates, 1:4);
        assert(size(info.criterion), [1 4]);
        right.(crit{1}) = right.(crit{1}) + (info.K == K);
      end
    end
  end
  printf('        true K chosen in %d (evidence) and %d (bic) of %d data sets\n', ...
         right.evidence, right.bic, n);
  assert(right.evidence >= 0.9 * n && right.bic >= 0.9 * n);
  clear -global DATA TIME
end

function check_faithful
  global DATA TIME
  src = getenv('DYAD_SOURCE_DIR');
  X = dlmread(fullfile(src, 'examples', 'data', 'faithful.csv'), ',', 1, 0)';
  DATA = X; TIME = 1;
  F = {termcreate(1, [0; 1]), termcreate(2, [1 0; 0 1])};
  [Mix, info] = blendfit(F, 2);
  assert(info.converged);
  assert(TIME, columns(X) + 1);
  P = blendtopoint(Mix);
  w = P.dfcs / sum(P.dfcs);
  mu = zeros(2, 2);
  for k = 1:2
    F1 = P.Facs{P.coms(k, 1)};
    F2 = P.Facs{P.coms(k, 2)};
    mu(k, :) = [F1.Eth, F2.Eth * [F1.Eth; 1]];
  end
  [~, o] = sort(mu(:, 1));
  w = w(o); mu = mu(o, :);
  ml_w = [0.3559 0.6441];
  ml_mu = [2.0364 54.4785; 4.2897 79.9681];
  assert(abs(w - ml_w) ./ ml_w < 0.005);
  assert(abs(mu - ml_mu) ./ ml_mu < 0.005);
  % and the reference EM (full covariances) reaches the same
  [llr, wr] = emgauss(X', 2, 5, 1);
  ll = fitll(Mix, vectors(F, X, 1));
  assert(ll, llr, 1e-6 * abs(llr));
  clear -global DATA TIME
end

% Log-likelihood of two-level data (levels m, variances v, weight p of the
% first) and its numerical Hessian in (logit p, m1, m2, log v1, log v2).
function l = levels_ll(q, y)
  p = 1 / (1 + exp(-q(1)));
  a = log(p) - 0.5 * log(2 * pi) - 0.5 * q(4) - 0.5 * (y - q(2)) .^ 2 / exp(q(4));
  b = log(1 - p) - 0.5 * log(2 * pi) - 0.5 * q(5) - 0.5 * (y - q(3)) .^ 2 / exp(q(5));
  m = max(a, b);
  l = sum(m + log(exp(a - m) + exp(b - m)));
end

function H = hessian(f, q)
  n = numel(q);
  H = zeros(n);
  h = 1e-4 * max(1, abs(q));
  for i = 1:n
    for j = i:n
      ei = zeros(size(q)); ei(i) = h(i);
      ej = zeros(size(q)); ej(j) = h(j);
      H(i, j) = (f(q + ei + ej) - f(q + ei - ej) - f(q - ei + ej) + f(q - ei - ej)) / (4 * h(i) * h(j));
      H(j, i) = H(i, j);
    end
  end
end

function check_counts_and_stderr
  global DATA TIME
  % the example of help blendrefine: levels 0 and 4, unit noise
  randn('state', 5); y = [randn(1, 300), 4 + randn(1, 300)];
  DATA = y; TIME = 1;
  T = {termcreate(1, [0; 1])};
  Before = T;
  Mix = blendfit(T, 2);
  assert(T, Before);
  [s, s0] = blendcounts(Mix);
  assert(s0, 2);                          % two components, prior dfm 1 each
  assert(s, s0 + 600, 1e-9 * 600);
  assert(sum(Mix.dfcs), 2 + 600, 1e-9 * 600);
  assert(Mix.states.dfcs0, [1 1]);
  S = blendsummary(Mix);
  [lev, o] = sort([S(1).factors.coefficients, S(2).factors.coefficients]);
  se = [S(1).factors.stderr, S(2).factors.stderr](o);
  v = [S(1).factors.noisevar, S(2).factors.noisevar](o);
  w = [S.weight](o);
  % maximum likelihood and its observed information
  q = [log(w(1) / w(2)), lev, log(v)];
  f = @(q) levels_ll(q, y(:));
  opt = optimset('TolX', 1e-10, 'TolFun', 1e-12, 'MaxFunEvals', 1e5, 'MaxIter', 1e5);
  qml = fminsearch(@(q) -f(q), q, opt);
  Cml = inv(-hessian(f, qml));
  seml = sqrt(diag(Cml(2:3, 2:3)))';
  assert(abs(lev - qml(2:3)) < 0.01);
  printf('        levels: standard errors %s, by observed information %s\n', num2str(se, '%.4f '), num2str(seml, '%.4f '));
  assert(abs(se ./ seml - 1) < 0.25);
  % the switching AR(1) with a constant of the issue, equal weights
  D = switching(7, [0.5 0.5], [0.9; -0.5], [0 0], [0.5 -0.5], [0.3 0.3], 2000);
  DATA = D; TIME = 1;
  F = {termcreate(2, [2 0; 1 1])};
  Mix = blendfit(F, 2, 'Seed', 3);
  [s, s0] = blendcounts(Mix);
  assert(s - s0, 1999, 1e-9 * 2000);
  S = blendsummary(Mix);
  assert(sort([S.weight]), [0.5 0.5], 0.05);
  E = vectors(F, D, 2);
  yy = E{1}(:, 1); XX = E{1}(:, 2:end);
  % observed information of the mixture of two regressions at the fit
  P = blendtopoint(Mix);
  q = [log(P.dfcs(1) / P.dfcs(2)), P.Facs{1}.Eth, P.Facs{2}.Eth, log(P.Facs{1}.cove), log(P.Facs{2}.cove)];
  g = @(q) regll(q, yy, XX);
  qml = fminsearch(@(q) -g(q), q, opt);
  assert(abs(qml(2:5) - q(2:5)) < 0.01);
  Cml = inv(-hessian(g, qml));
  seml = sqrt(diag(Cml(2:5, 2:5)))';
  se = [S(1).factors.stderr, S(2).factors.stderr];
  printf('        AR(1): standard errors %s, by observed information %s\n', num2str(se, '%.4f '), num2str(seml, '%.4f '));
  assert(abs(se ./ seml - 1) < 0.25);
  clear -global DATA TIME
end

function l = regll(q, y, X)
  p = 1 / (1 + exp(-q(1)));
  a = log(p) - 0.5 * log(2 * pi) - 0.5 * q(6) - 0.5 * (y - X * q(2:3)') .^ 2 / exp(q(6));
  b = log(1 - p) - 0.5 * log(2 * pi) - 0.5 * q(7) - 0.5 * (y - X * q(4:5)') .^ 2 / exp(q(7));
  m = max(a, b);
  l = sum(m + log(exp(a - m) + exp(b - m)));
end

function check_seed
  global DATA TIME
  X = gaussmix(9, [0.2 0.3 0.5], [0 2 4; 0 2 0], [1 1 1], 500);
  DATA = X; TIME = 1;
  rand('state', 42); randn('state', 43);
  r0 = rand(1, 3); n0 = randn(1, 3);
  rand('state', 42); randn('state', 43);
  [A, ia] = blendfit(chain(2), 3, 'Seed', 11, 'Replicates', 3, 'MaxPasses', 40);
  % the caller's generators are where they were
  assert(rand(1, 3), r0);
  assert(randn(1, 3), n0);
  TIME = 1;
  [B, ib] = blendfit(chain(2), 3, 'Seed', 11, 'Replicates', 3, 'MaxPasses', 40);
  assert(isequal(A, B));
  assert(isequal(ia.loglik, ib.loglik));
  assert(ia.seed, 11);
  assert(ia.replicates, 3);
  assert(ia.passes, numel(ia.loglik));
  assert(all(diff(ia.loglik) > -1e-9 * abs(ia.loglik(2:end))));   % passes never fit worse
  assert(ia.time >= 0);
  % another seed starts elsewhere: with one replicate the starts differ
  % (the path of the log-likelihood shows it)
  TIME = 1;
  [~, i1] = blendfit(chain(2), 3, 'Seed', 1, 'Replicates', 1);
  TIME = 1;
  [~, i2] = blendfit(chain(2), 3, 'Seed', 2, 'Replicates', 1);
  assert(! isequal(i1.loglik, i2.loglik));
  clear -global DATA TIME
end

function check_many_records
  % beyond 20000 records the replicates run on a random part of the
  % records and the best then on all of them: the same seed still gives
  % the same fit, and it is EM's
  if sanitised()
    return;               % m-code only: the plug-ins are those above
  end
  global DATA TIME
  X = gaussmix(31, [0.3 0.7], [0 2.5; 0 1], [1 0.7], 25000);
  DATA = X; TIME = 1;
  [A, ia] = blendfit(chain(2), 2, 'Seed', 4);
  TIME = 1;
  B = blendfit(chain(2), 2, 'Seed', 4);
  assert(isequal(A, B));
  assert(ia.converged);
  [s, s0] = blendcounts(A);
  assert(s - s0, 2 * 25000, 1e-9 * 25000);
  ll = fitll(A, vectors(chain(2), X, 1));
  llr = emgauss(X', 2, 3, 4);
  assert(ll / 25000 > llr / 25000 - 1e-3);
  clear -global DATA TIME
end

function check_data_selection
  global DATA TIME
  D = switching(5, [0.5 0.5], [0.8; -0.3], [0 0], [1 -1], [0.3 0.3], 600);
  F = {termcreate(2, [2 0; 1 1])};
  DATA = D; TIME = 1;
  A = blendfit(F, 2, 'Data', 400);
  assert(TIME, 401);
  DATA = D(:, 1:400); TIME = 1;
  B = blendfit(F, 2);
  assert(A.Facs, B.Facs);
  assert(A.dfcs, B.dfcs);
  % a file of samples gives the same fit as DATA holding them
  name = [tempname() '.bin'];
  fid = fopen(name, 'wb'); fwrite(fid, D, 'double'); fclose(fid);
  unwind_protect
    DATA = zeros(2, 50); TIME = 1;
    C = blendfit(F, 2, 'Data', {name, []});
    DATA = D; TIME = 1;
    R = blendfit(F, 2);
    assert(C.Facs, R.Facs);
    assert(C.dfcs, R.dfcs);
    assert(C.states.mixll, R.states.mixll, 1e-9 * abs(R.states.mixll));
  unwind_protect_cleanup
    delete(name);
  end_unwind_protect
  % forgetting: the records weigh frg^(N-t), so the counts sum to that
  DATA = D; TIME = 1;
  G = blendfit(F, 2, 'Forget', 0.99);
  assert(sum(G.dfcs), 2 + sum(0.99 .^ (0:598)), 1e-9 * 600);
  clear -global DATA TIME
end

function check_template_mixture
  global DATA TIME
  randn('state', 3); y = [randn(1, 200), 5 + 2 * randn(1, 300)];
  DATA = y; TIME = 1;
  F = termcreate(1, [0; 1]);
  % a mixture as template gives the structure of its first component
  T = blendbuild({F, F}, [1; 2], [1 1]);
  A = blendfit(T, 2);
  TIME = 1;
  B = blendfit({F}, 2);
  assert(A.Facs, B.Facs);
  % its point form too
  TIME = 1;
  C = blendfit(blendtopoint(T), 2);
  assert(C.dfcs, B.dfcs, 1e-9 * 500);
  % and a component-based mixture's (type 24, matrix components)
  TIME = 1;
  C = blendfit(blendbuild({membercreatepoint(1, [0; 1])}, 1), 2);
  assert(C.type, 21);
  assert(sort(C.dfcs), sort(B.dfcs), 1e-6 * 500);
  % a noise scale set in the mixture is used as the prior's
  G = F; G.dfm = 50; G.LD(1, 1) = 50 * 100;    % noise variance 100, dfm 50
  TIME = 1;
  H = blendfit(blendbuild({G}, 1, 1), 2);
  S = blendsummary(H);
  [~, o] = sort(arrayfun(@(s) s.factors.coefficients, S));
  n1 = sum(y(1:200) .^ 2);                      % well separated: about the data's own
  assert(S(o(1)).factors.noisevar > 5);         % pulled up by the prior's 100
  assert(all(arrayfun(@(s) s.factors.dfm, S) > 50));
  clear -global DATA TIME
end

function check_display_and_warning
  global DATA TIME
  randn('state', 5); DATA = [randn(1, 100), 4 + randn(1, 100)]; TIME = 1;
  T = {termcreate(1, [0; 1])};
  out = evalc('[M, info] = blendfit(T, 2, ''Display'', ''iter'', ''Replicates'', 2);');
  lines = regexp(out, 'replicate (\d+) pass (\d+): log-likelihood (\S+) change', 'tokens');
  assert(numel(lines) >= info.passes);
  last = lines(cellfun(@(t) str2double(t{1}) == 2, lines));
  assert(! isempty(last));
  out = evalc('blendfit(T, 1:2, ''Display'', ''final'');');
  assert(numel(regexp(out, 'K = \d: log-likelihood', 'match')), 2);
  assert(! isempty(strfind(out, 'chosen by evidence')));
  assert(isempty(evalc('blendfit(T, 2);')));
  % too few passes: a warning, and converged false
  lastwarn('');
  [~, info] = blendfit(T, 2, 'MaxPasses', 1, 'Tol', 0);
  [msg, id] = lastwarn();
  assert(id, 'dyad:blendfit:maxpasses');
  assert(! info.converged);
  assert(info.passes, 1);
  clear -global DATA TIME
end

function check_errors
  global DATA TIME
  DATA = randn(2, 50); TIME = 1;
  T = {termcreate(1, [0; 1])};
  long = {termcreate(1, [1; 60])};
  cases = {
    @() blendfit(T),                      'use: [Mix, info] = blendfit(Template, K, ''Name'', value, ...)'
    @() blendfit(T, 0),                   'K must be a row of positive integers'
    @() blendfit(T, 1.5),                 'K must be a row of positive integers'
    @() blendfit(T, [1 NaN]),             'K must be a row of positive integers'
    @() blendfit(T, []),                  'K must be a row of positive integers'
    @() blendfit(T, 'a'),                 'K must be a row of positive integers'
    @() blendfit({}, 2),                  'the template is empty'
    @() blendfit(3, 2),                   'the template must be a cell of factors or a mixture'
    @() blendfit({T{1}, T{1}}, 2),        'the template models channel 1 twice'
    @() blendfit({struct('a', 1)}, 2),    'factor 1 of the template: a factor in statistics form is expected'
    @() blendfit({termcreatepoint(1, [0; 1])}, 2), 'factor 1 of the template: a factor in statistics form is expected'
    @() blendfit(T, 2, 'Replicates'),     'options must be given as name-value pairs'
    @() blendfit(T, 2, 3, 4),             'option names must be text'
    @() blendfit(T, 2, 'Replicate', 4),   'unknown option ''Replicate'''
    @() blendfit(T, 2, 'Replicates', 0),  '''Replicates'' must be a positive integer'
    @() blendfit(T, 2, 'MaxPasses', 2.5), '''MaxPasses'' must be a positive integer'
    @() blendfit(T, 2, 'Tol', -1),        '''Tol'' must be a number >= 0'
    @() blendfit(T, 2, 'Forget', 0),      '''Forget'' must be a number in (0, 1]'
    @() blendfit(T, 2, 'Forget', NaN),    '''Forget'' must be a number in (0, 1]'
    @() blendfit(T, 2, 'Seed', -1),       '''Seed'' must be an integer from 0 to 2^32-1'
    @() blendfit(T, 2, 'Criterion', 'aic'), '''Criterion'' must be ''evidence'' or ''bic'''
    @() blendfit(T, 2, 'Display', 1),     '''Display'' must be ''off'', ''final'' or ''iter'''
    @() blendfit(T, 2, 'Data', 'x'),      '''Data'' must be [], a last sample or a {file, x} cell'
    @() blendfit(T, 2, 'Data', 80),       'invalid sample size'
    @() blendfit(long, 2),                'the data (50 samples) are shorter than the structure''s delays (60) plus a record'
    @() blendfit({termcreate(3, [0; 1])}, 2), 'channel 3 is not a row of DATA'
    @() blendfit(T, 51),                  'K = 51 is more than the 50 records'
    @() blendfit(T, 2, 'Data', {'/nonexistent/file.bin', []}), 'file not found'
  };
  for i = 1:rows(cases)
    TIME = 7;
    dyad_expect_error(cases{i, 1}, 'blendfit', cases{i, 2});
    assert(TIME, 7);
  end
  DATA(1, 10) = NaN;
  dyad_expect_error(@() blendfit(T, 2), 'blendfit', 'the data hold NaN or Inf in the records used');
  clear -global DATA TIME
end
