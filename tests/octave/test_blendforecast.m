function checks = test_blendforecast
  % Forecasts of a mixture past the end of its data (blendforecast). Step 1
  % is checked against the mixture of the components' joint normal models
  % written from their regression equations, later steps against Monte
  % Carlo of the same model simulated here from the factors, the intervals
  % by their coverage of data simulated from the model, and the AR(2) and
  % ARX forecasts against their closed forms.
  checks = {@check_step_one_is_the_normal_mixture, @check_later_steps_against_monte_carlo, ...
            @check_interval_coverage, @check_ar2_after_the_data, ...
            @check_arx_with_future_input, @check_statistics_form_is_its_point_form, ...
            @check_matrix_components, ...
            @check_seed_and_generators, @check_refusals, @check_picture};
end

% ------------------------------------------------------------------ helpers

function [Mix, Facs, coms, w] = twocomponents()
  % Two channels and an input channel 3. Component 1: y1 on y2 at delay 0,
  % its own past and a constant; y2 on y1's past, its own second lag and a
  % constant. Component 2: y1 on both channels' past; y2 on its past and
  % the input at delays 0 and 1.
  Facs = {dyad_pointfactor(1, [2 1 0; 0 1 1], [0.5 0.7 1], 0.3), ...
          dyad_pointfactor(2, [1 2 0; 1 2 1], [-0.4 0.25 2], 0.8), ...
          dyad_pointfactor(1, [1 2 0; 1 1 1], [-0.5 0.2 -1], 0.5), ...
          dyad_pointfactor(2, [2 3 3 0; 1 0 1 1], [0.6 0.8 -0.3 0], 0.2)};
  coms = [1 2; 3 4];
  dfcs = [3 2];
  Mix = blendbuild(Facs, coms, dfcs);
  w = dfcs / sum(dfcs);
end

function [mu, Sig] = jointmodel(Facs, value)
  % The joint normal model of the channels of one component at one time
  % (dyad_jointmodel), in the order of the channels. value(ch, d) is the
  % value of channel ch at delay d (an input at delay 0 included).
  [mu, Sig, chans] = dyad_jointmodel(Facs, value);
  [~, order] = sort(chans);
  mu = mu(order); Sig = Sig(order, order);
end

function Y = montecarlo(Facs, coms, w, past, U, h, n)
  % n paths of h steps of the mixture simulated from its factors: at each
  % step a component drawn with the weights w, then its channels from the
  % equations y = A*y + b + e solved for y. past: channels x samples before
  % the first step; U: the input channel's values (channel 3) at the steps.
  % Y is channels x n x h.
  nch = rows(past);
  np = columns(past);
  H = zeros(nch, np + h, n);
  H(:, 1:np, :) = repmat(past, [1 1 n]);
  H(3, np + 1:end, :) = repmat(U(:)', [1 1 n]);
  Y = zeros(2, n, h);
  cw = cumsum(w);
  for k = 1:h
    t = np + k;
    lab = 1 + (rand(1, n) > cw(1));
    for c = 1:2
      sel = find(lab == c);
      ns = numel(sel);
      A = zeros(2); B = zeros(2, ns); v = zeros(2, 1);
      for f = coms(c, :)
        F = Facs{f};
        i = F.ychn;
        v(i) = F.cove;
        for q = 1:columns(F.str)
          ch = F.str(1, q); d = F.str(2, q);
          if ch == 0
            B(i, :) += F.Eth(q) * d;
          elseif d == 0 && ch <= 2
            A(i, ch) += F.Eth(q);
          else
            B(i, :) += F.Eth(q) * reshape(H(ch, t - d, sel), 1, ns);
          end
        end
      end
      y = (eye(2) - A) \ (B + sqrt(v) .* randn(2, ns));
      H(1:2, t, sel) = reshape(y, 2, 1, ns);
    end
    Y(:, :, k) = reshape(H(1:2, t, :), 2, n);
  end
end

function relclose(got, want, tol, what)
  scale = max(1, max(abs(want(:))));
  err = max(abs(got(:) - want(:)));
  assert(err <= tol * scale, '%s: error %g, allowed %g', what, err, tol * scale);
end

function s = state()
  global DATA TIME
  s = {DATA, TIME};
end

function P = ncdf(x)
  P = 0.5 * erfc(-x / sqrt(2));
end

% ------------------------------------------------------------------ checks

function check_step_one_is_the_normal_mixture
  % Step 1 at TIME = columns(DATA) + 1: the mean and covariance of the
  % mixture of the components' joint normals, its weights, and the
  % interval whose ends the mixture's distribution function puts at
  % (1 -+ level)/2; the same components evaluated by shapeforecast agree.
  global DATA TIME
  [Mix, Facs, coms, w] = twocomponents();
  DATA = [0.3 -1.2 0.8 1.1 0.4 -0.2; 2.0 0.5 -0.7 1.4 0.9 1.6; 0.9 -0.4 1.6 0.75 -2.5 0.3];
  TIME = 2;
  T = columns(DATA) + 1;
  u = [0.5 -1 2];
  value = @(ch, d) ifelse_value(ch, d, T, u);
  mu = zeros(2, 2); Sig = zeros(2, 2, 2);
  for c = 1:2
    [mu(:, c), Sig(:, :, c)] = jointmodel(Facs(coms(c, :)), value);
  end
  m = mu * w';
  C = zeros(2);
  for c = 1:2
    C += w(c) * (Sig(:, :, c) + (mu(:, c) - m) * (mu(:, c) - m)');
  end
  F = blendforecast(Mix, 3, 'Inputs', u, 'Level', 0.9);
  relclose(F.mean(:, 1), m, 1e-13, 'step 1 mean');
  relclose(F.cov(:, :, 1), C, 1e-13, 'step 1 covariance');
  relclose(F.var(:, 1), diag(C), 1e-13, 'step 1 variance');
  assert(F.weights, repmat(w', 1, 3), 1e-15);
  assert(F.time, T:T + 2);
  assert(F.channels, [1 2]);
  for j = 1:2
    s = sqrt(squeeze(Sig(j, j, :)))';
    cdf = @(x) sum(w .* ncdf((x - mu(j, :)) ./ s));
    relclose(cdf(F.lower(j, 1)), 0.05, 1e-10, 'lower end of step 1');
    relclose(cdf(F.upper(j, 1)), 0.95, 1e-10, 'upper end of step 1');
  end
  % shapeforecast of each projected component, now possible after the data
  Pro = blendproject(Mix, [1 2]);
  TIME = T;
  for c = 1:2
    P = shapeforecast(Pro.Facs(Pro.coms(c, :)), Pro.states.comaux{c}, [u(1); 3]);
    relclose(P.Eth, mu(:, c), 1e-13, 'shapeforecast mean');
  end
  clear -global DATA TIME
end

function v = ifelse_value(ch, d, T, u)
  global DATA
  if ch == 3 && d == 0
    v = u(1);
  else
    v = DATA(ch, T - d);
  end
end

function check_later_steps_against_monte_carlo
  % Steps 1 to 5 against 2e5 paths simulated from the factors: the means
  % and variances within 5 standard errors of the Monte Carlo estimates,
  % and the fraction of paths below (above) each end of the interval within
  % 5 standard deviations of (1 - level)/2, counting both simulations.
  global DATA
  [Mix, Facs, coms, w] = twocomponents();
  DATA = [0.3 -1.2 0.8 1.1; 2.0 0.5 -0.7 1.4; 0.9 -0.4 1.6 0.75];
  u = [0.5 -1 2 0.3 1.5];
  h = 5; n = 200000;
  F = blendforecast(Mix, h, 'Inputs', u);
  rs = randn('state'); us = rand('state');
  randn('state', 11); rand('state', 12);
  Y = montecarlo(Facs, coms, w, DATA, u, h, n);
  randn('state', rs); rand('state', us);
  zm = 0; zv = 0; zq = 0;
  a = (1 - F.level) / 2;
  sdq = sqrt(a * (1 - a) * (1 / n + 1 / F.samples));
  for k = 1:h
    y = Y(:, :, k);
    mc = mean(y, 2);
    d = y - mc;
    vc = mean(d .^ 2, 2);
    sev = sqrt((mean(d .^ 4, 2) - vc .^ 2) / n);
    zm = max([zm; abs(F.mean(:, k) - mc) ./ sqrt(vc / n)]);
    zv = max([zv; abs(F.var(:, k) - vc) ./ sev]);
    % the off-diagonal covariance
    cc = mean(d(1, :) .* d(2, :));
    sec = sqrt((mean((d(1, :) .* d(2, :)) .^ 2) - cc ^ 2) / n);
    zv = max(zv, abs(F.cov(1, 2, k) - cc) / sec);
    assert(F.cov(1, 2, k), F.cov(2, 1, k));
    if k > 1
      zq = max([zq; abs(mean(y < F.lower(:, k), 2) - a) / sdq; ...
                abs(mean(y > F.upper(:, k), 2) - a) / sdq]);
    end
  end
  printf('        Monte Carlo (%d paths), steps 1-%d: largest error %.2f SE (means), %.2f SE (variances, covariance), %.2f SD (interval tails)\n', ...
         n, h, zm, zv, zq);
  assert(zm < 5 && zv < 5 && zq < 5);
  assert(F.samples, 10000);
  clear -global DATA
end

function check_interval_coverage
  % Data simulated from a two-component AR(1) mixture; 1000 forecasts made
  % from the data before each origin: the 95 % intervals of steps 1 (exact)
  % and 2 (simulated) hold the simulated values within 2 % of 95 %. The
  % 2 % is 2.9 binomial standard deviations of a coverage over 1000.
  global DATA
  A = dyad_pointfactor(1, [1 0; 1 1], [0.8 0.5], 0.25);
  B = dyad_pointfactor(1, [1 0; 1 1], [-0.3 2], 1);
  Mix = blendbuild({A, B}, [1; 2], [6 4]);
  rs = randn('state'); us = rand('state');
  randn('state', 5); rand('state', 6);
  n = 1102;
  y = zeros(1, n);
  for t = 2:n
    if rand() < 0.6
      y(t) = 0.8 * y(t - 1) + 0.5 + 0.5 * randn();
    else
      y(t) = -0.3 * y(t - 1) + 2 + randn();
    end
  end
  randn('state', rs); rand('state', us);
  DATA = y;
  origins = 101:1100;
  bound = 0.02;
  if ! isempty(strfind(getenv('LD_PRELOAD'), 'asan'))
    % the sanitiser build (whose Octave runs 20 times slower) checks the
    % first 100 forecasts, against a bound of 3.5 binomial deviations
    origins = origins(1:100);
    bound = 0.08;
  end
  inside = zeros(2, numel(origins));
  for k = 1:numel(origins)
    T = origins(k);
    F = blendforecast(Mix, 2, 'Time', T, 'Samples', 4000, 'Seed', k);
    inside(:, k) = (y(T:T + 1) >= F.lower)' & (y(T:T + 1) <= F.upper)';
  end
  cover = mean(inside, 2);
  printf('        coverage of the 95%% intervals over %d forecasts: step 1 %.3f, step 2 %.3f\n', ...
         numel(origins), cover);
  assert(all(abs(cover - 0.95) <= bound));
  clear -global DATA
end

function check_ar2_after_the_data
  % An AR(2) estimated on simulated data, forecast at TIME = columns(DATA)
  % + 1: the closed form of its point estimates (one component: every step
  % normal, the intervals exact).
  global DATA TIME
  rs = randn('state');
  randn('state', 21);
  y = zeros(1, 400);
  for t = 3:400
    y(t) = 0.4 + 1.1 * y(t - 1) - 0.45 * y(t - 2) + 0.3 * randn();
  end
  randn('state', rs);
  DATA = y; TIME = 1;
  Est = blendlearn(blendbuild({termcreate(1, [1 1 0; 1 2 1])}, 1, 1), 1, []);
  P = blendtopoint(Est);
  th = P.Facs{1}.Eth; v = P.Facs{1}.cove;
  assert(abs(th(1) - 1.1) < 0.2 && abs(th(2) + 0.45) < 0.2);
  before = state(); mixbefore = Est;
  F = blendforecast(Est, 4);
  N = columns(y);
  m1 = th(1) * y(N) + th(2) * y(N - 1) + th(3);
  m2 = th(1) * m1 + th(2) * y(N) + th(3);
  m3 = th(1) * m2 + th(2) * m1 + th(3);
  psi1 = th(1); psi2 = th(1) ^ 2 + th(2);
  vs = v * [1, 1 + psi1 ^ 2, 1 + psi1 ^ 2 + psi2 ^ 2];
  relclose(F.mean(1:3), [m1 m2 m3], 1e-12, 'AR(2) means');
  relclose(F.var(1:3), vs, 1e-12, 'AR(2) variances');
  z = 1.959963984540054;
  relclose(F.upper(1:3), [m1 m2 m3] + z * sqrt(vs), 1e-9, 'AR(2) upper ends');
  relclose(F.lower(1:3), [m1 m2 m3] - z * sqrt(vs), 1e-9, 'AR(2) lower ends');
  assert(F.time, N + 1:N + 4);
  assert(F.samples, 0);
  assert(isequal(state(), before) && isequal(Est, mixbefore));
  clear -global DATA TIME
end

function check_arx_with_future_input
  % y (channel 1) on its past, the input u (channel 2) at delays 0 and 1
  % and a constant, forecast at TIME = columns(DATA) + 1 with the future
  % input given.
  global DATA
  a = 0.7; b = 1.5; c = -0.4; d = 0.2; v = 0.05;
  Mix = blendbuild({dyad_pointfactor(1, [1 2 2 0; 1 0 1 1], [a b c d], v)}, 1, 1);
  DATA = [0.1 0.4 -0.3 0.6; 1 -1 0.5 2];
  N = columns(DATA);
  u = [0.3 -0.8 1.2];
  F = blendforecast(Mix, 3, 'Inputs', u);
  m1 = a * DATA(1, N) + b * u(1) + c * DATA(2, N) + d;
  m2 = a * m1 + b * u(2) + c * u(1) + d;
  m3 = a * m2 + b * u(3) + c * u(2) + d;
  relclose(F.mean, [m1 m2 m3], 1e-13, 'ARX means');
  relclose(F.var, v * [1, 1 + a ^ 2, 1 + a ^ 2 + a ^ 4], 1e-13, 'ARX variances');
  assert(F.channels, 1);
  % forecast from inside the data: the later samples of y are not used
  DATA(1, N) = NaN;
  G = blendforecast(Mix, 1, 'Time', N, 'Inputs', DATA(2, N));
  relclose(G.mean, a * DATA(1, N - 1) + b * DATA(2, N) + c * DATA(2, N - 1) + d, 1e-13, 'ARX inside');
  clear -global DATA
end

function check_statistics_form_is_its_point_form
  % A mixture in statistics form (type 21) forecasts as its point form.
  global DATA TIME
  rs = randn('state');
  randn('state', 8);
  DATA = cumsum(randn(1, 200)) * 0.1;
  randn('state', rs);
  TIME = 1;
  M = blendbuild({termcreate(1, [1 0; 1 1]), termcreate(1, [1 0; 2 1])}, [1; 2], [1 1]);
  Est = blendlearn(M, 1, []);
  F = blendforecast(Est, 4);
  G = blendforecast(blendtopoint(Est), 4);
  relclose(F.mean, G.mean, 1e-13, 'type 21 and 22 means');
  relclose(F.cov, G.cov, 1e-13, 'type 21 and 22 covariances');
  assert(F.lower, G.lower);
  clear -global DATA TIME
end

function check_matrix_components
  % A component-based mixture of matrix ARX components (type 24), y = E*psi
  % + e with the packed noise covariance: step 1 is the mixture of the
  % components' normals, and one component's step 2 is A*mu1 + c with
  % covariance A*S*A' + S.
  global DATA
  DATA = [0.4 -0.2 1.1; 0.3 0.8 -0.5];
  psi = [DATA(1, 3); DATA(2, 3); 1];
  C1 = membercreatepoint([1 2], [1 2 0; 1 1 1]);
  C1.Eth = [0.5 -0.2 1; 0.1 0.4 -1]; C1.cove = [0.5 0; 0.2 0.3];
  C2 = membercreatepoint([1 2], [1 2 0; 1 1 1]);
  C2.Eth = [-0.3 0 2; 0 0.9 0.5]; C2.cove = [0.2 0; -0.4 0.6];
  unpack = @(c) (tril(c, -1) + eye(2))' * diag(diag(c)) * (tril(c, -1) + eye(2));
  Mix = blendbuild({C1, C2}, [1 3]);
  assert(Mix.type, 24);
  w = [0.25 0.75];
  mu = [C1.Eth * psi, C2.Eth * psi];
  m = mu * w';
  S = w(1) * (unpack(C1.cove) + (mu(:, 1) - m) * (mu(:, 1) - m)') + ...
      w(2) * (unpack(C2.cove) + (mu(:, 2) - m) * (mu(:, 2) - m)');
  F = blendforecast(Mix, 2);
  relclose(F.mean(:, 1), m, 1e-13, 'type 24 step 1 mean');
  relclose(F.cov(:, :, 1), S, 1e-13, 'type 24 step 1 covariance');
  G = blendforecast(blendbuild({C1}, 1), 2);
  A = C1.Eth(:, 1:2); c = C1.Eth(:, 3); S1 = unpack(C1.cove);
  relclose(G.mean, [mu(:, 1), A * mu(:, 1) + c], 1e-13, 'type 24 means');
  relclose(G.cov(:, :, 2), A * S1 * A' + S1, 1e-13, 'type 24 step 2 covariance');
  clear -global DATA
end

function check_seed_and_generators
  % The same seed gives the same intervals, another seed others; the
  % user's rand and randn sequences go on as if the command had not run.
  global DATA
  Mix = twocomponents();
  DATA = [0.3 -1.2 0.8; 2.0 0.5 -0.7; 0.9 -0.4 1.6];
  u = [0.5 -1 2 0.3];
  randn('state', 7); rand('state', 8);
  want = [randn(1, 3), rand(1, 3)];
  randn('state', 7); rand('state', 8);
  F1 = blendforecast(Mix, 4, 'Inputs', u, 'Seed', 3);
  got = [randn(1, 3), rand(1, 3)];
  assert(got, want);
  F2 = blendforecast(Mix, 4, 'Inputs', u, 'Seed', 3);
  F3 = blendforecast(Mix, 4, 'Inputs', u, 'Seed', 4, 'Samples', 2000);
  assert(isequal(F1, F2));
  assert(any(F1.lower(:, 2:end)(:) != F3.lower(:, 2:end)(:)));
  assert(F1.mean, F3.mean);
  assert(F3.samples, 2000);
  clear -global DATA
end

function check_refusals
  % Each bad call ends with its message; the mixture, DATA and TIME are as
  % they were.
  global DATA TIME
  AR = blendbuild({dyad_pointfactor(1, [1 1 0; 1 2 1], [0.5 0.2 1], 0.1)}, 1, 1);
  ARX = blendbuild({dyad_pointfactor(1, [1 2 2 0; 1 0 1 1], [0.7 1.5 -0.4 0.2], 0.05)}, 1, 1);
  DATA = [0.1 0.4 -0.3 0.6; 1 -1 0.5 2];
  TIME = 3;
  hmsg = 'h must be a positive integer of at most 100000 (the number of samples to forecast)';
  lmsg = '''Level'' must be a number between 0 and 1 (both excluded)';
  cases = {
    {},                                  'use: F = blendforecast(Mix, h, ''Name'', value, ...)';
    {AR},                                'use: F = blendforecast(Mix, h, ''Name'', value, ...)';
    {AR, 0},                             hmsg;
    {AR, -2},                            hmsg;
    {AR, 2.5},                           hmsg;
    {AR, NaN},                           hmsg;
    {AR, Inf},                           hmsg;
    {AR, [1 2]},                         hmsg;
    {AR, 'a'},                           hmsg;
    {AR, 1 + 1i},                        hmsg;
    {AR, 100001},                        hmsg;
    {AR, 3, 'Level'},                    'options come in name-value pairs';
    {AR, 3, 'Colour', 1},                'unknown option ''Colour'': the options are Level, Inputs, Samples, Seed and Time';
    {AR, 3, 7, 1},                       'unknown option ''double'': the options are Level, Inputs, Samples, Seed and Time';
    {AR, 3, 'Level', 0},                 lmsg;
    {AR, 3, 'Level', 1},                 lmsg;
    {AR, 3, 'level', 1.5},               lmsg;
    {AR, 3, 'Level', NaN},               lmsg;
    {AR, 3, 'Level', [0.5 0.9]},         lmsg;
    {AR, 3, 'Level', '0.9'},             lmsg;
    {AR, 3, 'Samples', 10},              '''Samples'' must be an integer from 100 to 1000000';
    {AR, 3, 'Samples', 1e7},             '''Samples'' must be an integer from 100 to 1000000';
    {AR, 3, 'Seed', NaN},                '''Seed'' must be a finite real number';
    {AR, 3, 'Time', 0},                  '''Time'' must be a positive integer (the first sample to forecast)';
    {AR, 3, 'Time', 2.5},                '''Time'' must be a positive integer (the first sample to forecast)';
    {AR, 3, 'Inputs', [1 2 3]},          'the mixture reads no input channel: ''Inputs'' must be empty';
    {ARX, 3},                            'input channel 2 is needed at sample 5 (step 1): give the future values of the input channels (2) with ''Inputs''';
    {ARX, 3, 'Inputs', [1 2]},           '''Inputs'' must be 1 x 3: one row per input channel (2), one column per step; it is 1 x 2';
    {ARX, 3, 'Inputs', ones(2, 3)},      '''Inputs'' must be 1 x 3: one row per input channel (2), one column per step; it is 2 x 3';
    {ARX, 3, 'Inputs', [1 NaN 2]},       '''Inputs'' holds NaN or Inf: input channel 2 at step 2';
    {ARX, 3, 'Inputs', [1 2 -Inf]},      '''Inputs'' holds NaN or Inf: input channel 2 at step 3';
    {ARX, 3, 'Inputs', 'abc'},           '''Inputs'' must be a real matrix';
    {42, 3},                             'Mix must be a mixture of type 21 to 24';
    {AR, 3, 'Time', 2},                  'attempt to get data vector outside of global DATA: channel 1 at time 0, DATA is 2 x 4';
    {AR, 3, 'Time', 7},                  'attempt to get data vector outside of global DATA: channel 1 at time 6, DATA is 2 x 4'};
  % sizes bounded before anything is allocated for them
  wide = cell(1, 3);
  for c = 1:3
    wide{c} = dyad_pointfactor(c, [c; 700], 0.5, 1);
  end
  many = cell(1, 11);
  for c = 1:11
    many{c} = dyad_pointfactor(c, [c; 1], 0.5, 1);
  end
  long = blendbuild({dyad_pointfactor(1, [1; 60], 0.5, 1), dyad_pointfactor(1, [1; 1], 0.1, 1)}, [1; 2], [1 1]);
  cases = [cases;
    {{blendbuild(wide, 1:3, 1), 2},       'the window of past values holds 2100 values (channels x largest delay); at most 2000'};
    {{blendbuild(many, 1:11, 1), 1e5},    'the covariances of 11 channels over 100000 steps would hold 12100000 values; at most 10000000'};
    {{long, 2, 'Samples', 1e6},           '''Samples'' x (window + channels) is 61000000 values to simulate; at most 50000000'}];
  mixes = {AR, ARX};
  for k = 1:rows(cases)
    before = state();
    dyad_expect_error(@() blendforecast(cases{k, 1}{:}), 'blendforecast', cases{k, 2});
    assert(isequal(state(), before), 'case %d changed DATA or TIME', k);
  end
  assert(isequal(mixes, {AR, ARX}));
  % a NaN in the data the forecast reads, and one it does not read
  DATA(1, 3) = NaN;
  before = state();
  dyad_expect_error(@() blendforecast(AR, 2), 'blendforecast', ...
      'data vector contains NaN or Inf: DATA must be cleaned first: channel 1 at time 3');
  assert(isequaln(state(), before));
  DATA(1, 3) = 0.2; DATA(1, 1) = NaN;
  assert(all(isfinite(blendforecast(AR, 2).mean)));
  % DATA not a real matrix, and not defined
  DATA = 'abc';
  dyad_expect_error(@() blendforecast(AR, 2), 'blendforecast', 'the global matrix DATA is not a real matrix');
  clear -global DATA TIME
  dyad_expect_error(@() blendforecast(AR, 2), 'blendforecast', 'the global matrix DATA is not defined');
  assert(! any(strcmp(who('global'), 'DATA')));
end

function check_picture
  % Without an output the forecast is drawn (off screen here): printed to
  % a PNG that holds the blue of the forecast, not a blank page.
  global DATA
  Mix = twocomponents();
  rs = randn('state');
  randn('state', 2);
  DATA = randn(3, 80);
  randn('state', rs);
  png = [tempname() '.png'];
  old = get(0, 'defaultfigurevisible');
  set(0, 'defaultfigurevisible', 'off');
  unwind_protect
    nfig = numel(get(0, 'children'));
    blendforecast(Mix, 12, 'Inputs', zeros(1, 12));
    assert(numel(get(0, 'children')), nfig + 1);
    print(gcf, png, '-dpng');
    dyad_check_png(png);
    x = double(imread(png));
    ink = mean(min(x, [], 3)(:) < 200);
    blue = mean((x(:, :, 3) - x(:, :, 1) > 30)(:));
    assert(ink > 0.02 && blue > 0.01, 'picture nearly blank: ink %.3f, blue %.3f', ink, blue);
    % one step, and no data before the first sample forecast: drawn
    % without a warning (the legend keeps its three entries)
    one = blendbuild({dyad_pointfactor(1, [1 0; 1 1], [0.5 1], 0.1)}, 1, 1);
    flat = blendbuild({dyad_pointfactor(1, [0; 1], 2, 0.1)}, 1, 1);
    cases = {one, 1, DATA(1, :); flat, 3, []};
    for k = 1:rows(cases)
      DATA = cases{k, 3};
      lastwarn('');
      blendforecast(cases{k, 1:2});
      assert(isempty(lastwarn()), lastwarn());
      print(gcf, png, '-dpng');
      dyad_check_png(png);
    end
  unwind_protect_cleanup
    set(0, 'defaultfigurevisible', old);
    close all;
    if exist(png, 'file')
      delete(png);
    end
  end_unwind_protect
  clear -global DATA
end
