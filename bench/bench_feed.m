% Samples per second of feedclean on 1e6 samples of one channel, methods
% 101 (window mean and deviation), 102 (window median and quantile spread)
% and 104 (forgetting-weighted median and spread), against Octave's own
% movstd and movmedian over the same trailing windows, and the ratios, from
% one run. The window of 1000 is the longest feedclean accepts. Octave's
% moving functions hold a window per sample in memory, so at the two
% longer windows they run on a shorter series (their cost per sample does
% not depend on its length).
global DATA
randn('state', 3);
N = 1e6;
x = randn(1, N);
x(1:997:end) = 40;             % outliers
DATA = x;
ws = [11 101 1000];
printf('%6s %7s %14s %14s %14s %8s %8s %8s\n', 'window', '', '101/s', '102/s', '104/s', ...
       '101/std', '102/med', '104/med');
for w = ws
  P = struct('c', 1, 'm', 0, 's', 1, 'level', 3, 'startup_period', 10, ...
             'forgetting_constant', 0.99, 'data_memory', [], 'window_size', w);
  rate = zeros(1, 3);
  methods = [101 102 104];
  for k = 1:3
    tic;
    [Q, D] = feedclean(methods(k), 1:N, P);
    rate(k) = N / toc;
  end
  n = min(N, floor(2e8 / w / 8));    % at most 200 MB of windows at once
  xs = x(1:n);
  tic; s = movstd(xs, [w-1 0]); rstd = n / toc;
  tic; s = movmedian(xs, [w-1 0]); rmed = n / toc;
  printf('%6d %7s %14.3g %14.3g %14.3g %8.1f %8.1f %8.1f\n', w, 'dyad', rate(1), rate(2), rate(3), ...
         rate(1) / rstd, rate(2) / rmed, rate(3) / rmed);
  printf('%6s %7s %14.3g %14.3g %14s   (Octave, %d samples)\n', '', 'octave', rstd, rmed, '', n);
end
