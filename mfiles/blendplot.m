function [h, P] = blendplot(Mix, varargin)
  % BLENDPLOT  Pictures of an estimated mixture on its data.
  %
  %   blendplot(Mix)                          the panels below
  %   blendplot(Mix, W)                       with the weights of a run
  %   blendplot(Mix, W, info)                 and the passes of blendfit
  %   blendplot(..., 'Name', value, ...)      options 'Channels', 'Time', 'Panels'
  %   h = blendplot(...)                      the figure handle
  %   [h, P] = blendplot(...)                 and the numbers drawn
  %
  %   Draws, for the estimated mixture Mix (type 21: blendlearn, blendfit,
  %   blendrefine) on the records of the global DATA, one panel each:
  %     1  the data of a modelled channel with the one-step predictions of
  %        the mixture and their +-2 sigma band;
  %     2  the component probabilities of every record (stacked area): the
  %        weights W of [Mix, W] = blendlearn(...) or blendtally(...), or,
  %        when W is left out or [], those of blendtally(Mix, []);
  %     3  the one-step prediction errors divided by their predicted
  %        standard deviation, their CUSUM and its 5 % bounds;
  %     4  the log-likelihood per pass, when info of [Mix, info] =
  %        blendfit(...) is given (its field loglik).
  %   Panels 1 and 3 are drawn for every channel asked for.
  %
  %   The one-step prediction of channel y at record t uses the estimates
  %   of Mix (fixed over the records) and the data before t: component c
  %   predicts yhat_c = theta_c'*psi_t with variance s_c^2 = cove_c*(1 +
  %   psi_t'*inv(V_c)*psi_t) (theta_c, cove_c and V_c, the information of
  %   the regressors, from the LD statistics of y's factor in c). The
  %   components weigh dfcs(c)/sum(dfcs); when y's factor regresses on
  %   current values of other channels, the weights are conditioned on
  %   those values (normal densities of their factors). The mixture's
  %   prediction is the mean of the mixture of these normals, its sigma
  %   the mixture's standard deviation. With a correct model the
  %   standardised errors are near N(0,1) and their CUSUM stays inside its
  %   bounds +-0.948*(sqrt(n) + 2*k/sqrt(n)) (k = 1..n, n records shown).
  %
  %   Inputs
  %     Mix    estimated mixture of type 21
  %     W      ncom x n component weights of records maxtd+1 ... maxtd+n
  %            (as blendlearn and blendtally give them), or []
  %     info   the second output of blendfit (a structure with loglik)
  %
  %   Options (names in any case)
  %     'Channels'  modelled channels to draw in panels 1 and 3 (default:
  %                 the first modelled channel)
  %     'Time'      [first last]: the records shown (default: all)
  %     'Panels'    the panels to draw, a row of 1 to 4 (default: 1 2 3,
  %                 and 4 when info is given)
  %
  %   Outputs
  %     h   the figure handle
  %     P   per channel asked for (a structure array): time (the records
  %         shown), channel, y (the data), mean and std (the one-step
  %         predictions), z (standardised errors; NaN where the data the
  %         record needs hold a gap), cusum (of the finite z), bound (its
  %         5 % bound), weights (ncom x n) and loglik (info.loglik, or [])
  %
  %   The figure is drawn with the current graphics toolkit; without a
  %   display set figures invisible and print them, e.g.
  %     set(0, 'defaultfigurevisible', 'off');
  %     h = blendplot(Mix);  print(h, 'fit.png', '-dpng');
  %   TIME and DATA are left as they were.
  %
  %   Example
  %     global DATA TIME
  %     randn('state', 1); y = zeros(1, 400);
  %     for t = 2:400, y(t) = 0.8 * y(t-1) + (1 + 2 * (t > 200)) * randn(); end
  %     DATA = y; TIME = 1;
  %     [Mix, info] = blendfit({termcreate(1, [1; 1])}, 2);
  %     h = blendplot(Mix, [], info);
  %
  %   Errors ("blendplot: " and one of; identifier dyad:blendplot)
  %     "use: h = blendplot(Mix, W, info, 'Name', value, ...)"
  %     "Mix must be an estimated mixture of type 21 (blendlearn, blendfit)"
  %     "the global DATA must be a real matrix"
  %     "W must be a real ncom x n matrix of component weights: ..."
  %     "info must be the second output of blendfit (a structure with loglik)"
  %     "options must be given as name-value pairs"
  %     "unknown option '<name>'"
  %     "'Channels' must name modelled channels of Mix: ..."
  %     "'Time' must be [first last] inside records ... : ..."
  %     "'Panels' must be a row of panel numbers 1 to 4"
  %     "panel 4 needs info of blendfit"
  %     "no records to draw: ..."
  %
  %   See also termplot, blendfit, blendlearn, blendtally, blendsummary.

  if nargin < 1 || nargout > 2
    fail('use: h = blendplot(Mix, W, info, ''Name'', value, ...)');
  end
  if ! (isstruct(Mix) && isscalar(Mix) && all(isfield(Mix, {'Facs', 'coms', 'dfcs', 'type', 'states'})) ...
        && isnumeric(Mix.type) && isscalar(Mix.type) && Mix.type == 21 && iscell(Mix.Facs) ...
        && isstruct(Mix.states) && isfield(Mix.states, 'maxtd') && isfield(Mix.states, 'modelled'))
    fail('Mix must be an estimated mixture of type 21 (blendlearn, blendfit)');
  end
  % positional W and info, then the options
  args = varargin;
  W = [];
  info = [];
  if ! isempty(args) && ! ischar(args{1})
    W = args{1};
    args(1) = [];
    if ! isempty(args) && ! ischar(args{1})
      info = args{1};
      args(1) = [];
    end
  end
  opt = options(args, Mix);
  if ! isempty(info) && ! (isstruct(info) && isscalar(info) && isfield(info, 'loglik') ...
                           && isnumeric(info.loglik) && isreal(info.loglik))
    fail('info must be the second output of blendfit (a structure with loglik)');
  end
  if isempty(opt.panels)
    opt.panels = [1 2 3];
    if ! isempty(info), opt.panels = [1 2 3 4]; end
  end
  if any(opt.panels == 4) && isempty(info)
    fail('panel 4 needs info of blendfit');
  end

  global DATA TIME
  if ! (isnumeric(DATA) && isreal(DATA) && ! issparse(DATA) && ndims(DATA) == 2)
    fail('the global DATA must be a real matrix');
  end
  data = double(DATA);
  ncom = rows(Mix.coms);
  maxtd = fix(Mix.states.maxtd(1));
  % the weights, and with them the records they belong to
  if isempty(W)
    time0 = TIME;
    unwind_protect
      [~, W] = blendtally(Mix, []);
    unwind_protect_cleanup
      TIME = time0;
    end_unwind_protect
  end
  if ! (isnumeric(W) && isreal(W) && ismatrix(W) && rows(W) == ncom && all(isfinite(W(:))) ...
        && maxtd + columns(W) <= columns(data))
    fail(sprintf(['W must be a real ncom x n matrix of component weights: W is %d x %d, Mix has ' ...
                  '%d components and DATA holds records %d to %d'], rows(W), columns(W), ncom, ...
                 maxtd + 1, columns(data)));
  end
  records = maxtd + (1:columns(W));
  if isempty(opt.time)
    keep = true(size(records));
  else
    if ! (opt.time(1) >= records(1) && opt.time(2) <= records(end) && opt.time(1) <= opt.time(2))
      fail(sprintf('''Time'' must be [first last] inside records %d to %d: [%g %g] given', ...
                   records(1), records(end), opt.time(1), opt.time(2)));
    end
    keep = records >= opt.time(1) & records <= opt.time(2);
  end
  t = records(keep);
  if isempty(t)
    fail(sprintf('no records to draw: DATA has %d samples and the largest delay of Mix is %d', ...
                 columns(data), maxtd));
  end
  W = double(W(:, keep));

  P = struct('time', {}, 'channel', {}, 'y', {}, 'mean', {}, 'std', {}, 'z', {}, ...
             'cusum', {}, 'bound', {}, 'weights', {}, 'loglik', {});
  ll = [];
  if ! isempty(info), ll = info.loglik(:)'; end
  n = numel(t);
  bound = 0.948 * (sqrt(n) + 2 * (1:n) / sqrt(n));
  for k = 1:numel(opt.channels)
    [mu, sd] = predictions(Mix, data, t, opt.channels(k));
    y = data(opt.channels(k), t);
    z = (y - mu) ./ sd;
    % a record with a gap (NaN in the data it needs) has no error; the
    % CUSUM goes on over it
    run = z;
    run(! isfinite(run)) = 0;
    P(k) = struct('time', t, 'channel', opt.channels(k), 'y', y, 'mean', mu, 'std', sd, ...
                  'z', z, 'cusum', cumsum(run), 'bound', bound, 'weights', W, 'loglik', ll);
  end

  % the panels: 1 and 3 for every channel, 2 and 4 once
  list = [];
  for p = opt.panels
    if p == 1 || p == 3
      list = [list; p * ones(numel(P), 1), (1:numel(P))'];
    else
      list = [list; p, 1];
    end
  end
  fig = figure();
  set(fig, 'position', [0 0 900 300 * rows(list) + 50]);
  for r = 1:rows(list)
    subplot(rows(list), 1, r);
    Q = P(list(r, 2));
    switch list(r, 1)
      case 1
        band = [Q.mean + 2 * Q.std, fliplr(Q.mean - 2 * Q.std)];
        fill([Q.time, fliplr(Q.time)], band, [0.8 0.88 1], 'edgecolor', 'none');
        hold on;
        plot(Q.time, Q.y, '.', 'color', [0.2 0.2 0.2], 'markersize', 4);
        plot(Q.time, Q.mean, '-', 'color', [0 0.3 0.8], 'linewidth', 1);
        hold off;
        xlim([Q.time(1), Q.time(end) + (numel(Q.time) == 1)]);
        legend({'+-2 sigma band', 'data', 'one-step prediction'}, 'location', 'northwest');
        xlabel('record (sample of DATA)');
        ylabel(sprintf('channel %d', Q.channel));
        title(sprintf('channel %d: data and one-step predictions of the mixture (+-2 sigma)', Q.channel));
      case 2
        a = area(Q.time', Q.weights');
        colours = lines(ncom);
        for c = 1:numel(a)
          set(a(c), 'facecolor', colours(c, :), 'edgecolor', 'none');
        end
        axis([Q.time(1), Q.time(end) + (numel(Q.time) == 1), 0, 1]);
        % the colours named in the title: a legend would hide the stack
        names = {'blue', 'orange', 'yellow', 'purple', 'green', 'light blue', 'dark red'};
        key = arrayfun(@(c) sprintf('%d %s', c, names{mod(c - 1, 7) + 1}), 1:ncom, ...
                       'uniformoutput', false);
        xlabel('record (sample of DATA)');
        ylabel('probability');
        title(sprintf('component probabilities of every record, stacked from below: %s', ...
                      strjoin(key, ', ')));
      case 3
        plot(Q.time, Q.z, '.', 'color', [0.55 0.55 0.55], 'markersize', 4);
        hold on;
        plot(Q.time, Q.cusum, '-', 'color', [0 0.3 0.8], 'linewidth', 1.5);
        plot(Q.time, Q.bound, '--', 'color', [0.8 0 0]);
        plot(Q.time, -Q.bound, '--', 'color', [0.8 0 0]);
        hold off;
        xlim([Q.time(1), Q.time(end) + (numel(Q.time) == 1)]);
        legend({'standardised error', 'CUSUM', '5 % bounds'}, 'location', 'northwest');
        xlabel('record (sample of DATA)');
        ylabel('error / predicted sigma');
        title(sprintf('channel %d: standardised one-step errors and their CUSUM', Q.channel));
      case 4
        plot(1:numel(Q.loglik), Q.loglik, 'o-', 'color', [0 0.3 0.8]);
        xlim([0.5, numel(Q.loglik) + 0.5]);
        xlabel('pass of blendfit');
        ylabel('log-likelihood');
        title('log-likelihood of the data after every pass');
    end
  end
  if nargout > 0
    h = fig;
  end
end

function [mu, sd] = predictions(Mix, data, t, y)
  % One-step predictions of channel y at the records t (see the help).
  ncom = rows(Mix.coms);
  logw = repmat(log(Mix.dfcs(:) / sum(Mix.dfcs)), 1, numel(t));
  % the channels the prediction is conditioned on: the current values y's
  % factors regress on, and those their factors regress on in turn
  given = [];
  todo = zeroDelayed(Mix, y);
  while ! isempty(todo)
    x = todo(1);
    todo(1) = [];
    if any(given == x) || x == y, continue; end
    given(end + 1) = x;
    todo = [todo, zeroDelayed(Mix, x)];
  end
  yhat = zeros(ncom, numel(t));
  s2 = zeros(ncom, numel(t));
  for c = 1:ncom
    [yhat(c, :), s2(c, :)] = factorPrediction(factorOf(Mix, c, y), data, t);
    for x = given
      [m, v] = factorPrediction(factorOf(Mix, c, x), data, t);
      logw(c, :) += -0.5 * log(2 * pi * v) - 0.5 * (data(x, t) - m) .^ 2 ./ v;
    end
  end
  w = exp(logw - max(logw, [], 1));
  w = w ./ sum(w, 1);
  mu = sum(w .* yhat, 1);
  sd = sqrt(max(sum(w .* (s2 + yhat .^ 2), 1) - mu .^ 2, 0));
end

function F = factorOf(Mix, c, y)
  % The factor of channel y in component c.
  F = [];
  for f = Mix.coms(c, :)
    G = Mix.Facs{fix(f)};
    if fix(G.ychn(1)) == y
      F = G;
      return;
    end
  end
  fail(sprintf('component %d of Mix has no factor of channel %d', c, y));
end

function x = zeroDelayed(Mix, y)
  % The data channels that y's factors regress on at delay 0.
  x = [];
  for c = 1:rows(Mix.coms)
    s = factorOf(Mix, c, y).str;
    if ! isempty(s)
      x = [x, fix(s(1, fix(s(1, :)) != 0 & fix(s(2, :)) == 0))];
    end
  end
  x = unique(x);
end

function [m, v] = factorPrediction(F, data, t)
  % Predicted mean and variance of a factor's channel at the records t,
  % from its LD statistics.
  V = triexpand(F.LD);
  s = F.str;
  k = columns(s);
  dfm = F.dfm(1);
  if k == 0
    m = zeros(1, numel(t));
    v = (V(1, 1) / dfm) * ones(1, numel(t));
    return;
  end
  psi = zeros(k, numel(t));
  for j = 1:k
    ch = fix(s(1, j));
    if ch == 0
      psi(j, :) = s(2, j);
    else
      psi(j, :) = data(ch, t - fix(s(2, j)));
    end
  end
  Vp = V(2:end, 2:end);
  theta = Vp \ V(2:end, 1);
  cove = (V(1, 1) - V(1, 2:end) * theta) / dfm;
  m = theta' * psi;
  v = cove * (1 + sum(psi .* (Vp \ psi), 1));
end

function opt = options(args, Mix)
  opt = struct('channels', [], 'time', [], 'panels', []);
  if mod(numel(args), 2) != 0
    fail('options must be given as name-value pairs');
  end
  modelled = Mix.states.modelled(:)';
  for k = 1:2:numel(args)
    name = args{k};
    value = args{k + 1};
    if ! ischar(name)
      fail('option names must be text');
    end
    switch lower(name)
      case 'channels'
        if ! (isnumeric(value) && isreal(value) && ! isempty(value) && isvector(value) ...
              && all(ismember(value(:)', modelled)))
          fail(sprintf('''Channels'' must name modelled channels of Mix: Mix models %s', ...
                       mat2str(modelled)));
        end
        opt.channels = double(value(:)');
      case 'time'
        if ! (isnumeric(value) && isreal(value) && numel(value) == 2 && all(isfinite(value)))
          fail('''Time'' must be [first last] inside the records of DATA: two numbers are expected');
        end
        opt.time = double(value(:)');
      case 'panels'
        if ! (isnumeric(value) && isreal(value) && ! isempty(value) && isvector(value) ...
              && all(ismember(value(:)', 1:4)))
          fail('''Panels'' must be a row of panel numbers 1 to 4');
        end
        opt.panels = unique(double(value(:)'), 'stable');
      otherwise
        fail(sprintf('unknown option ''%s''', name));
    end
  end
  if isempty(opt.channels)
    if isempty(modelled)
      fail('Mix must be an estimated mixture of type 21 (blendlearn, blendfit)');
    end
    opt.channels = modelled(1);
  end
end

function fail(message)
  error('dyad:blendplot', 'blendplot: %s', message);
end

%!demo
%! % a switching AR(1): calm first, then three times the noise
%! global DATA TIME
%! randn('state', 1); y = zeros(1, 400);
%! for t = 2:400, y(t) = 0.8 * y(t-1) + (1 + 2 * (t > 200)) * randn(); end
%! DATA = y; TIME = 1;
%! [Mix, info] = blendfit({termcreate(1, [1; 1])}, 2, 'Seed', 1);
%! blendplot(Mix, [], info);

%!test
%! % one component, one factor: the predictions are those of least squares
%! global DATA TIME
%! randn('state', 2); u = randn(1, 200); y = zeros(1, 200);
%! for t = 2:200, y(t) = 0.5 * y(t-1) + u(t-1) + 0.1 * randn(); end
%! DATA = [u; y]; TIME = 1;
%! Mix = blendlearn(blendbuild(termcreate(2, [2 1; 1 1]), 1, 1), 1, []);
%! set(0, 'defaultfigurevisible', 'off');
%! [h, P] = blendplot(Mix, 'Channels', 2);
%! close(h);
%! X = [y(1:199); u(1:199)]'; th = X \ y(2:200)';
%! assert(P.mean, (X * th)', 1e-6);
%! assert(P.time, 2:200);

%!error <use: h = blendplot> blendplot()
%!error <Mix must be an estimated mixture of type 21> blendplot(struct('a', 1))
