% Samples per second of feedclean on 1e6 samples of one channel, methods
% 101 (window mean and deviation), 102 (window median and quantile spread)
% and 104 (forgetting-weighted median and spread), against Octave's own
% movstd and movmedian over the same trailing windows, with the ratios and
% the growth of the cost per sample from the window of 11 on (next to the
% growth of log w), all from one run. The windows are 11, 101 and 1000:
% feedclean refuses 1001 (the longest window it keeps is 1000), which the
% run shows. Octave's moving functions hold a window per sample in memory,
% so at the longer windows they run on a shorter series (their cost per
% sample does not depend on its length). The rates are the best of seven
% rounds, each of which times every case once; the growth is taken within
% the rounds (see below). Method 101 runs the same instructions per sample
% at every window: its timed growth shows how far the machine's changing
% speed (and the window's length through the hardware) moved the figures.
%
% Every input is made before the timed region, for both sides: the data
% (DATA for feedclean, the series for movstd and movmedian) and the
% instants, a full double vector (Octave would otherwise turn a range 1:N
% into one inside the timed call). One extra row times 104 at the window
% of 11 called with the range 1:N, as a user may call it. Method 104 is
% also timed at every window with the forgetting constant 0.95 instead of
% 0.99: at 0.99 the weights of 11 values differ so little that they alone
% fix the place of each of the three levels (feedclean then reads order
% statistics without summing weights), so its cost at 11 is not that of
% summing weights; at 0.95 no window's weights fix a place (at 11 they
% leave each level a few places, and the order statistics at their ends
% settle most tests, the weights summed for the rest). The growth from 101
% to 1000 is printed too.
%
% The growth of the cost per sample is also counted in instructions, which
% do not move with the machine's load: the library's bench program
% (build/bench_feed_window) runs one case of 2e5 samples under valgrind's
% callgrind, counting only inside the cleaning of the channel. Without
% valgrind or the program the instruction columns are left out.
global DATA
randn('state', 3);
N = 1e6;
x = randn(1, N);
x(1:997:end) = 40;             % outliers
DATA = x;
t = zeros(1, N);
t(:) = 1:N;                    % the instants as a full vector
ws = [11 101 1000];
methods = [101 102 104];
P = struct('c', 1, 'm', 0, 's', 1, 'level', 3, 'startup_period', 10, ...
           'forgetting_constant', 0.99, 'data_memory', [], 'window_size', 1001);
try
  feedclean(102, t(1:10), P);
  printf('window 1001: accepted\n');
catch err
  printf('window 1001: refused ("%s"); the longest window, 1000, is measured\n', err.message);
end
% The timings in rounds. In a round each method runs at the three windows
% one right after the other (a fraction of a second in all; the windows
% forward and backward in turn), then Octave's functions. The machine's
% speed changes for seconds at a time, so the growth of a method's cost
% with the window is taken within each round, from timings made under the
% same conditions, and the median of the rounds' growths is printed. Each
% rate is the best of the rounds.
R = 7;
nmov = min(N, floor(2e8 ./ ws / 8));   % at most 200 MB of windows at once
tm = zeros(R, numel(ws), 3);
tstd = zeros(R, numel(ws)); tmed = zeros(R, numel(ws));
trange = zeros(R, 1); tother = zeros(R, numel(ws));
P.window_size = 11;
[Q, D] = feedclean(104, 1:N, P);       % (the first call loads the plug-in)
for rep = 1:R
  order = 1:numel(ws);
  if mod(rep, 2) == 0
    order = fliplr(order);
  end
  for k = 1:3
    for i = order
      P.window_size = ws(i);
      tic;
      [Q, D] = feedclean(methods(k), t, P);
      tm(rep, i, k) = toc;
    end
  end
  for i = order
    w = ws(i);
    xs = x(1:nmov(i));
    tic; s = movstd(xs, [w-1 0]); tstd(rep, i) = toc;
    tic; s = movmedian(xs, [w-1 0]); tmed(rep, i) = toc;
  end
  P.window_size = 11;
  tic;
  [Q, D] = feedclean(104, 1:N, P);
  trange(rep) = toc;
  P.forgetting_constant = 0.95;
  for i = order
    P.window_size = ws(i);
    tic;
    [Q, D] = feedclean(104, t, P);
    tother(rep, i) = toc;
  end
  P.forgetting_constant = 0.99;
end
rate = N ./ reshape(min(tm, [], 1), numel(ws), 3);
rstd = nmov ./ min(tstd, [], 1); rmed = nmov ./ min(tmed, [], 1);
rrange = N / min(trange); rother = N ./ min(tother, [], 1);
growth = zeros(numel(ws), 3);
for i = 1:numel(ws)
  for k = 1:3
    growth(i, k) = median(tm(:, i, k) ./ tm(:, 1, k));
  end
end

% Instructions per sample of the library alone.
ins = NaN(numel(ws), 3);
bin = fullfile(fileparts(fileparts(which('feedclean'))), 'bench_feed_window');
[vst, vout] = system('valgrind --version');
if exist(bin, 'file') && vst == 0
  NI = 200000;
  for i = 1:numel(ws)
    for k = 1:3
      cmd = sprintf(['valgrind --tool=callgrind --toggle-collect=''dyad::feed::cleanchannel*'' ' ...
                     '--callgrind-out-file=/dev/null ''%s'' %d %d %d 1 2>&1'], bin, ws(i), methods(k), NI);
      [st, out] = system(cmd);
      tok = regexp(out, 'refs:\s+([\d,]+)', 'tokens', 'once');
      if st == 0 && ~isempty(tok)
        ins(i, k) = str2double(strrep(tok{1}, ',', '')) / NI;
      end
    end
  end
else
  printf('instructions not counted (valgrind or %s missing)\n', bin);
end

printf('samples/s (Octave''s functions on %d, %d, %d samples)\n', nmov);
printf('%6s %11s %11s %11s %11s %11s %8s %8s %8s\n', 'window', '101', '102', '104', ...
       'movstd', 'movmedian', '101/std', '102/med', '104/med');
for i = 1:numel(ws)
  printf('%6d %11.3g %11.3g %11.3g %11.3g %11.3g %8.1f %8.1f %8.1f\n', ws(i), rate(i, :), ...
         rstd(i), rmed(i), rate(i, 1) / rstd(i), rate(i, 2) / rmed(i), rate(i, 3) / rmed(i));
end
printf('%6d %11s %11s %11.3g %11s %11.3g %8s %8s %8.1f   (104 called with the range 1:N)\n', ...
       11, '', '', rrange, '', rmed(1), '', '', rrange / rmed(1));
printf('104 with the forgetting constant 0.95: samples/s, against movmedian, growth (median of the rounds)\n');
for i = 1:numel(ws)
  printf('%6d %11.3g %8.1f %6.2f\n', ws(i), rother(i), rother(i) / rmed(i), ...
         median(tother(:, i) ./ tother(:, 1)));
end
printf('instructions per sample of the library (callgrind, %d samples)\n', 200000);
printf('%6s %11s %11s %11s\n', 'window', '101', '102', '104');
for i = 1:numel(ws)
  printf('%6d %11.0f %11.0f %11.0f\n', ws(i), ins(i, :));
end
printf(['cost per sample relative to the window of 11: timed, the median of the rounds | ' ...
        'timed, from the best rates | instructions (log w / log 11 beside)\n']);
printf('%6s %6s %6s %6s | %6s %6s %6s | %6s %6s %6s | %6s\n', 'window', '101', '102', '104', ...
       '101', '102', '104', '101', '102', '104', 'log');
for i = 1:numel(ws)
  printf('%6d %6.2f %6.2f %6.2f | %6.2f %6.2f %6.2f | %6.2f %6.2f %6.2f | %6.2f\n', ws(i), growth(i, :), ...
         rate(1, :) ./ rate(i, :), ins(i, :) ./ ins(1, :), log(ws(i)) / log(11));
end
g = zeros(1, 3);
for k = 1:3
  g(k) = median(tm(:, 3, k) ./ tm(:, 2, k));
end
printf('%6s %6.2f %6.2f %6.2f | %6.2f %6.2f %6.2f | %6.2f %6.2f %6.2f | %6.2f   (1000 against 101)\n', ...
       '', g, rate(2, :) ./ rate(3, :), ins(3, :) ./ ins(2, :), log(1000) / log(101));
