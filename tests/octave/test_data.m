function checks = test_data
  % The data source and data vectors on the real host: feedsample, the
  % user's copies of TIME and DATA, and a streaming run through DATA.
  checks = {@check_feedsample, @check_feedsample_errors, @check_globals_unchanged, ...
            @check_stream_example, @check_stream_stops, @check_help};
end

function n = openfiles
  % Number of file descriptors the session holds.
  n = numel(readdir('/proc/self/fd'));
end

function setdata(m, n, t)
  global DATA TIME
  DATA = reshape(1:m*n, m, n) + 0.5;
  TIME = t;
end

function F = fac(ychn, str)
  F = struct('ychn', ychn, 'str', str, 'dfm', 1, 'type', 1, 'LD', eye(columns(str) + 1));
end

function check_feedsample
  global DATA TIME
  setdata(3, 6, 5);
  assert(feedsample(fac(2, [1 0; 1 1])), [DATA(2,5) DATA(1,4) 1]);
  assert(feedsample([1 2 0; 0 2 -2]), [DATA(1,5) DATA(2,3) -2]);
  % A fractional delay: the factor form truncates the delay, the structure
  % form the difference.
  assert(feedsample(fac(1, [1; 0.5])), [DATA(1,5) DATA(1,5)]);
  assert(feedsample([1; 0.5]), DATA(1,4));
  TIME = 3.9;
  assert(feedsample([1; 0]), DATA(1,3));
  assert(size(feedsample(zeros(2, 0))), [1 0]);
  assert(feedsample(fac(3, [])), DATA(3,3));
  TIME = columns(DATA) + 1;
  assert(feedsample([2; 1]), DATA(2, end));
end

function check_feedsample_errors
  e = @(f, msg) dyad_expect_error(f, 'feedsample', msg);
  setdata(3, 6, 1);
  e(@() feedsample(fac(2, [1 0; 1 1])), 'data pointer outside limits: regressor 1 (str(:,1): channel 1, delay 1) at TIME = 1 reaches sample 0, DATA has samples 1 to 6');
  e(@() feedsample(fac(1, [2; 1])), 'data pointer outside limits: regressor 1 (str(:,1): channel 2, delay 1) at TIME = 1 reaches sample 0, DATA has samples 1 to 6');
  e(@() feedsample(fac(4, [1; 0])), 'data pointer outside limits: ychn = 4, DATA has 3 channels (rows)');
  e(@() feedsample(fac(1, [1; NaN])), 'data pointer outside limits: regressor 1 (str(:,1): channel 1, delay NaN) at TIME = 1 reaches sample NaN, DATA has samples 1 to 6');
  e(@() feedsample([1; 1]), 'attempt to get data vector outside of global DATA: regressor 1 (str(:,1): channel 1, delay 1) at TIME = 1 reaches sample 0, DATA has samples 1 to 6');
  e(@() feedsample([4; 0]), 'attempt to get data vector outside of global DATA: str(1,1) = 4 names channel 4, DATA has 3 channels (rows)');
  e(@() feedsample([1 1 1]'), 'invalid structure: two rows are expected');
  e(@() feedsample(zeros(2, 501)), 'data vector longer than MAXPSI, see mexlib');
  e(@() feedsample(fac(1, zeros(2, 500))), 'data vector longer than MAXPSI, see mexlib');
  e(@() feedsample(), 'use: psi = feedsample(Fac) or psi = feedsample(str)');
  e(@() feedsample({1}), 'a factor or a regressor structure is expected');
  e(@() feedsample(int8([1; 0])), 'invalid structure: a real matrix is expected');
  global TIME DATA
  TIME = NaN;
  e(@() feedsample([1; 0]), 'the global matrix TIME must hold a finite sample index');
  TIME = [];
  e(@() feedsample([1; 0]), 'the global matrix TIME is empty');
  TIME = 'a';
  e(@() feedsample([1; 0]), 'the global matrix TIME is not a real matrix');
  TIME = 1; DATA = {1};
  e(@() feedsample([1; 0]), 'the global matrix DATA is not a real matrix');
  clear -global TIME DATA
  e(@() feedsample([1; 0]), 'global matrix TIME is not defined');
  global TIME
  TIME = 1;
  e(@() feedsample([1; 0]), 'the global matrix DATA is not defined');
end

function check_globals_unchanged
  global DATA TIME
  setdata(2, 5, 3);
  t0 = TIME; B = DATA; F = fac(2, [1; 1]); F0 = F;
  psi = feedsample(F);
  assert(TIME, t0); assert(DATA, B); assert(F, F0);
  assert(psi, [B(2,3) B(1,2)]);
end

function check_stream_example
  % Ten columns, maxtd 2, a file of 25 samples of two channels.
  global DATA TIME
  probe = dyad_probe();
  file = [tempname() '.bin'];
  samples = [1:25; 100 + (1:25)];
  fid = fopen(file, 'wb'); fwrite(fid, samples(:), 'double'); fclose(fid);
  DATA = zeros(2, 10); TIME = 1;
  B = DATA; t0 = TIME;
  Mix = struct('Facs', {{}}, 'coms', 1, 'dfcs', 1, 'type', 21, ...
               'states', struct('mapping', {{}}, 'sortcoms', 1, 'modelled', 1, ...
                                'notmodelled', [], 'facs', 1, 'maxtd', 2));
  fds = openfiles();
  [w, it, last, open] = probe('stream', Mix, {file, 0}, [3 10 11 18 19 25]);
  assert(last, 25);
  assert(it, [3 10 3 10 3 9]);
  assert(w{1}, samples(:, 1:10));          % the first window needs no move
  assert(w{3}, samples(:, 9:18));          % before sample 11
  assert(w{5}(:, 1:9), samples(:, 17:25)); % before sample 19
  assert(w{5}(:, 10), samples(:, 18));     % the short read leaves the rest
  assert(open, 0);                         % closed after sample 25
  assert(openfiles(), fds);
  % The run published its values; the user's copies are untouched.
  assert(TIME, 26);
  assert(DATA, w{5});
  assert(B, zeros(2, 10)); assert(t0, 1);
  delete(file);
end

function check_stream_stops
  global DATA TIME
  probe = dyad_probe();
  file = [tempname() '.bin'];
  samples = [1:25; 100 + (1:25)];
  fid = fopen(file, 'wb'); fwrite(fid, samples(:), 'double'); fclose(fid);
  mix = @(maxtd) struct('Facs', {{}}, 'coms', 1, 'dfcs', 1, 'type', 21, ...
               'states', struct('mapping', {{}}, 'sortcoms', 1, 'modelled', 1, ...
                                'notmodelled', [], 'facs', 1, 'maxtd', maxtd));
  fds = openfiles();
  % An error in the middle of a run: TIME stays where it stopped, the
  % window stays in DATA, the file is closed.
  DATA = zeros(2, 10); TIME = 1; B = DATA;
  dyad_expect_error(@() probe('stream', mix(2), {file, 0}, [], 14), 'dyadprobe', 'stopped');
  assert(TIME, 14);
  assert(DATA(:, 1:10), samples(:, 9:18));
  assert(B, zeros(2, 10));
  assert(probe('fileopen'), 0);
  assert(openfiles(), fds);
  % A run of no samples and a window that cannot move.
  short = [tempname() '.bin'];
  fid = fopen(short, 'wb'); fwrite(fid, [1 2 3 4], 'double'); fclose(fid);
  DATA = zeros(2, 10); TIME = 1;
  [~, ~, last, open] = probe('stream', mix(2), {short, 0}, []);
  assert([last open TIME], [2 1 3]);  % open to the end of the command
  assert(probe('fileopen'), 0);
  assert(openfiles(), fds);
  delete(short);
  DATA = zeros(2, 3); TIME = 1;
  dyad_expect_error(@() probe('stream', mix(3), {file, 0}, []), 'dyadprobe', ...
      'the window of DATA cannot move: maxtd must lie below the number of columns of DATA');
  assert(openfiles(), fds);
  dyad_expect_error(@() probe('stream', mix(1), {file}, []), 'dyadprobe', ...
                    'ndat must have 2 cells: ndat is a 1 x 1 cell; give {filename, []}');
  dyad_expect_error(@() probe('stream', mix(1), {[file 'x'], 0}, []), 'dyadprobe', 'file not found');
  dyad_expect_error(@() probe('stream', mix(1), 11, []), 'dyadprobe', 'invalid sample size: ndat = 11, DATA has 3 samples');
  delete(file);
end

function check_help
  h = evalc('help feedsample');
  assert(! isempty(strfind(h, 'feedsample(str)')));
end
