function checks = test_feed
  % Data preprocessing: feedclean (its edge cases and messages, the
  % estimators against Octave's own moving and forgetting functions and a
  % sort-based weighted quantile, planted outliers, runs continued over
  % several calls, the user's copies of DATA) and feedbasic.
  checks = {@check_clean_edge_cases, @check_clean_errors, @check_clean_order_of_checks, ...
            @check_clean_warnings, @check_window_mean_against_movmean, ...
            @check_window_median_against_movmedian, @check_forgetting_against_filter, ...
            @check_weighted_against_sort, @check_planted_outliers, @check_continuation, ...
            @check_copies_unchanged, @check_instant_met_twice, @check_count_of_values_seen, ...
            @check_missing_values_skipped, @check_missing_values_in_memory, ...
            @check_basic_edge_cases, @check_basic_in_place_and_copies, @check_basic_errors, ...
            @check_help};
end

% ------------------------------------------------------------------ helpers

function P = pre(varargin)
  % A Pre record with every field, defaults overridden by name/value pairs.
  P = struct('c', 1, 'm', 0, 's', 0, 'startup_period', 0, 'level', 3, ...
             'forgetting_constant', 0.9, 'range_forgetting_constant', 0.8, ...
             'window_size', 10, 'data_memory', []);
  for k = 1:2:numel(varargin)
    P.(varargin{k}) = varargin{k + 1};
  end
end

function e(f, msg)
  dyad_expect_error(f, 'feedclean', msg);
end

function [ms, ss] = stepwise(method, x, P)
  % The location and scale after each value, one call per value.
  global DATA
  DATA = x;
  ms = zeros(size(x)); ss = zeros(size(x));
  for t = 1:numel(x)
    [P, D] = feedclean(method, t, P);
    ms(t) = P.m; ss(t) = P.s;
  end
end

function q = rulequantile(v, q)
  % The quantile rule of the cleaning methods, written out: the k-th
  % smallest (0-based) for a fractional n*q, else the interpolation
  % between the lo-th and hi-th smallest at (n-1)*q.
  v = sort(v(:));
  n = numel(v);
  p = n * q; k = fix(p);
  if p - k >= 0.0001
    q = v(k + 1);
  else
    m = (n - 1) * q; lo = fix(m); hi = fix(m + 1);
    q = (hi - m) * v(lo + 1);
    if m - lo != 0
      q = q + (m - lo) * v(hi + 1);
    end
  end
end

function r = wquant(v, w, x)
  % Sort-based weighted quantile: the smallest value whose cumulative
  % weight in ascending order exceeds x (the largest when none does).
  [s, ix] = sort(v(:));
  c = cumsum(w(ix));
  k = find(c > x, 1);
  if isempty(k)
    k = numel(s);
  end
  r = s(k);
end

% ------------------------------------------------------------------ feedclean

function check_clean_edge_cases
  global DATA
  % 101, startup 3, empty memory, window 10: the first four values stay
  % however far they are; the fifth is replaced.
  DATA = [1 1000 -1000 5000 1e6];
  [P, D] = feedclean(101, 1:5, pre('startup_period', 3, 'level', 0.1));
  assert(D(1:4), DATA(1:4));
  assert(D(5), mean(DATA(1:4)));
  % A value exactly level*s from the location stays, a farther one goes.
  DATA = [3 3.5];
  P0 = pre('m', 1, 's', 1, 'level', 2, 'data_memory', [0 2]);
  [P, D] = feedclean(101, 1, P0);
  assert(D(1), 3);
  [P, D] = feedclean(101, 2, P0);
  assert(D(2), 1);
  % 105 on 1, 2, 3 with m = 0 and no stored values.
  DATA = [1 2 3];
  [P, D] = feedclean(105, 1:3, pre());
  assert(D, [0 1 1.5]);
  assert(P.m, 2);
  % 106 and 102: the median of 4 values is the mean of the middle two, of
  % 5 values the third smallest.
  DATA = [5 1 4 2 10 7];
  [P, D] = feedclean(106, 1:6, pre());
  assert(D(5:6), [3 4]);
  P = feedclean(102, 1:4, pre());
  assert(P.m, 3);
  DATA = [5 1 4 2 10];
  P = feedclean(102, 1:5, pre());
  assert(P.m, 4);
  % 107 with lambda 0.9 and m = 0 on 10, 10.
  DATA = [10 10];
  [P, D] = feedclean(107, 1:2, pre('forgetting_constant', 0.9));
  assert(D, [0 1], 1e-15);
  assert(P.m, 1.9, 4 * eps(1.9));
  % Window 3 and 5 stored columns: the first 3 are taken.
  DATA = 9;
  [P, D] = feedclean(105, 1, pre('window_size', 3, 'data_memory', [1 2 3 4 5]));
  assert(D, 0);                       % the location before: m
  assert(P.data_memory, [2 3 9]);
  assert(P.m, mean([2 3 9]), 4 * eps(5));
  % Window 1: the location is the last value.
  DATA = [4 8 -1];
  [P, D] = feedclean(106, 1:3, pre('window_size', 1));
  assert(D, [0 4 8]);
  assert(P.data_memory, -1);
  % Two outputs leave DATA; one output cleans it in place.
  DATA = [1 1 1 1 50 1];
  B = DATA;
  [P, D] = feedclean(102, 1:6, pre('startup_period', 2));
  assert(DATA, B);
  assert(D, [1 1 1 1 1 1]);
  P = feedclean(102, 1:6, pre('startup_period', 2));
  assert(DATA, [1 1 1 1 1 1]);
  % No instants: the state comes back, with an empty new window.
  DATA = [1 2];
  P = feedclean(101, [], pre('m', 7, 's', 2));
  assert([P.m P.s], [7 2]);
  assert(size(P.data_memory), [1 0]);
  % The returned fields: the input's in their order, seen added last.
  P0 = pre();
  P = feedclean(101, 1:2, P0);
  assert(fieldnames(P), [fieldnames(P0); {'seen'}]);
  assert(P.seen, 2);
end

function check_clean_errors
  global DATA
  DATA = magic(4);
  P = pre();
  cases = {
    @() feedclean(101, 1:3), 'insufficient number of parameters'
    @() feedclean(101, 'a', P), 'parameter time have to be numeric'
    @() feedclean(101, {1}, P), 'parameter time have to be numeric'
    @() feedclean(101, single(1), P), 'parameter time must hold real double numbers'
    @() feedclean(101, 0, P), 'time parameter is referencing data above the top of DATA matrix'
    @() feedclean(101, 0.5, P), 'time parameter is referencing data above the top of DATA matrix'
    @() feedclean(101, 5, P), 'time parameter is referencing data above the top of DATA matrix'
    @() feedclean(101, [1 NaN], P), 'time parameter is referencing data above the top of DATA matrix'
    @() feedclean(101, 1, 5), 'parameter Pre must be the structure'
    @() feedclean(101, 1, [P P]), 'parameter Pre must be a 1x1 structure'
    @() feedclean(101, 1, rmfield(P, 'c')), 'is missing in structure Pre: field c (help feedclean lists the fields of Pre)'
    @() feedclean(101, 1, rmfield(P, 'window_size')), 'is missing in structure Pre: field window_size (help feedclean lists the fields of Pre)'
    @() feedclean(101, 1, pre('startup_period', [1 2])), 'startup_period must be scalar'
    @() feedclean(101, 1, pre('m', [0 0])), 'inconsistent number of channels and size of m'
    @() feedclean(101, 1, pre('level', [])), 'level must be scalar'
    @() feedclean(101, 1, pre('s', [])), 'inconsistent number of channels and size of s'
    @() feedclean(103, 1, pre('forgetting_constant', [1 1])), 'forgetting_constant must be scalar'
    @() feedclean(109, 1, pre('range_forgetting_constant', [])), 'range_forgetting_constant must be scalar'
    @() feedclean(106, 1, pre('window_size', [3 3])), 'window_size must be scalar'
    @() feedclean(101, 1, pre('window_size', 0)), 'incorrect window size'
    @() feedclean(101, 1, pre('window_size', 1001)), 'incorrect window size'
    @() feedclean(101, 1, pre('window_size', NaN)), 'incorrect window size'
    @() feedclean(101, 1, pre('data_memory', [1 2; 3 4])), 'incorrect number of channels in data_memory'
    @() feedclean(100, 1, P), 'unknown method: the method code must be one of 101 to 109'
    @() feedclean(110, 1, P), 'unknown method: the method code must be one of 101 to 109'
    @() feedclean('x', 1, P), 'unknown method: the method code must be one of 101 to 109'
    @() feedclean([], 1, P), 'unknown method: the method code must be one of 101 to 109'
    @() feedclean(101, 1, pre('c', 0)), 'channel 0 in c is not a row of DATA (1 to 4)'
    @() feedclean(101, 1, pre('c', 5)), 'channel 5 in c is not a row of DATA (1 to 4)'
    @() feedclean(103, 1, pre('c', NaN)), 'channel NaN in c is not a row of DATA (1 to 4)'
    @() feedclean(101, 1, pre('m', 'a')), 'field m of Pre must hold real double numbers'
    @() feedclean(101, 1, pre('c', {1})), 'field c of Pre must hold real double numbers'
    @() feedclean(102, 1, pre('data_memory', {1})), 'field data_memory of Pre must hold real double numbers'
    @() feedclean(101, 1, pre('seen', [1 2])), 'field seen of Pre must hold one count of values per channel'
    @() feedclean(101, 1, pre('seen', -1)), 'field seen of Pre must hold whole numbers from 0 on'
    @() feedclean(101, 1, pre('seen', 1.5)), 'field seen of Pre must hold whole numbers from 0 on'
  };
  for k = 1:rows(cases)
    e(cases{k, 1}, cases{k, 2});
  end
  % The missing field is named on the output before the error.
  out = evalc('try, feedclean(101, 1, rmfield(P, ''startup_period'')); catch, end');
  assert(! isempty(strfind(out, 'Field startup_period ...')));
  % Methods 103 and 107 keep no window: they need neither window field.
  assert(isstruct(feedclean(107, 1, rmfield(rmfield(P, 'window_size'), 'data_memory'))));
  % The global DATA.
  DATA = 'abc';
  e(@() feedclean(101, 1, P), 'DATA must be numeric');
  DATA = single([1 2]);
  e(@() feedclean(101, 1, P), 'DATA must be a real double matrix');
  clear -global DATA
  e(@() feedclean(101, 1, P), 'the global matrix DATA is not defined');
end

function check_clean_order_of_checks
  % The first failure in the documented order stops the command.
  global DATA
  DATA = [1 2 3];
  % m is fetched before startup_period is tested
  e(@() feedclean(101, 1, rmfield(pre('startup_period', [1 2]), 'm')), 'is missing in structure Pre: field m (help feedclean lists the fields of Pre)');
  % startup_period before the size of m
  e(@() feedclean(101, 1, pre('startup_period', [1 2], 'm', [1 2])), 'startup_period must be scalar');
  % data_memory is fetched before window_size is tested
  e(@() feedclean(101, 1, rmfield(pre('window_size', 0), 'data_memory')), 'is missing in structure Pre: field data_memory (help feedclean lists the fields of Pre)');
  % the window size before the rows of data_memory
  e(@() feedclean(101, 1, pre('window_size', 0, 'data_memory', [1; 2])), 'incorrect window size');
  % the method before time, time before Pre
  e(@() feedclean(99, 'a', 5), 'unknown method: the method code must be one of 101 to 109');
  e(@() feedclean(101, 9, 5), 'time parameter is referencing data above the top of DATA matrix');
  % the fields of a method only: 105 reads no s or level
  P = feedclean(105, 1, rmfield(rmfield(pre(), 's'), 'level'));
  assert(isfield(P, 'data_memory') && ! isfield(P, 's'));
end

function check_clean_warnings
  global DATA
  DATA = [1 2 3];
  lastwarn('');
  P = feedclean(101, 1:3, pre(), 'extra');
  assert(lastwarn(), 'additional input parameters will be ignored');
  lastwarn('');
  [P, D, X] = deal(0);
  try
    [P, D, X] = feedclean(101, 1:3, pre());
  catch
  end
  assert(lastwarn(), ...
         'there can be only two output parameters, additional output paramters will not be created');
end

function check_window_mean_against_movmean
  randn('state', 11);
  x = 5 + randn(1, 80);
  for w = [1 4 25]
    % 101: location and scale after each value against movmean and movstd
    % on trailing windows.
    [ms, ss] = stepwise(101, x, pre('window_size', w, 'level', 1e9));
    % (Octave's moving functions take a window [0 0] for the whole series:
    % a window of one value is the value itself.)
    if w > 1
      mm = movmean(x, [w-1 0]);
      sd = movstd(x, [w-1 0]);
      assert(ss(2:end), sd(2:end), 1e-12);
    else
      mm = x;
    end
    assert(ms, mm, 1e-13 * 5);
    % 105 in one call: each value replaced by the mean of the values before.
    global DATA
    DATA = x;
    [P, D] = feedclean(105, 1:80, pre('window_size', w, 'm', -3));
    assert(D, [-3 mm(1:end-1)], 1e-13 * 5);
  end
end

function check_window_median_against_movmedian
  global DATA
  randn('state', 12);
  x = round(4 * randn(1, 150)) / 4;   % with ties
  for w = [1 2 6 11 40 130]
    DATA = x;
    [P, D] = feedclean(106, 1:150, pre('window_size', w));
    if w > 1
      md = movmedian(x, [w-1 0]);
    else
      md = x;
    end
    assert(D(2:end), md(1:end-1));
  end
  % 102: the median, the sample deviation for 2 to 10 values and the
  % spread of the two quantiles (by the rule written out) from 11 on.
  % (windows kept in one sorted array and by ranks)
  x = randn(1, 160);
  for w = [30 120]
    [ms, ss] = stepwise(102, x, pre('window_size', w, 'level', 1e9));
    for t = 1:numel(x)
      v = x(max(1, t-w+1):t);
      assert(ms(t), rulequantile(v, 0.5));
      if numel(v) >= 2 && numel(v) <= 10
        assert(ss(t), std(v), 1e-14);
      elseif numel(v) >= 11
        assert(ss(t), abs(rulequantile(v, 0.84135) - rulequantile(v, 0.15865)) * 0.5);
      end
    end
  end
  % The rule differs from Octave's quantile: at n = 20 the 0.84135 level is
  % the 17th smallest (0-based 16), not an interpolation.
  v = (1:20)';
  assert(rulequantile(v, 0.84135), 17);
  assert(quantile(v, 0.84135) != 17);
end

function check_forgetting_against_filter
  global DATA
  randn('state', 13);
  x = 2 + randn(1, 300);
  lam = 0.95; m0 = -1; s0 = 0.5;
  % 107 in one call: the forgotten mean is a first-order filter.
  DATA = x;
  [P, D] = feedclean(107, 1:300, pre('forgetting_constant', lam, 'm', m0));
  H = filter(1 - lam, [1 -lam], x, lam * m0);
  assert(D, [m0 H(1:end-1)], 1e-12);
  assert(P.m, H(end), 1e-12);
  % 103: the squared deviation is the same filter over the squared
  % distances of the values from the mean before them.
  [ms, ss] = stepwise(103, x, pre('forgetting_constant', lam, 'm', m0, 's', s0, 'level', 1e9));
  assert(ms, H, 1e-12);
  Hprev = [m0 H(1:end-1)];
  S2 = filter(1 - lam, [1 -lam], (Hprev - x).^2, lam * s0^2);
  assert(ss, sqrt(S2), 1e-12);
end

function check_weighted_against_sort
  randn('state', 14);
  x = randn(1, 90);
  x(1:7:end) = round(x(1:7:end));
  for w = [5 11 64 90]
    for lam = [1 0.99 0.9 0.5]
      mu = 0.7;
      [m4, s4] = stepwise(104, x, pre('window_size', w, 'forgetting_constant', lam, 'level', 1e9));
      m8 = stepwise(108, x, pre('window_size', w, 'forgetting_constant', lam));
      [m9, s9] = stepwise(109, x, pre('window_size', w, 'forgetting_constant', lam, ...
                                      'range_forgetting_constant', mu, 'level', 1e9));
      for t = 2:numel(x)
        v = x(max(1, t-w+1):t);
        n = numel(v);
        wl = lam .^ (n-1:-1:0); tl = sum(lam .^ (0:n-1));
        wm = mu .^ (n-1:-1:0); tm = sum(mu .^ (0:n-1));
        H = wquant(v, wl, 0.5 * tl);
        assert([m4(t) m8(t) m9(t)], [H H H]);
        assert(s4(t), abs(wquant(v, wl, 0.84135 * tl) - wquant(v, wl, 0.15865 * tl)) * 0.5);
        assert(s9(t), abs(wquant(v, wm, 0.84135 * tm) - wquant(v, wm, 0.15865 * tm)) * 0.5);
      end
    end
  end
end

function check_planted_outliers
  global DATA
  randn('state', 15);
  n = 600;
  x = sin((1:n) / 100) + 0.2 * randn(1, n);
  spikes = [40 41 200 333 480 599];
  x(spikes) = x(spikes) + [8 -9 7 10 -8 9];
  w = 21;
  for method = [101 102 104]
    DATA = x;
    [P, D] = feedclean(method, 1:n, pre('window_size', w, 'level', 5, 'startup_period', 10, ...
                                        'forgetting_constant', 0.95));
    changed = find(D != x);
    assert(changed, spikes);
    if method == 102
      % each replaced by the median of the window before it
      for t = spikes
        assert(D(t), rulequantile(x(t-w:t-1), 0.5));
      end
    end
  end
end

function check_continuation
  % One call over a series equals three calls with the returned Pre passed
  % on, bit for bit, for every method, on two channels.
  global DATA
  randn('state', 16);
  x = [randn(1, 400); 10 + 3 * randn(1, 400)];
  x(:, 17:31:end) = 30;
  cuts = {1:57, 58:250, 251:400};
  for method = 101:109
    for w = [1 11 100]
      P0 = pre('c', [1 2], 'm', [0 10], 's', [1 3], 'level', 2.5, 'startup_period', 3, ...
               'window_size', w, 'forgetting_constant', 0.93, 'range_forgetting_constant', 0.85);
      DATA = x;
      P1 = feedclean(method, 1:400, P0);
      one = DATA;
      DATA = x;
      P3 = P0;
      for k = 1:3
        P3 = feedclean(method, cuts{k}, P3);
      end
      assert(isequal(DATA, one), sprintf('method %d window %d: data differ', method, w));
      assert(isequal(P1, P3), sprintf('method %d window %d: Pre differs', method, w));
    end
  end
end

function check_copies_unchanged
  global DATA
  x = [1 2 1 2 90 1; 5 5 5 5 5 5];
  DATA = x;
  B = DATA;
  P0 = pre('c', [1 2], 'm', [0 0], 's', [1 1], 'startup_period', 2);
  Pcopy = P0;
  P = feedclean(102, 1:6, P0);
  assert(B, x);             % the user's copy keeps its values
  assert(P0, Pcopy);        % the input record is not changed
  assert(DATA(1, 5), 1.5);  % the global is cleaned
  % no output: cleaned in place as with one output, the state in ans
  DATA = x;
  B = DATA;
  feedclean(102, 1:6, P0);
  assert(DATA(1, 5), 1.5);
  assert(B, x);
  assert(ans.m, P.m);
  % two outputs: the global and its copies are left alone
  DATA = x;
  B = DATA;
  [P2, D] = feedclean(102, 1:6, P0);
  assert(DATA, x);
  assert(B, x);
  assert(D(1, 5), 1.5);
end

function check_instant_met_twice
  % With one output an instant met again reads the value written the first
  % time; with two outputs it reads the global.
  global DATA
  DATA = 4;
  [P, D] = feedclean(105, [1 1], pre('m', 10));
  assert(D, 4);             % second pass: replaced by the mean 4
  assert(P.data_memory, [4 4]);
  DATA = 4;
  P = feedclean(105, [1 1], pre('m', 10));
  assert(DATA, 4);
  assert(P.data_memory, [4 10]);  % the second pass read the 10 written first
  % a channel listed twice continues on the first pass's output
  DATA = [1 2 3];
  P = feedclean(105, 1:3, pre('c', [1 1], 'm', [0 0]));
  assert(DATA, [0 0 0.5]);  % first pass: 0 1 1.5; second pass on it
end

function check_count_of_values_seen
  % 103 keeps no window: its count for startup_period is the number of
  % values seen since the state was made, carried in the field seen.
  global DATA
  DATA = [50 50 50 50];
  P0 = pre('startup_period', 2, 's', 1, 'level', 1, 'forgetting_constant', 0.9);
  [P, D] = feedclean(103, 1:2, P0);
  assert(D(1:2), [50 50]);
  assert(P.seen, 2);
  [P, D] = feedclean(103, 3:4, P);
  assert(D(3), 50);         % the third value: 2 seen, not more than 2
  assert(D(4) != 50);       % the fourth: 3 seen, detected
  % without seen the count starts at 0
  [P, D] = feedclean(103, 3:4, rmfield(P, 'seen'));
  assert(D(3:4), [50 50]);
  % a windowed method counts the stored values as seen
  DATA = 1;
  P = feedclean(106, 1, pre('data_memory', [1 2 3]));
  assert(P.seen, 4);
end

function check_missing_values_skipped
  % A value that is not finite is replaced by the location and never taken
  % in: a series with gaps cleans as the same series cut at its gaps, each
  % stretch cleaned by a call continuing the last one's Pre, each gap
  % filled with the location that call returned (the one before the gap).
  % A 50 planted just after a gap is still detected.
  global DATA
  randn('state', 18);
  n = 400;
  x = 10 + randn(1, n);
  x(1:9:end) = round(x(1:9:end));          % ties
  gaps = [1 60 61 62 150 151 200 255 399];
  x(gaps) = [NaN Inf NaN -Inf NaN NaN NaN NaN Inf];
  x(256) = 50;                             % just after the gap at 255
  for method = 101:109
    for w = [1 5 30 120]
      P0 = pre('m', 10, 's', 1, 'level', 4, 'startup_period', 3, 'window_size', w, ...
               'forgetting_constant', 0.95, 'range_forgetting_constant', 0.9);
      DATA = x;
      [P, D] = feedclean(method, 1:n, P0);
      want = x;
      Q = P0;
      from = 1;
      for g = [gaps, n + 1]
        if g > from
          [Q, E] = feedclean(method, from:g-1, Q);
          want(from:g-1) = E(from:g-1);
        end
        if g <= n
          want(g) = Q.m;
        end
        from = g + 1;
      end
      what = sprintf('method %d window %d', method, w);
      assert(isequal(D, want), [what ': data differ']);
      assert(isequal(P, Q), [what ': Pre differs']);
      assert(all(isfinite(D)), [what ': a value is not finite']);
      assert(P.seen, n - numel(gaps));
      if w > 1 && method != 105 && method != 106 && method != 108 && method != 107
        assert(D(256) != 50, [what ': the 50 after the gap stays']);
      end
    end
  end
end

function check_missing_values_in_memory
  % A channel whose window missed values holds fewer than the others: its
  % row of data_memory starts with NaN for the slots not filled, which a
  % call continuing from it skips. Continued calls give what one gives.
  global DATA
  randn('state', 19);
  x = randn(2, 40);
  x(1, [2 5]) = NaN;
  P0 = pre('c', [1 2], 'm', [0 0], 's', [1 1], 'window_size', 10);
  DATA = x;
  [P, D] = feedclean(102, 1:6, P0);
  assert(isequaln(P.data_memory, [NaN NaN x(1, [1 3 4 6]); x(2, 1:6)]));
  assert(P.seen, [4 6]);
  for method = [101 102 104 106 109]
    DATA = x;
    P1 = feedclean(method, 1:40, P0);
    one = DATA;
    DATA = x;
    P2 = feedclean(method, 1:6, P0);
    P2 = feedclean(method, 7:40, P2);
    assert(isequal(DATA, one), sprintf('method %d: data differ', method));
    assert(isequaln(P1, P2), sprintf('method %d: Pre differs', method));
  end
  % values stored by the user that are not finite are skipped as well
  DATA = 7;
  [P, D] = feedclean(105, 1, pre('data_memory', [1 NaN 3 Inf]));
  assert(D, 0);
  assert(P.data_memory, [1 3 7]);
  assert(P.m, mean([1 3 7]), 4 * eps(7));
end

% ------------------------------------------------------------------ feedbasic

function check_basic_edge_cases
  global DATA
  DATA = -ones(3, 4);
  feedbasic(1, [1 2 3 4 5], 2);
  assert(DATA, [2 4 -1 -1; 1 3 -1 -1; -1 -1 -1 -1]);
  % stacking against an m-code form: column t holds A(:, t*k:-1:t*k-k+1)
  A = reshape(1:24, 2, 12);
  DATA = zeros(7, 5);
  feedbasic(1, A, 3);
  for t = 1:4
    assert(DATA(1:6, t), reshape(A(:, t*3:-1:t*3-2), [], 1));
  end
  assert(DATA(7, :), zeros(1, 5));
  assert(DATA(:, 5), zeros(7, 1));
  % k = 1 with the rows of DATA: a copy column by column
  DATA = zeros(2, 12);
  feedbasic(1, A, 1);
  assert(DATA, A);
  % k > columns of A writes nothing, whatever the sizes
  DATA = 7;
  feedbasic(1, [1 2 3], 4);
  assert(DATA, 7);
  % block averages
  DATA = [1 2 3 4 5 6];
  feedbasic(2, [1 2 3 4 5 6], 2, 6);
  assert(DATA, [1.5 3.5 5.5 4 5 6]);
  DATA = zeros(2, 4);
  B = [1 2 3 4 5 6; 10 20 30 40 50 60];
  feedbasic(2, B, 2, 5);     % three columns: the last averages 5 and 6
  assert(DATA, [1.5 3.5 5.5 0; 15 35 55 0]);
  feedbasic(2, B, 3, 6);
  assert(DATA(:, 1:2), [mean(B(:, 1:3), 2) mean(B(:, 4:6), 2)]);
  % a source that ends inside the last block: that block averages the
  % samples it holds
  cases = {5, 2, 5, [1.5 3.5 5];          % source, k, m, the averages
           5, 3, 4, [2 4.5];
           5, 3, 5, [2 4.5];
           5, 9, 2, 3;
           1, 4, 1, 1;
           7, 7, 7, 4};
  for j = 1:rows(cases)
    [ns, k, m, want] = cases{j, :};
    DATA = [1:ns; 10 * (1:ns)];
    x = DATA;
    feedbasic(2, DATA, k, m);
    T = numel(want);
    assert(DATA, [[want; 10 * want], x(:, T+1:end)], 8 * eps(10 * ns));
    % against the blocks written out
    for t = 1:T
      assert(DATA(:, t), mean(x(:, (t-1)*k+1 : min(t*k, ns)), 2), 8 * eps(10 * ns));
    end
  end
  % other modes do nothing, even without DATA
  DATA = 3;
  feedbasic(3, 1, 1);
  feedbasic(0);
  assert(DATA, 3);
  clear -global DATA
  feedbasic(3, 1, 1);
  feedbasic(2.5 + 0.6, 1, 1);
end

function check_basic_in_place_and_copies
  global DATA
  randn('state', 17);
  x = randn(3, 20);
  DATA = x;
  C = DATA;
  feedbasic(2, DATA, 4, 20);    % the source is DATA itself
  expect = x;
  for t = 1:5
    expect(:, t) = mean(x(:, (t-1)*4+1:t*4), 2);
  end
  assert(DATA, expect, 1e-15);
  assert(C, x);                 % the copy made before keeps its values
  C = DATA;
  feedbasic(1, [1 2], 1);
  assert(C, expect, 1e-15);
  assert(DATA(1, 1:2), [1 2]);
end

function check_basic_errors
  global DATA
  b = @(f, msg) dyad_expect_error(f, 'feedbasic', msg);
  DATA = zeros(2, 3);
  D0 = DATA;
  b(@() feedbasic(), 'use: feedbasic(1, A, k) or feedbasic(2, B, k, m)');
  b(@() disp(feedbasic(1, [1 2], 1)), 'feedbasic has no output: it writes the global DATA');
  b(@() disp(feedbasic(3)), 'feedbasic has no output: it writes the global DATA');
  b(@() feedbasic(1, [1 2]), 'use: feedbasic(1, A, k) or feedbasic(2, B, k, m)');
  b(@() feedbasic(2, [1 2], 1), 'use: feedbasic(1, A, k) or feedbasic(2, B, k, m)');
  b(@() feedbasic('a', 1, 1), 'use: feedbasic(1, A, k) or feedbasic(2, B, k, m)');
  b(@() feedbasic(1, [1 2], 0), 'the block length k must be at least 1');
  b(@() feedbasic(1, [1 2], NaN), 'the block length k must be at least 1');
  b(@() feedbasic(2, [1 2; 3 4], -1, 2), 'the block length k must be at least 1');
  b(@() feedbasic(1, [1 2], [1 2]), 'the block length k must be a number');
  b(@() feedbasic(1, {1}, 1), 'the source array must be a real double matrix');
  b(@() feedbasic(1, [1 2 3 4; 1 2 3 4], 2), 'DATA has fewer rows than k times the rows of the source');
  b(@() feedbasic(1, 1:8, 1), 'DATA has fewer columns than the source has blocks of k samples');
  b(@() feedbasic(2, 1:6, 2, 6), 'the source must have as many rows as DATA');
  b(@() feedbasic(2, ones(2, 5), 2, 6), 'the source has fewer than m samples');
  b(@() feedbasic(2, ones(2, 3), 1, 4), 'the source has fewer than m samples');
  b(@() feedbasic(1, ones(1, 4, 3), 1), 'the source array must be a matrix, not an array of more dimensions');
  b(@() feedbasic(2, ones(2, 4, 3), 1, 2), 'the source array must be a matrix, not an array of more dimensions');
  b(@() feedbasic(2, ones(2, 8), 2, 8), 'DATA has fewer than ceil(m/k) columns');
  b(@() feedbasic(2, ones(2, 8), 2, Inf), 'the number of samples m must be finite');
  b(@() feedbasic(2, ones(2, 8), 2, 'a'), 'the number of samples m must be a number');
  assert(DATA, D0);             % nothing written by any of them
  DATA = zeros(2, 4, 3);
  b(@() feedbasic(1, [1 2], 1), 'the global matrix DATA must be a matrix, not an array of more dimensions');
  b(@() feedbasic(2, ones(2, 12), 1, 2), 'the global matrix DATA must be a matrix, not an array of more dimensions');
  assert(DATA, zeros(2, 4, 3));
  DATA = int8([1 2]);
  b(@() feedbasic(1, 1, 1), 'the global matrix DATA must be a real double matrix');
  clear -global DATA
  b(@() feedbasic(1, 1, 1), 'the global matrix DATA is not defined');
  b(@() feedbasic(2, 1, 1, 1), 'the global matrix DATA is not defined');
end

function check_help
  for cmd = {'feedclean', 'feedbasic'}
    h = evalc(['help ' cmd{1}]);
    assert(! isempty(strfind(h, 'Example')));
    % the example runs as written
    ex = h(strfind(h, 'Example') + 7 : strfind(h, 'Messages') - 1);
    ex = regexprep(ex, '%[^\n]*', '');
    global DATA
    evalc(ex);
  end
end
