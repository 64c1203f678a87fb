% Samples per second of feedclean on 1e6 samples of one channel, every
% windowed method (101 and 105 window mean, 102 and 106 window median,
% 104, 108 and 109 forgetting-weighted medians; 0.99 as the forgetting
% constant, 0.95 for the scale of 109), against Octave's own movstd and
% movmedian over the same trailing windows, with the ratios and the
% growth of the cost per sample from the window of 101 to 1000, all from
% one run. The windows are 11, 101 and 1000: feedclean refuses 1001 (the
% longest window it keeps is 1000), which the run shows. Octave's moving
% functions hold a window per sample in memory, so at the longer windows
% they run on a shorter series (their cost per sample does not depend on
% its length). The rates are the best of five rounds, each of which times
% every case once; the growth is taken within the rounds (the median of
% the rounds' ratios), from timings made under the same conditions.
% Method 104 is also timed with the forgetting constant 0.95.
%
% Every input is made before the timed region, for both sides: the data
% (DATA for feedclean, the series for movstd and movmedian) and the
% instants, a full double vector (Octave would otherwise turn a range 1:N
% into one inside the timed call).
%
% The growth of the cost per sample is also counted in instructions, which
% do not move with the machine's load: the library's bench program
% (build/bench_feed_window) runs one case of 2e5 samples under valgrind's
% callgrind, counting only inside the cleaning of the channel (methods
% 101, 102 and 104). Without valgrind or the program the instruction
% columns are left out.
global DATA
randn('state', 3);
N = 1e6;
x = randn(1, N);
x(1:997:end) = 40;             % outliers
DATA = x;
t = zeros(1, N);
t(:) = 1:N;                    % the instants as a full vector
ws = [11 101 1000];
methods = [101 102 104 105 106 108 109];
P = struct('c', 1, 'm', 0, 's', 1, 'level', 3, 'startup_period', 10, ...
           'forgetting_constant', 0.99, 'range_forgetting_constant', 0.95, ...
           'data_memory', [], 'window_size', 1001);
try
  feedclean(102, t(1:10), P);
  printf('window 1001: accepted\n');
catch err
  printf('window 1001: refused ("%s"); the longest window, 1000, is measured\n', err.message);
end
R = 5;
nm = numel(methods);
nmov = min(N, floor(2e8 ./ ws / 8));   % at most 200 MB of windows at once
tm = zeros(R, numel(ws), nm);
tstd = zeros(R, numel(ws)); tmed = zeros(R, numel(ws)); tother = zeros(R, numel(ws));
P.window_size = 11;
[Q, D] = feedclean(104, 1:N, P);       % (the first call loads the plug-in)
for rep = 1:R
  order = 1:numel(ws);
  if mod(rep, 2) == 0
    order = fliplr(order);             % the windows forward and backward in turn
  end
  for k = 1:nm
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
  P.forgetting_constant = 0.95;
  for i = order
    P.window_size = ws(i);
    tic;
    [Q, D] = feedclean(104, t, P);
    tother(rep, i) = toc;
  end
  P.forgetting_constant = 0.99;
end
rate = N ./ reshape(min(tm, [], 1), numel(ws), nm);
rstd = nmov ./ min(tstd, [], 1); rmed = nmov ./ min(tmed, [], 1);
rother = N ./ min(tother, [], 1);
growth = zeros(1, nm);
for k = 1:nm
  growth(k) = median(tm(:, 3, k) ./ tm(:, 2, k));
end

printf('samples/s (Octave''s functions on %d, %d, %d samples)\n', nmov);
printf('%6s', 'window'); printf(' %9d', methods); printf(' %9s %9s\n', 'movstd', 'movmedian');
for i = 1:numel(ws)
  printf('%6d', ws(i)); printf(' %9.3g', rate(i, :)); printf(' %9.3g %9.3g\n', rstd(i), rmed(i));
end
printf('against movmedian (101 and 105 also against movstd)\n');
printf('%6s', 'window'); printf(' %9d', methods); printf(' %9s %9s\n', '101/std', '105/std');
for i = 1:numel(ws)
  printf('%6d', ws(i)); printf(' %9.1f', rate(i, :) / rmed(i));
  printf(' %9.1f %9.1f\n', rate(i, 1) / rstd(i), rate(i, 4) / rstd(i));
end
printf('%6s', '1000/101'); printf(' %9.2f', growth);
printf('   (cost per sample at 1000 against 101, the median of the rounds)\n');
printf('104 with the forgetting constant 0.95: samples/s, against movmedian, growth (median of the rounds)\n');
for i = 1:numel(ws)
  printf('%6d %11.3g %8.1f %6.2f\n', ws(i), rother(i), rother(i) / rmed(i), ...
         median(tother(:, i) ./ tother(:, 2)));
end

% Instructions per sample of the library alone.
ins = NaN(numel(ws), 3);
imethods = [101 102 104];
bin = fullfile(fileparts(fileparts(which('feedclean'))), 'bench_feed_window');
[vst, vout] = system('valgrind --version');
if exist(bin, 'file') && vst == 0
  NI = 200000;
  for i = 1:numel(ws)
    for k = 1:3
      cmd = sprintf(['valgrind --tool=callgrind --toggle-collect=''dyad::feed::cleanchannel*'' ' ...
                     '--callgrind-out-file=/dev/null ''%s'' %d %d %d 1 2>&1'], bin, ws(i), imethods(k), NI);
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

printf('instructions per sample of the library (callgrind, %d samples)\n', 200000);
printf('%6s %11s %11s %11s\n', 'window', '101', '102', '104');
for i = 1:numel(ws)
  printf('%6d %11.0f %11.0f %11.0f\n', ws(i), ins(i, :));
end
printf('%6s %11s %11s %11s   (1000 against 101)\n', '', '', '', '');
printf('%6s %11.2f %11.2f %11.2f\n', '', ins(3, :) ./ ins(2, :));
