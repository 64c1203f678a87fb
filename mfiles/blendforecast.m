function F = blendforecast(Mix, h, varargin)
  % BLENDFORECAST  Forecast the modelled channels of a mixture h samples ahead.
  %
  %   F = blendforecast(Mix, h)
  %   F = blendforecast(Mix, h, 'Name', value, ...)
  %   blendforecast(Mix, h, ...)     draws the forecast instead
  %
  %   From the data before sample T (the global DATA; T is columns(DATA) + 1
  %   unless 'Time' says otherwise), the predictive distribution of the
  %   modelled channels at the samples T, T+1, ..., T+h-1 under the
  %   estimated mixture Mix (type 21 to 24). The components are taken at
  %   their point estimates (blendproject): component i, chosen with
  %   probability w(i) = dfcs(i) / sum(dfcs) at every sample independently
  %   of the past, gives the channels as a linear regression on their past,
  %   the input channels and the constant, plus normal noise.
  %
  %   How the steps are computed
  %     mean, var, cov   exact at every step: the mean and covariance of the
  %                      channels and of their past values are carried from
  %                      step to step (total mean and total variance over
  %                      the component chosen at each step). Step 1 is the
  %                      mixture of the components' one-step normal
  %                      predictors.
  %     lower, upper     step 1 exact: the quantiles of that normal mixture.
  %                      Later steps are a mixture of ncom^k normals, so
  %                      with more than one component they come from
  %                      'Samples' simulated paths of the mixture (the
  %                      same model); with one component every step is
  %                      normal and exact.
  %     weights          w at every step (components are chosen afresh at
  %                      each sample, whatever the data before it).
  %
  %   Inputs
  %     Mix   mixture of type 21 to 24; it is not changed
  %     h     number of samples to forecast, a positive integer, at most
  %           100000
  %   Options (names in any case)
  %     'Level'    central probability of the interval, in (0, 1); 0.95
  %     'Inputs'   future values of the input channels (channels the
  %                mixture reads but does not model), one row per input
  %                channel in ascending order and one column per step:
  %                a k x h matrix. Values before T come from DATA. Needed
  %                only when an input is read at a forecast sample.
  %     'Samples'  simulated paths for the intervals of steps 2 and on,
  %                100 to 1000000; 10000
  %     'Seed'     seed of those paths; 1. The generators rand and randn
  %                are seeded with it and given back their state when the
  %                command ends, so the result is reproducible and the
  %                user's random sequence goes on as if it had not run
  %     'Time'     T, the first sample forecast (a positive integer); the
  %                data used are those before it
  %
  %   Output: F with fields
  %     mean      ny x h forecast means, one row per channel of F.channels
  %     var       ny x h forecast variances
  %     cov       ny x ny x h forecast covariances
  %     weights   ncom x h probability of each component at each step
  %     lower     ny x h lower ends of the central intervals
  %     upper     ny x h upper ends
  %     time      1 x h the samples forecast, T ... T+h-1
  %     channels  1 x ny the modelled channels (ascending)
  %     level     the interval's probability
  %     samples   the number of simulated paths used (0: every step exact)
  %
  %   Without an output the forecast is drawn in a new figure: the last
  %   part of the data, the forecast mean and the interval band, one panel
  %   per channel. Without a display the figure is made invisible; print it
  %   with print(gcf, 'forecast.png', '-dpng').
  %
  %   Example
  %     global DATA
  %     randn('state', 3); y = zeros(1, 300);
  %     for t = 3:300, y(t) = 1 + 1.2 * y(t-1) - 0.5 * y(t-2) + 0.3 * randn(); end
  %     DATA = y;
  %     F1 = termcreatepoint(1, [1 1 0; 1 2 1]);   % AR(2) with a constant
  %     F1.Eth = [1.2 -0.5 1]; F1.cove = 0.09;
  %     Mix = blendbuild({F1}, 1, 1);
  %     F = blendforecast(Mix, 10);   % samples 301 ... 310
  %     F.mean(1)                     % 1 + 1.2 * y(300) - 0.5 * y(299)
  %     blendforecast(Mix, 10)        % the picture
  %
  %   Messages ("blendforecast: " and one of; identifier dyad:blendforecast)
  %     "use: F = blendforecast(Mix, h, 'Name', value, ...)"
  %     "h must be a positive integer of at most 100000 (the number of
  %      samples to forecast)"
  %     "options come in name-value pairs"
  %     "unknown option 'X': the options are Level, Inputs, Samples, Seed
  %      and Time"
  %     "'Level' must be a number between 0 and 1 (both excluded)"
  %     "'Samples' must be an integer from 100 to 1000000"
  %     "'Seed' must be a finite real number"
  %     "'Time' must be a positive integer (the first sample to forecast)"
  %     "'Inputs' must be a real matrix"
  %     "'Inputs' must be K x H: one row per input channel (C ...), one
  %      column per step; it is R x S"
  %     "'Inputs' holds NaN or Inf: input channel C at step K"
  %     "the mixture reads no input channel: 'Inputs' must be empty"
  %     "input channel C is needed at sample T (step K): give the future
  %      values of the input channels (C ...) with 'Inputs'"
  %     "the window of past values holds N values (channels x largest
  %      delay); at most 2000"
  %     "the covariances of C channels over H steps would hold N values; at
  %      most 10000000"
  %     "'Samples' x (window + channels) is N values to simulate; at most
  %      50000000"
  %     "Mix must be a mixture of type 21 to 24"
  %     "the component counts dfcs must be finite and non-negative with a
  %      positive sum"
  %     "the global matrix DATA is not defined"
  %     "the global matrix DATA is not a real matrix"
  %     "attempt to get data vector outside of global DATA: channel C at
  %      time T, DATA is M x N"
  %     "data vector contains NaN or Inf: DATA must be cleaned first:
  %      channel C at time T"
  %     and the messages of blendproject for a malformed mixture.
  %
  %   See also blendproject, shapeforecast, blendlearn, blendrefine.

  if nargin < 2 || nargout > 1
    fail('use: F = blendforecast(Mix, h, ''Name'', value, ...)');
  end
  HMAX = 100000;
  if ! (isnumeric(h) && isreal(h) && isscalar(h) && isfinite(h) && h == fix(h) ...
        && h >= 1 && h <= HMAX)
    fail('h must be a positive integer of at most %d (the number of samples to forecast)', HMAX);
  end
  h = double(h);
  opt = options(varargin);

  % ---------------------------------------------------------------- model
  if ! (isstruct(Mix) && isscalar(Mix) && isfield(Mix, 'type') && isnumeric(Mix.type) ...
        && isreal(Mix.type) && ! isempty(Mix.type) && isfinite(Mix.type(1)) ...
        && any(fix(Mix.type(1)) == 21:24))
    fail('Mix must be a mixture of type 21 to 24');
  end
  if ! any(strcmp(who('global'), 'DATA'))
    fail('the global matrix DATA is not defined');
  end
  global DATA
  if ! (isnumeric(DATA) && isreal(DATA) && ndims(DATA) == 2)
    fail('the global matrix DATA is not a real matrix');
  end
  data = double(DATA);
  T = opt.time;
  if isempty(T)
    T = columns(data) + 1;
  end
  Pro = blendproject(Mix);
  chans = Pro.states.predicted(:)';
  if ! issorted(chans)
    Pro = blendproject(Mix, sort(chans));
    chans = Pro.states.predicted(:)';
  end
  dfcs = double(Pro.dfcs(:)');
  if ! (all(isfinite(dfcs)) && all(dfcs >= 0) && sum(dfcs) > 0)
    fail('the component counts dfcs must be finite and non-negative with a positive sum');
  end
  w = dfcs / sum(dfcs);
  ncom = numel(w);
  ny = numel(chans);
  coms = cell(1, ncom);
  for i = 1:ncom
    coms{i} = linearform(Pro.Facs(Pro.coms(i, :)), Pro.states.comaux{i}, chans);
  end
  p = 0; ins = [];
  for i = 1:ncom
    p = max([p, coms{i}.lag(:)']);
    ins = [ins, coms{i}.in(1, :)];
  end
  ins = unique(ins);
  nw = ny * p;                        % the window: y(t-1), ..., y(t-p)
  if nw > 2000
    fail('the window of past values holds %d values (channels x largest delay); at most 2000', nw);
  end
  if ny * ny * h > 1e7
    fail('the covariances of %d channels over %d steps would hold %d values; at most 10000000', ...
         ny, h, ny * ny * h);
  end
  if h > 1 && ncom > 1 && opt.samples * (nw + ny) > 5e7
    fail('''Samples'' x (window + channels) is %d values to simulate; at most 50000000', ...
         opt.samples * (nw + ny));
  end
  for i = 1:ncom
    coms{i}.A = zeros(ny, nw);
    for k = 1:numel(coms{i}.lag)
      col = (coms{i}.lag(k) - 1) * ny + coms{i}.lagrow(k);
      coms{i}.A(:, col) += coms{i}.lagcoef(:, k);
    end
  end

  % ---------------------------------------------------------------- inputs
  U = opt.inputs;
  nin = numel(ins);
  if nin == 0 && ! isempty(U)
    fail('the mixture reads no input channel: ''Inputs'' must be empty');
  end
  if ! isempty(U)
    if rows(U) != nin || columns(U) != h
      fail('''Inputs'' must be %d x %d: one row per input channel (%s), one column per step; it is %d x %d', ...
           nin, h, numlist(ins), rows(U), columns(U));
    end
    [r, c] = find(! isfinite(U), 1);
    if ! isempty(r)
      fail('''Inputs'' holds NaN or Inf: input channel %d at step %d', ins(r), c);
    end
  end

  % The past values the forecast reads: every lag of a modelled channel at
  % some step (a value before T), every input before T.
  m = zeros(nw, 1);
  for j = 1:ny
    used = [];
    for i = 1:ncom
      used = [used, coms{i}.lag(coms{i}.lagrow == j)];
    end
    for d = 1:p
      % window entry (j, d) at step 1 is read at step k when delay d+k-1 is used
      if any(used >= d & used <= d + h - 1)
        m((d - 1) * ny + j) = pastvalue(data, chans(j), T - d);
      end
    end
  end
  % The input channels' values over the samples the steps read: column c
  % of useries holds sample T - dmax - 1 + c, from DATA before T and from
  % 'Inputs' from T on.
  dmax = 0;
  for i = 1:ncom
    dmax = max([dmax, coms{i}.in(2, :)]);
  end
  useries = zeros(nin, dmax + h);
  if ! isempty(U)
    useries(:, dmax + 1:end) = U;
  end
  for i = 1:ncom
    for q = 1:columns(coms{i}.in)
      ch = coms{i}.in(1, q); d = coms{i}.in(2, q);
      r = find(ins == ch);
      if T + h - 1 - d >= T && isempty(U)
        fail('input channel %d is needed at sample %d (step 1): give the future values of the input channels (%s) with ''Inputs''', ...
             ch, T, numlist(ins));
      end
      for s = T - d:min(T - 1, T + h - 1 - d)
        useries(r, s - T + dmax + 1) = pastvalue(data, ch, s);
      end
      coms{i}.in(1, q) = r;             % from here on: the row in useries
    end
  end
  terms = @(k) stepterms(coms, useries, dmax, k);

  % ---------------------------------------------------------------- moments
  F.mean = zeros(ny, h);
  F.var = zeros(ny, h);
  F.cov = zeros(ny, ny, h);
  F.weights = repmat(w(:), 1, h);
  F.lower = zeros(ny, h);
  F.upper = zeros(ny, h);
  F.time = T:T + h - 1;
  F.channels = chans;
  F.level = opt.level;
  F.samples = 0;
  S = zeros(nw);
  m0 = m;
  for k = 1:h
    mu = zeros(ny, 1);
    mui = zeros(ny, ncom);
    b = terms(k);
    for i = 1:ncom
      mui(:, i) = coms{i}.A * m + b(:, i);
      mu += w(i) * mui(:, i);
    end
    C = zeros(ny); X = zeros(ny, nw);
    for i = 1:ncom
      AS = coms{i}.A * S;
      e = mui(:, i) - mu;
      C += w(i) * (AS * coms{i}.A' + coms{i}.Sig + e * e');
      X += w(i) * AS;
    end
    C = (C + C') / 2;
    F.mean(:, k) = mu;
    F.cov(:, :, k) = C;
    F.var(:, k) = diag(C);
    if k == 1
      sd = zeros(ny, ncom);
      for i = 1:ncom
        sd(:, i) = sqrt(diag(coms{i}.Sig));
      end
      [F.lower(:, 1), F.upper(:, 1)] = mixinterval(w, mui, sd, opt.level);
    end
    if nw > 0
      keep = 1:nw - ny;
      S = [C, X(:, keep); X(:, keep)', S(keep, keep)];
      m = [mu; m(keep)];
    end
  end

  % ---------------------------------------------------------------- intervals
  if h > 1 && ncom == 1
    z = sqrt(2) * erfinv(opt.level);
    sdk = sqrt(F.var(:, 2:h));
    F.lower(:, 2:h) = F.mean(:, 2:h) - z * sdk;
    F.upper(:, 2:h) = F.mean(:, 2:h) + z * sdk;
  elseif h > 1
    [F.lower(:, 2:h), F.upper(:, 2:h)] = simulate(coms, w, terms, m0, h, opt);
    F.samples = opt.samples;
  end

  if nargout == 0
    drawforecast(F, data);
    clear F;
  end
end

% ------------------------------------------------------------------ helpers

function fail(varargin)
  error('dyad:blendforecast', ['blendforecast: ' varargin{1}], varargin{2:end});
end

function s = numlist(v)
  s = strtrim(sprintf('%d ', v));
end

function opt = options(args)
  opt = struct('level', 0.95, 'inputs', [], 'samples', 10000, 'seed', 1, 'time', []);
  if mod(numel(args), 2) != 0
    fail('options come in name-value pairs');
  end
  for k = 1:2:numel(args)
    name = args{k}; v = args{k + 1};
    if ! ischar(name) || ! any(strcmpi(name, {'Level', 'Inputs', 'Samples', 'Seed', 'Time'}))
      if ischar(name)
        shown = name;
      else
        shown = class(name);
      end
      fail('unknown option ''%s'': the options are Level, Inputs, Samples, Seed and Time', shown);
    end
    realscalar = isnumeric(v) && isreal(v) && isscalar(v);
    switch lower(name)
      case 'level'
        if ! (realscalar && v > 0 && v < 1)
          fail('''Level'' must be a number between 0 and 1 (both excluded)');
        end
        opt.level = double(v);
      case 'inputs'
        if ! (isnumeric(v) && isreal(v) && ndims(v) == 2)
          fail('''Inputs'' must be a real matrix');
        end
        opt.inputs = double(v);
      case 'samples'
        if ! (realscalar && v == fix(v) && v >= 100 && v <= 1e6)
          fail('''Samples'' must be an integer from 100 to 1000000');
        end
        opt.samples = double(v);
      case 'seed'
        if ! (realscalar && isfinite(v))
          fail('''Seed'' must be a finite real number');
        end
        opt.seed = double(v);
      case 'time'
        if ! (realscalar && isfinite(v) && v == fix(v) && v >= 1)
          fail('''Time'' must be a positive integer (the first sample to forecast)');
        end
        opt.time = double(v);
    end
  end
end

function v = pastvalue(data, ch, t)
  % DATA(ch, t), refused when outside DATA or not finite.
  if ! (ch >= 1 && ch <= rows(data) && t >= 1 && t <= columns(data))
    fail('attempt to get data vector outside of global DATA: channel %d at time %d, DATA is %d x %d', ...
         ch, t, rows(data), columns(data));
  end
  v = data(ch, t);
  if ! isfinite(v)
    fail('data vector contains NaN or Inf: DATA must be cleaned first: channel %d at time %d', ch, t);
  end
end

function c = linearform(P, aux, chans)
  % One projected component as y = (sum of lag terms) + const + (input
  % terms) + N*e, e independent normal noise of variances v: the chain of
  % regressions of the projection (each predicted channel on the later ones
  % and on the regressors) solved for the regressors alone.
  Svar = aux{1};
  pch = aux{5}(:)';
  np = numel(pch);
  ncol = columns(Svar);
  m = numel(P) - np;
  R = zeros(np, ncol);
  N = zeros(np, np);
  v = zeros(np, 1);
  for k = np:-1:1
    Fk = P{m + k};
    th = Fk.Eth; ps = Fk.states.pstr;
    row = zeros(1, ncol); nrow = zeros(1, np); nrow(k) = 1;
    for j = 1:numel(th)
      q = ps(j);
      if q <= np
        row += th(j) * R(q, :);
        nrow += th(j) * N(q, :);
      else
        row(q) += th(j);
      end
    end
    R(k, :) = row; N(k, :) = nrow; v(k) = Fk.cove;
  end
  % rows in the order of chans
  [~, order] = ismember(chans, pch);
  R = R(order, :); N = N(order, :);
  c.Sig = N * diag(v) * N';
  c.Sig = (c.Sig + c.Sig') / 2;
  c.const = zeros(np, 1);
  c.lag = []; c.lagrow = []; c.lagcoef = zeros(np, 0);
  c.in = zeros(2 + np, 0);
  for q = np + 1:ncol
    ch = Svar(1, q); d = Svar(2, q);
    if ch == 0
      c.const += R(:, q) * d;
    elseif any(chans == ch)
      c.lag(end + 1) = d;
      c.lagrow(end + 1) = find(chans == ch);
      c.lagcoef(:, end + 1) = R(:, q);
    else
      c.in(:, end + 1) = [ch; d; R(:, q)];
    end
  end
end

function b = stepterms(coms, useries, dmax, k)
  % The constant and input terms of every component at step k (ny x ncom).
  b = zeros(rows(coms{1}.const), numel(coms));
  for i = 1:numel(coms)
    in = coms{i}.in;
    b(:, i) = coms{i}.const;
    for q = 1:columns(in)
      b(:, i) += in(3:end, q) * useries(in(1, q), k + dmax - in(2, q));
    end
  end
end

function [lo, up] = mixinterval(w, mu, sd, level)
  % The central interval of each channel's normal mixture sum_i w(i)
  % N(mu(:, i), sd(:, i)^2): both ends of every channel found together by
  % Newton steps on the mixture's distribution function, kept inside a
  % bracket that shrinks at every step (a step that would leave it halves
  % it instead), until the step is below 1e-15 of the value and of the
  % smallest standard deviation.
  ny = rows(mu);
  s = max(sd, realmin);
  a = (1 - level) / 2;
  target = [a * ones(ny, 1); (1 - a) * ones(ny, 1)];
  M = [mu; mu]; Sd = [s; s];
  x0 = min(M - 40 * Sd, [], 2); x1 = max(M + 40 * Sd, [], 2);
  tol = 1e-15 * min(Sd, [], 2);
  wr = w(:)';
  x = M * wr';
  for it = 1:200
    z = (x - M) ./ Sd;
    g = 0.5 * erfc(-z / sqrt(2)) * wr' - target;
    f = (exp(-z .^ 2 / 2) ./ (sqrt(2 * pi) * Sd)) * wr';
    x0(g < 0) = x(g < 0);
    x1(g >= 0) = x(g >= 0);
    xn = x - g ./ f;
    out = ! (xn > x0 & xn < x1);
    xn(out) = (x0(out) + x1(out)) / 2;
    done = abs(xn - x) <= 1e-15 * abs(x) + tol;
    x = xn;
    if all(done)
      break;
    end
  end
  lo = x(1:ny); up = x(ny + 1:end);
end

function [lo, up] = simulate(coms, w, terms, m0, h, opt)
  % Quantiles of steps 2 ... h from simulated paths of the mixture: at each
  % step a component is drawn with the weights w and the channels from its
  % regression on the path's window, with its noise.
  n = opt.samples;
  ny = rows(coms{1}.const);
  nw = numel(m0);
  rs = rand('state'); ns = randn('state');
  unwind_protect
    rand('state', opt.seed); randn('state', opt.seed);
    W = repmat(m0, 1, n);
    cw = cumsum(w); cw(end) = 1;
    L = cell(1, numel(coms));
    for i = 1:numel(coms)
      L{i} = factorof(coms{i}.Sig);
    end
    lo = zeros(ny, h - 1); up = lo;
    a = (1 - opt.level) / 2;
    klo = max(1, min(n, round(a * n))); kup = max(1, min(n, round((1 - a) * n) + 1));
    for k = 1:h
      b = terms(k);
      lab = 1 + sum(rand(1, n) > cw(:), 1);
      Y = zeros(ny, n);
      for i = 1:numel(coms)
        sel = find(lab == i);
        if isempty(sel)
          continue;
        end
        Y(:, sel) = coms{i}.A * W(:, sel) + b(:, i) + L{i} * randn(ny, numel(sel));
      end
      if k > 1
        Ys = sort(Y, 2);
        lo(:, k - 1) = Ys(:, klo);
        up(:, k - 1) = Ys(:, kup);
      end
      if nw > 0
        W = [Y; W(1:nw - ny, :)];
      end
    end
  unwind_protect_cleanup
    rand('state', rs); randn('state', ns);
  end_unwind_protect
end

function L = factorof(Sig)
  % A square root L * L' = Sig of a covariance that may be singular.
  [V, D] = eig((Sig + Sig') / 2);
  L = V * diag(sqrt(max(diag(D), 0)));
end

function drawforecast(F, data)
  ny = numel(F.channels);
  h = numel(F.time);
  T = F.time(1);
  last = min(T - 1, columns(data));
  first = max(1, last - max(50, 2 * h) + 1);
  past = first:last;
  if isempty(getenv('DISPLAY')) && ! isguirunning()
    fig = figure('visible', 'off');
  else
    fig = figure();
  end
  set(fig, 'name', 'blendforecast', 'numbertitle', 'off');
  band = [0.80 0.87 1.00];
  for j = 1:ny
    subplot(ny, 1, j);
    lo = F.lower(j, :); up = F.upper(j, :);
    if h > 1
      fill([F.time fliplr(F.time)], [lo fliplr(up)], band, 'edgecolor', 'none');
    else
      plot([T T], [lo up], '-', 'color', band, 'linewidth', 8);
    end
    hold on;
    if ! isempty(past)
      y = data(F.channels(j), past);
      plot(past, y, 'k.-');
      plot([past(end) F.time], [y(end) F.mean(j, :)], 'b.-', 'linewidth', 1.5);
    else
      plot(NaN, NaN, 'k.-');          % no data before T: the legend keeps its entry
      plot(F.time, F.mean(j, :), 'b.-', 'linewidth', 1.5);
    end
    hold off;
    grid on;
    xlim([min([past T]) - 0.5, F.time(end) + 0.5]);
    xlabel('sample');
    ylabel(sprintf('channel %d', F.channels(j)));
    if j == 1
      if h == 1
        title(sprintf('blendforecast: sample %d', T));
      else
        title(sprintf('blendforecast: %d samples from sample %d', h, T));
      end
      legend(sprintf('%g%% interval', 100 * F.level), 'data', 'forecast mean', ...
             'location', 'northoutside', 'orientation', 'horizontal');
    end
  end
  drawnow;
end

%!test
%! global DATA
%! y = [0.5 -0.3 0.8 1.1 0.2];
%! DATA = y;
%! F1 = termcreatepoint(1, [1 1 0; 1 2 1]);
%! F1.Eth = [0.6 -0.2 0.1]; F1.cove = 0.04;
%! Mix = blendbuild({F1}, 1, 1);
%! F = blendforecast(Mix, 3);
%! m1 = 0.6 * y(5) - 0.2 * y(4) + 0.1;
%! m2 = 0.6 * m1 - 0.2 * y(5) + 0.1;
%! assert(F.mean(1:2), [m1 m2], 1e-14);
%! assert(F.var(1:2), [0.04, 0.04 * (1 + 0.6^2)], 1e-15);
%! assert(F.time, [6 7 8]);
%! assert(F.upper - F.mean, F.mean - F.lower, 1e-12);
%! clear -global DATA

%!test
%! % two components: step 1 is their mixture, the weights are dfcs / sum(dfcs)
%! global DATA
%! DATA = [1 2 3];
%! A = termcreatepoint(1, [1 0; 1 1]); A.Eth = [0.5 1]; A.cove = 0.1;
%! B = termcreatepoint(1, [1 0; 1 1]); B.Eth = [-0.5 0]; B.cove = 0.2;
%! F = blendforecast(blendbuild({A, B}, [1; 2], [3 1]), 2);
%! assert(F.weights, [0.75 0.75; 0.25 0.25]);
%! mu = [2.5 -1.5];
%! assert(F.mean(1), 0.75 * mu(1) + 0.25 * mu(2), 1e-14);
%! assert(F.var(1), 0.75 * 0.1 + 0.25 * 0.2 + 0.75 * 0.25 * (mu(1) - mu(2))^2, 1e-13);
%! clear -global DATA

%!error <h must be a positive integer>
%! blendforecast(blendbuild({termcreatepoint(1, [1; 1])}, 1, 1), 0)

%!demo
%! global DATA
%! randn('state', 3); y = zeros(1, 300);
%! for t = 3:300, y(t) = 1 + 1.2 * y(t-1) - 0.5 * y(t-2) + 0.3 * randn(); end
%! DATA = y;
%! F1 = termcreatepoint(1, [1 1 0; 1 2 1]); F1.Eth = [1.2 -0.5 1]; F1.cove = 0.09;
%! Mix = blendbuild({F1}, 1, 1);
%! F = blendforecast(Mix, 20);
%! printf('forecast of samples %d-%d: %s\n', F.time(1), F.time(end), mat2str(F.mean(1:5), 4));
%! blendforecast(Mix, 20)
