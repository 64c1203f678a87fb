function checks = test_plots
  % The pictures of a fit: blendplot and termplot draw headless to PNG files
  % that are written and not blank, and the numbers they draw agree with an
  % independent computation.
  checks = {@check_blendplot_png, @check_blendplot_numbers, @check_blendplot_gaps, ...
            @check_termplot_png_and_numbers, ...
            @check_refusals};
end

function setup()
  warning('off', 'Octave:gnuplot-graphics');
  graphics_toolkit('gnuplot');
  set(0, 'defaultfigurevisible', 'off');
end

function check_not_blank(png)
  % A written PNG with a drawing on it: many colours, and a fair share of
  % pixels that are not the background.
  dyad_check_png(png);
  img = imread(png);
  assert(ndims(img) >= 2 && rows(img) > 100 && columns(img) > 100);
  flat = reshape(img, [], size(img, 3));
  background = mode(double(flat), 1);
  drawn = any(double(flat) != background, 2);
  assert(mean(drawn) > 0.02, 'only %.4f of the pixels are drawn', mean(drawn));
  assert(rows(unique(flat, 'rows')) > 20);
end

function [Mix, info] = switching()
  % An AR(1) whose noise triples at sample 201, fitted with two components.
  global DATA TIME
  randn('state', 1);
  y = zeros(1, 400);
  for t = 2:400
    y(t) = 0.8 * y(t-1) + (1 + 2 * (t > 200)) * randn();
  end
  DATA = y; TIME = 1;
  [Mix, info] = blendfit({termcreate(1, [1; 1])}, 2, 'Seed', 1);
end

function check_blendplot_png
  setup();
  [Mix, info] = switching();
  global TIME DATA
  t0 = TIME; d0 = DATA;
  png = [tempname() '.png'];
  unwind_protect
    h = blendplot(Mix, [], info);
    assert(ishghandle(h));
    assert(numel(findobj(h, 'type', 'axes', '-not', 'tag', 'legend')), 4);
    print(h, png, '-dpng');
    close(h);
    check_not_blank(png);
    assert(TIME, t0);
    assert(DATA, d0);
  unwind_protect_cleanup
    if exist(png, 'file'), delete(png); end
  end_unwind_protect
end

function check_blendplot_numbers
  setup();
  global DATA TIME
  % two channels; channel 2's factors regress on channel 1 at delay 0, so
  % its prediction is conditioned on the current value of channel 1
  randn('state', 7);
  N = 300;
  u = randn(1, N);
  y = zeros(1, N);
  for t = 2:N
    y(t) = 0.6 * y(t-1) + 0.9 * u(t) + 0.3 * randn();
  end
  DATA = [u; y]; TIME = 1;
  F1a = termcreate(1, [0; 1]); F1b = termcreate(1, [0; 1]);
  F2a = termcreate(2, [2 1 0; 1 0 1]); F2b = termcreate(2, [2 0; 1 1]);
  Prior = blendbuild({F1a, F2a, F1b, F2b}, [1 2; 3 4], [1 1]);
  [Mix, W] = blendlearn(Prior, 1, []);
  [h, P] = blendplot(Mix, W, 'Channels', [2 1], 'Time', [10 250]);
  close(h);
  assert([P.channel], [2 1]);
  assert(P(1).time, 10:250);
  assert(P(1).weights, W(:, 9:249));
  t = 10:250;
  % the mixture of the components' normal predictions, from the point
  % estimates of blendtopoint (dense m-code)
  Q = blendtopoint(Mix);
  alpha = Mix.dfcs / sum(Mix.dfcs);
  pred = @(G, X) deal(G.Eth * X, G.cove * (1 + sum(X .* (unpacked(G.Cth) * X), 1)));
  X2a = [y(t - 1); u(t); ones(1, numel(t))];
  X2b = [y(t - 1); ones(1, numel(t))];
  X1 = ones(1, numel(t));
  [m1a, v1a] = pred(Q.Facs{1}, X1); [m1b, v1b] = pred(Q.Facs{3}, X1);
  [m2a, v2a] = pred(Q.Facs{2}, X2a); [m2b, v2b] = pred(Q.Facs{4}, X2b);
  % weights given the current u (the factors of channel 1)
  la = log(alpha(1)) - 0.5 * log(2 * pi * v1a) - 0.5 * (u(t) - m1a) .^ 2 ./ v1a;
  lb = log(alpha(2)) - 0.5 * log(2 * pi * v1b) - 0.5 * (u(t) - m1b) .^ 2 ./ v1b;
  wa = 1 ./ (1 + exp(lb - la)); wb = 1 - wa;
  mu = wa .* m2a + wb .* m2b;
  sd = sqrt(wa .* (v2a + m2a .^ 2) + wb .* (v2b + m2b .^ 2) - mu .^ 2);
  assert(P(1).mean, mu, 1e-9 * max(abs(y)));
  assert(P(1).std, sd, 1e-9 * max(sd));
  z = (y(t) - mu) ./ sd;
  assert(P(1).z, z, 1e-7);
  assert(P(1).cusum, cumsum(z), 1e-6 * numel(t));
  n = numel(t);
  assert(P(1).bound, 0.948 * (sqrt(n) + 2 * (1:n) / sqrt(n)), 1e-12 * n);
  % channel 1 has no current regressors: the weights are alpha
  mu1 = alpha(1) * m1a + alpha(2) * m1b;
  assert(P(2).mean, mu1, 1e-9);
  % a good model: the CUSUM of channel 2 stays inside its bounds
  assert(all(abs(P(1).cusum) < P(1).bound));
end

function C = unpacked(Cth)
  % The inverse of the regressors' information from its packed factor.
  L = tril(Cth, -1) + eye(rows(Cth));
  C = L' * diag(diag(Cth)) * L;
end

function check_blendplot_gaps
  % A gap in the data (a run with 'Missing', 'skip') leaves the records
  % that need it without an error; the CUSUM goes on over them.
  setup();
  global DATA TIME
  randn('state', 8);
  DATA = randn(1, 80); DATA(30) = NaN; TIME = 1;
  F = termcreate(1, [1 0; 1 1]);
  [Mix, W] = blendlearn(blendbuild({F, F}, [1; 2], [1 2]), 1, [], 'Missing', 'skip');
  [h, P] = blendplot(Mix, W);
  close(h);
  gap = find(! isfinite(P.z));
  assert(P.time(gap), [30 31]);        % y(30) itself, and y(31) on y(30)
  z = P.z;
  z(gap) = 0;
  assert(P.cusum, cumsum(z), 1e-12 * numel(z));
  assert(all(isfinite(P.cusum)));
end

function check_termplot_png_and_numbers
  setup();
  global DATA TIME
  randn('state', 3);
  N = 400;
  u = randn(1, N); y = zeros(1, N);
  a = [0.5 * ones(1, 200), -0.3 * ones(1, 200)];
  for t = 2:N
    y(t) = a(t) * y(t-1) + u(t-1) + 0.2 * randn();
  end
  DATA = [u; y]; TIME = 5;
  F = termcreate(2, [2 1; 1 1]);
  png = [tempname() '.png'];
  unwind_protect
    [h, P] = termplot(F, 'Forget', 0.97);
    print(h, png, '-dpng');
    close(h);
    check_not_blank(png);
  unwind_protect_cleanup
    if exist(png, 'file'), delete(png); end
  end_unwind_protect
  assert(TIME, 5);
  assert(P.time, 2:N);
  % without forgetting the path is least squares on the records so far
  % (the prior: coefficient variance 1e6, noise 1e-4, one degree of freedom)
  [~, Q] = termplot(F, 'Time', [2 150], 'Coefficients', 1);
  close all;
  for r = [20 80 149]
    X = [y(1:r); u(1:r)]';
    Y = y(2:r + 1)';
    A = X' * X + 1e-6 * eye(2);
    th = A \ (X' * Y);
    rss = Y' * Y - th' * A * th + 1e-4;     % the prior's remainder b*c
    cove = rss / (r + 1);
    assert(Q.Eth(:, r), th, 1e-8);
    assert(Q.cove(r), cove, 1e-8 * cove);
    assert(Q.se(:, r), sqrt(cove * diag(inv(A))), 1e-6 * max(sqrt(cove * diag(inv(A)))));
  end
  % with forgetting 0.97 the coefficient of y(t-1) follows its jump
  assert(abs(P.Eth(1, 190 - 1) - 0.5) < 0.15);
  assert(abs(P.Eth(1, N - 1) + 0.3) < 0.15);
end

function check_refusals
  setup();
  global DATA TIME
  DATA = randn(1, 50); TIME = 1;
  Mix = blendlearn(blendbuild(termcreate(1, [1; 1]), 1, 1), 1, []);
  e = @(f, cmd, msg) dyad_expect_error(f, cmd, msg);
  e(@() blendplot(), 'blendplot', 'use: h = blendplot(Mix, W, info, ''Name'', value, ...)');
  e(@() blendplot(blendtopoint(Mix)), 'blendplot', ...
    'Mix must be an estimated mixture of type 21 (blendlearn, blendfit)');
  e(@() blendplot(Mix, ones(2, 49)), 'blendplot', ...
    'W must be a real ncom x n matrix of component weights: W is 2 x 49, Mix has 1 components and DATA holds records 2 to 50');
  e(@() blendplot(Mix, [], struct('a', 1)), 'blendplot', ...
    'info must be the second output of blendfit (a structure with loglik)');
  e(@() blendplot(Mix, 'Channels', 2), 'blendplot', ...
    '''Channels'' must name modelled channels of Mix: Mix models 1');
  e(@() blendplot(Mix, 'Time', [1 10]), 'blendplot', ...
    '''Time'' must be [first last] inside records 2 to 50: [1 10] given');
  e(@() blendplot(Mix, 'Panels', 4), 'blendplot', 'panel 4 needs info of blendfit');
  e(@() blendplot(Mix, 'Panels', 5), 'blendplot', '''Panels'' must be a row of panel numbers 1 to 4');
  e(@() blendplot(Mix, 'Colour', 1), 'blendplot', 'unknown option ''Colour''');
  e(@() blendplot(Mix, 'Time'), 'blendplot', 'options must be given as name-value pairs');
  F = termcreate(1, [1; 1]);
  e(@() termplot(F, 'Forget', 0), 'termplot', '''Forget'' must be a number, 0 < Forget <= 1: 0 given');
  e(@() termplot(F, 'Time', [1 10]), 'termplot', ...
    '''Time'' must be [first last] inside records 2 to 50 (DATA has 50 samples): [1 10] given');
  e(@() termplot(F, 'Coefficients', 2), 'termplot', ...
    '''Coefficients'' must be indices of columns of str: 1 to 1');
  e(@() termplot(termcreate(1, [])), 'termplot', 'the factor has no coefficients to draw');
  assert(isempty(findobj(0, 'type', 'figure')));
end
