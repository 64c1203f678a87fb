% Samples per second of feedclean on 1e6 samples of one channel, methods
% 101 (window mean and deviation), 102 (window median and quantile spread)
% and 104 (forgetting-weighted median and spread), against Octave's own
% movstd and movmedian over the same trailing windows, with the ratios and
% the growth of the cost per sample from the window of 11 on (next to the
% growth of log w), all from one run. The windows are 11, 101 and 1000:
% feedclean refuses 1001 (the longest window it keeps is 1000), which the
% run shows. Octave's moving functions hold a window per sample in memory,
% so at the longer windows they run on a shorter series (their cost per
% sample does not depend on its length). Every figure is the best of three
% runs; feedclean is called as a user would, with the instants 1:N.
global DATA
randn('state', 3);
N = 1e6;
x = randn(1, N);
x(1:997:end) = 40;             % outliers
DATA = x;
ws = [11 101 1000];
methods = [101 102 104];
P = struct('c', 1, 'm', 0, 's', 1, 'level', 3, 'startup_period', 10, ...
           'forgetting_constant', 0.99, 'data_memory', [], 'window_size', 1001);
try
  feedclean(102, 1:10, P);
  printf('window 1001: accepted\n');
catch err
  printf('window 1001: refused ("%s"); the longest window, 1000, is measured\n', err.message);
end
rate = zeros(numel(ws), 3);
rstd = zeros(1, numel(ws)); rmed = zeros(1, numel(ws));
for i = 1:numel(ws)
  w = ws(i);
  P.window_size = w;
  for k = 1:3
    best = Inf;
    for rep = 1:3
      tic;
      [Q, D] = feedclean(methods(k), 1:N, P);
      best = min(best, toc);
    end
    rate(i, k) = N / best;
  end
  n = min(N, floor(2e8 / w / 8));    % at most 200 MB of windows at once
  xs = x(1:n);
  bs = Inf; bm = Inf;
  for rep = 1:3
    tic; s = movstd(xs, [w-1 0]); bs = min(bs, toc);
    tic; s = movmedian(xs, [w-1 0]); bm = min(bm, toc);
  end
  rstd(i) = n / bs; rmed(i) = n / bm;
end
printf('samples/s (Octave''s functions on %d, %d, %d samples)\n', ...
       min(N, floor(2e8 ./ ws / 8)));
printf('%6s %11s %11s %11s %11s %11s %8s %8s %8s\n', 'window', '101', '102', '104', ...
       'movstd', 'movmedian', '101/std', '102/med', '104/med');
for i = 1:numel(ws)
  printf('%6d %11.3g %11.3g %11.3g %11.3g %11.3g %8.1f %8.1f %8.1f\n', ws(i), rate(i, :), ...
         rstd(i), rmed(i), rate(i, 1) / rstd(i), rate(i, 2) / rmed(i), rate(i, 3) / rmed(i));
end
printf('cost per sample relative to the window of 11 (log w / log 11 beside)\n');
for i = 1:numel(ws)
  printf('%6d %11.2f %11.2f %11.2f %11s %11s %8.2f\n', ws(i), rate(1, :) ./ rate(i, :), '', '', ...
         log(ws(i)) / log(11));
end
