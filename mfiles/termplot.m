function [h, P] = termplot(F, varargin)
  % TERMPLOT  Coefficient estimates of a factor along the data, with bands.
  %
  %   termplot(F)                          every coefficient, all records
  %   termplot(F, 'Name', value, ...)      options 'Forget', 'Time', 'Coefficients'
  %   h = termplot(...)                    the figure handle
  %   [h, P] = termplot(...)               and the numbers drawn
  %
  %   Learns the factor F (statistics form, type 1: termcreate) record by
  %   record from the global DATA, as a loop of termlearn (and termfade
  %   when 'Forget' is below 1) would, and draws after every record each
  %   coefficient's estimate with its +-2 standard-error band: the
  %   estimates termtopoint gives of the statistics after that record,
  %   standard error sqrt(cove*C(i,i)), C the inverse of the regressors'
  %   information (Cth unpacked). For a user who tunes forgetting: a
  %   coefficient that drifts shows as a path that leaves its band, and a
  %   lower 'Forget' follows it with wider bands.
  %
  %   Inputs
  %     F   the prior factor in statistics form (termcreate(ychn, str))
  %
  %   Options (names in any case)
  %     'Forget'        forgetting factor after every record, 0 < Forget <= 1
  %                     (1: none)
  %     'Time'          [first last]: the records learnt (default: the
  %                     first record whose regressors exist, the largest
  %                     delay of str plus 1, to the last column of DATA)
  %     'Coefficients'  indices of the coefficients (columns of str) to
  %                     draw (default: all)
  %
  %   Outputs
  %     h   the figure handle
  %     P   structure: time (records), Eth (n x records: the estimates
  %         after each record), se (their standard errors), cove (noise
  %         variance after each record), str, and F, the factor after the
  %         last record (as the loop of termlearn gives it)
  %
  %   TIME and DATA are left as they were; F is not changed. Without a
  %   display set figures invisible and print them (see blendplot).
  %
  %   Example
  %     global DATA TIME
  %     randn('state', 3); u = randn(1, 600); y = zeros(1, 600);
  %     a = [0.5 * ones(1, 300), -0.3 * ones(1, 300)];   % a jump at 300
  %     for t = 2:600, y(t) = a(t) * y(t-1) + u(t-1) + 0.2 * randn(); end
  %     DATA = [u; y]; TIME = 1;
  %     termplot(termcreate(2, [2 1; 1 1]), 'Forget', 0.98);
  %
  %   Errors ("termplot: " and one of; identifier dyad:termplot)
  %     "use: h = termplot(F, 'Name', value, ...)"
  %     "F must be a factor in statistics form (termcreate)"
  %     "the factor has no coefficients to draw"
  %     "the global DATA must be a real matrix"
  %     "options must be given as name-value pairs"
  %     "unknown option '<name>'"
  %     "'Forget' must be a number, 0 < Forget <= 1: ..."
  %     "'Time' must be [first last] inside records ... : ..."
  %     "'Coefficients' must be indices of columns of str: ..."
  %     and the messages of termlearn and termfade
  %
  %   See also blendplot, termlearn, termfade, termtopoint.

  if nargin < 1 || nargout > 2
    fail('use: h = termplot(F, ''Name'', value, ...)');
  end
  if ! (isstruct(F) && isscalar(F) && all(isfield(F, {'ychn', 'str', 'dfm', 'type', 'LD'})) ...
        && isnumeric(F.type) && isscalar(F.type) && F.type == 1 && isnumeric(F.str))
    fail('F must be a factor in statistics form (termcreate)');
  end
  k = columns(F.str);
  if isempty(F.str) || k == 0
    fail('the factor has no coefficients to draw');
  end
  global DATA TIME
  if ! (isnumeric(DATA) && isreal(DATA) && ! issparse(DATA) && ndims(DATA) == 2)
    fail('the global DATA must be a real matrix');
  end
  s = F.str;
  delays = fix(s(2, fix(s(1, :)) != 0));
  first = 1 + max([0, delays]);
  opt = options(varargin, k, first, columns(DATA));
  t = opt.time(1):opt.time(2);
  n = numel(t);
  Eth = zeros(k, n);
  se = zeros(k, n);
  cove = zeros(1, n);
  time0 = TIME;
  G = F;
  unwind_protect
    for r = 1:n
      TIME = t(r);
      G = termlearn(G);
      if opt.forget < 1
        G = termfade(G, opt.forget);
      end
      [e, Cth, v] = termtopoint(G);
      L = tril(Cth, -1) + eye(k);
      C = L' * diag(diag(Cth)) * L;
      Eth(:, r) = e(:);
      se(:, r) = sqrt(v * diag(C));
      cove(r) = v;
    end
  unwind_protect_cleanup
    TIME = time0;
  end_unwind_protect
  P = struct('time', t, 'Eth', Eth, 'se', se, 'cove', cove, 'str', s, 'F', G);

  show = opt.coefficients;
  fig = figure();
  set(fig, 'position', [0 0 900 200 * numel(show) + 60]);
  for r = 1:numel(show)
    i = show(r);
    subplot(numel(show), 1, r);
    band = [Eth(i, :) + 2 * se(i, :), fliplr(Eth(i, :) - 2 * se(i, :))];
    fill([t, fliplr(t)], band, [0.8 0.88 1], 'edgecolor', 'none');
    hold on;
    plot(t, Eth(i, :), '-', 'color', [0 0.3 0.8], 'linewidth', 1.5);
    hold off;
    xlim([t(1), t(end) + (n == 1)]);
    % the band of the first records (the prior's) would hide the rest
    settled = Eth(i, ceil(n / 10):end);
    spread = 2 * se(i, ceil(n / 10):end);
    lo = min(settled - spread);
    hi = max(settled + spread);
    if isfinite(lo) && isfinite(hi) && hi > lo
      ylim([lo - 0.05 * (hi - lo), hi + 0.05 * (hi - lo)]);
    end
    legend({'+-2 standard errors', 'estimate'}, 'location', 'northeast');
    xlabel('record (sample of DATA)');
    ylabel(sprintf('coefficient %d', i));
    title(sprintf('channel %d, coefficient %d: %s (estimate after each record%s)', ...
                  fix(F.ychn(1)), i, regressorName(s(:, i)), forgetText(opt.forget)));
  end
  if nargout > 0
    h = fig;
  end
end

function name = regressorName(col)
  if fix(col(1)) == 0
    name = sprintf('the constant %g', col(2));
  else
    name = sprintf('channel %d at delay %d', fix(col(1)), fix(col(2)));
  end
end

function s = forgetText(frg)
  s = '';
  if frg < 1
    s = sprintf(', forgetting %g', frg);
  end
end

function opt = options(args, k, first, N)
  opt = struct('forget', 1, 'time', [first, N], 'coefficients', 1:k);
  if mod(numel(args), 2) != 0
    fail('options must be given as name-value pairs');
  end
  for j = 1:2:numel(args)
    name = args{j};
    value = args{j + 1};
    if ! ischar(name)
      fail('option names must be text');
    end
    switch lower(name)
      case 'forget'
        if ! (isnumeric(value) && isreal(value) && isscalar(value) && value > 0 && value <= 1)
          fail(sprintf('''Forget'' must be a number, 0 < Forget <= 1: %s given', mat2str(value)));
        end
        opt.forget = double(value);
      case 'time'
        if ! (isnumeric(value) && isreal(value) && numel(value) == 2 && value(1) >= first ...
              && value(2) <= N && value(1) <= value(2) && all(value == fix(value)))
          fail(sprintf(['''Time'' must be [first last] inside records %d to %d (DATA has %d ' ...
                        'samples): %s given'], first, N, N, mat2str(value)));
        end
        opt.time = double(value(:)');
      case 'coefficients'
        if ! (isnumeric(value) && isreal(value) && ! isempty(value) && isvector(value) ...
              && all(ismember(value(:)', 1:k)))
          fail(sprintf('''Coefficients'' must be indices of columns of str: 1 to %d', k));
        end
        opt.coefficients = unique(double(value(:)'), 'stable');
      otherwise
        fail(sprintf('unknown option ''%s''', name));
    end
  end
  if opt.time(1) > opt.time(2)
    fail(sprintf('''Time'' must be [first last] inside records %d to %d (DATA has %d samples): %s given', ...
                 first, N, N, mat2str(opt.time)));
  end
end

function fail(message)
  error('dyad:termplot', 'termplot: %s', message);
end

%!demo
%! % the coefficient of y(t-1) jumps from 0.5 to -0.3 at sample 300;
%! % forgetting 0.98 follows it
%! global DATA TIME
%! randn('state', 3); u = randn(1, 600); y = zeros(1, 600);
%! a = [0.5 * ones(1, 300), -0.3 * ones(1, 300)];
%! for t = 2:600, y(t) = a(t) * y(t-1) + u(t-1) + 0.2 * randn(); end
%! DATA = [u; y]; TIME = 1;
%! termplot(termcreate(2, [2 1; 1 1]), 'Forget', 0.98);

%!test
%! % the path is the estimate of a loop of termlearn
%! global DATA TIME
%! randn('state', 4); DATA = randn(2, 60); TIME = 7;
%! F = termcreate(2, [1 2; 1 1]);
%! set(0, 'defaultfigurevisible', 'off');
%! [h, P] = termplot(F, 'Time', [2 30]);
%! close(h);
%! assert(TIME, 7);
%! G = F;
%! for t = 2:30, TIME = t; G = termlearn(G); end
%! assert(P.Eth(:, end)', termtopoint(G), 1e-12);
%! assert(P.F, G);

%!error <use: h = termplot> termplot()
%!error <F must be a factor in statistics form> termplot(termcreatepoint(1, [1; 1]))
