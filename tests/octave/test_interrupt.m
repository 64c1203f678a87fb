function checks = test_interrupt
  % Ctrl-C (SIGINT) ends a long run promptly and cleanly: another Octave
  % process runs an in-place streamed estimation over a large file; it is
  % sent SIGINT a third of a second into the run (which takes seconds). The
  % run must end within half a second with the message "interrupted", the
  % data file closed and the record exactly as it was.
  checks = {@check_sigint_ends_a_streamed_run, @check_sigint_ends_a_fit, ...
            @check_sigint_ends_a_long_set_difference};
end

% blendfit over a million records is interrupted in its passes: it must
% stop within half a second, with TIME and the caller's rand state as
% they were before the call.
function check_sigint_ends_a_fit
  dir = tempname(); mkdir(dir);
  unwind_protect
    child = fullfile(dir, 'child.m');
    fid = fopen(child, 'w');
    fprintf(fid, '%s\n', ...
      sprintf('addpath(''%s'');', fullfile(getenv('DYAD_BINARY_DIR'), 'mex')), ...
      'global DATA TIME', ...
      sprintf('d = ''%s'';', dir), ...
      'randn(''state'', 1); DATA = [randn(1, 5e5), 4 + randn(1, 5e5)]; TIME = 7;', ...
      'rand(''state'', 3); before = rand(''state'');', ...
      'T = {termcreate(1, [0; 1])};', ...
      'fid = fopen(fullfile(d, ''pid''), ''w''); fprintf(fid, ''%d'', getpid()); fclose(fid);', ...
      'unwind_protect', ...
      '  blendfit(T, 3, ''Replicates'', 1, ''Tol'', 0, ''MaxPasses'', 10000);', ...
      'unwind_protect_cleanup', ...
      '  stoppedat = time();', ...
      '  fid = fopen(fullfile(d, ''result''), ''w'');', ...
      '  fprintf(fid, ''%d\n%d\n%.6f\n'', TIME, isequal(rand(''state''), before), stoppedat);', ...
      '  fclose(fid);', ...
      'end_unwind_protect');
    fclose(fid);
    system(sprintf('octave-cli --norc --no-history --quiet %s > %s 2>&1 &', child, fullfile(dir, 'log')));
    pidfile = fullfile(dir, 'pid');
    assert(waitfor(pidfile, 120), 'the child did not start');
    pid = str2double(fileread(pidfile));
    pause(1);     % into the passes: 10000 of them take minutes
    assert(! exist(fullfile(dir, 'result'), 'file'), 'the fit ended before the interrupt');
    system(sprintf('kill -INT %d', pid));
    sentat = time();
    assert(waitfor(fullfile(dir, 'result'), 30), 'the fit did not stop');
    pause(0.2);
    r = str2double(strsplit(strtrim(fileread(fullfile(dir, 'result'))), "\n"));
    assert(r(1), 7, 'TIME changed');
    assert(r(2), 1, 'the rand state changed');
    latency = r(3) - sentat;
    printf('        (the fit stopped %.3f s after the signal)\n', latency);
    assert(latency < 0.5, 'the fit took %.2f s to stop', latency);
  unwind_protect_cleanup
    confirm_recursive_rmdir(false, 'local');
    rmdir(dir, 's');
  end_unwind_protect
end

function check_sigint_ends_a_streamed_run
  dir = tempname(); mkdir(dir);
  unwind_protect
    child = fullfile(dir, 'child.m');
    fid = fopen(child, 'w');
    fprintf(fid, '%s\n', ...
      sprintf('addpath(''%s''); addpath(''%s'');', fullfile(getenv('DYAD_BINARY_DIR'), 'mex'), ...
              fullfile(getenv('DYAD_SOURCE_DIR'), 'tests', 'octave')), ...
      'global DATA TIME', ...
      sprintf('d = ''%s'';', dir), ...
      'f = fullfile(d, ''data.bin''); fid = fopen(f, ''w'');', ...
      'randn(''state'', 1); for k = 1:16, fwrite(fid, randn(2 * 250000, 1), ''double''); end; fclose(fid);', ...
      'M = dyad_twocomp(); snap = M; DATA = zeros(2, 50); TIME = 1;', ...
      'fid = fopen(fullfile(d, ''pid''), ''w''); fprintf(fid, ''%d'', getpid()); fclose(fid);', ...
      'try', ...
      '  blendlearn(M, 1, {f, []});', ...
      '  msg = ''completed'';', ...
      'catch e', ...
      '  msg = e.message;', ...
      'end', ...
      'stoppedat = time();', ...
      'fclose(fopen(fullfile(d, ''stopped''), ''w''));', ...
      '[~, fds] = system(sprintf(''ls -l /proc/%d/fd'', getpid()));', ...
      'fid = fopen(fullfile(d, ''result''), ''w'');', ...
      'fprintf(fid, ''%s\n%d\n%d\n%.6f\n'', msg, isequal(M, snap), isempty(strfind(fds, ''data.bin'')), stoppedat);', ...
      'fclose(fid);');
    fclose(fid);
    system(sprintf('octave-cli --norc --no-history --quiet %s > %s 2>&1 &', child, fullfile(dir, 'log')));
    pidfile = fullfile(dir, 'pid');
    assert(waitfor(pidfile, 120), 'the child did not start');
    pid = str2double(fileread(pidfile));
    pause(0.3);   % the run of 4e6 records takes about two seconds
    assert(! exist(fullfile(dir, 'stopped'), 'file'), 'the run ended before the interrupt');
    system(sprintf('kill -INT %d', pid));
    sentat = time();
    assert(waitfor(fullfile(dir, 'stopped'), 10), 'the run did not stop');
    assert(waitfor(fullfile(dir, 'result'), 30), 'no result');
    pause(0.2);
    r = strsplit(strtrim(fileread(fullfile(dir, 'result'))), "\n");
    assert(r{1}, 'blendlearn: interrupted');
    assert(str2double(r{2}), 1, 'the record changed');
    assert(str2double(r{3}), 1, 'the data file is still open');
    % from the signal to the command's end, as the child saw it
    latency = str2double(r{4}) - sentat;
    printf('        (the run stopped %.3f s after the signal)\n', latency);
    assert(latency < 0.5, 'the run took %.2f s to stop', latency);
  unwind_protect_cleanup
    confirm_recursive_rmdir(false, 'local');
    rmdir(dir, 's');
  end_unwind_protect
end

function check_sigint_ends_a_long_set_difference
  % The same for the ordered set difference of two rows of 8e6 values,
  % which takes a second or more: the sort and the scan both answer.
  dir = tempname(); mkdir(dir);
  unwind_protect
    child = fullfile(dir, 'child.m');
    fid = fopen(child, 'w');
    fprintf(fid, '%s\n', ...
      sprintf('addpath(''%s'');', fullfile(getenv('DYAD_BINARY_DIR'), 'mex')), ...
      sprintf('d = ''%s'';', dir), ...
      'rand(''state'', 2); a = floor(1e7 * rand(1, 8e6)); b = floor(1e7 * rand(1, 8e6));', ...
      'fid = fopen(fullfile(d, ''pid''), ''w''); fprintf(fid, ''%d'', getpid()); fclose(fid);', ...
      'started = time();', ...
      'try', ...
      '  d = shapedelta(a, b);', ...
      '  msg = ''completed'';', ...
      'catch e', ...
      '  msg = e.message;', ...
      'end', ...
      'stoppedat = time();', ...
      'fclose(fopen(fullfile(d, ''stopped''), ''w''));', ...
      'fid = fopen(fullfile(d, ''result''), ''w'');', ...
      'fprintf(fid, ''%s\n%.6f\n%.6f\n'', msg, stoppedat, stoppedat - started);', ...
      'fclose(fid);');
    fclose(fid);
    system(sprintf('octave-cli --norc --no-history --quiet %s > %s 2>&1 &', child, fullfile(dir, 'log')));
    pidfile = fullfile(dir, 'pid');
    assert(waitfor(pidfile, 120), 'the child did not start');
    pid = str2double(fileread(pidfile));
    pause(0.2);
    if exist(fullfile(dir, 'stopped'), 'file')
      % a machine fast enough to finish first tells nothing: say so
      r = strsplit(strtrim(fileread(fullfile(dir, 'result'))), "\n");
      printf('        (the call ended in %.3f s, before the signal)\n', str2double(r{3}));
      assert(r{1}, 'completed');
      return;
    end
    system(sprintf('kill -INT %d', pid));
    sentat = time();
    assert(waitfor(fullfile(dir, 'stopped'), 10), 'the call did not stop');
    assert(waitfor(fullfile(dir, 'result'), 30), 'no result');
    pause(0.2);
    r = strsplit(strtrim(fileread(fullfile(dir, 'result'))), "\n");
    assert(r{1}, 'shapedelta: interrupted');
    latency = str2double(r{2}) - sentat;
    printf('        (the call stopped %.3f s after the signal)\n', latency);
    assert(latency < 0.5, 'the call took %.2f s to stop', latency);
  unwind_protect_cleanup
    if exist(fullfile(dir, 'log'), 'file'), printf('%s', fileread(fullfile(dir, 'log'))); end
    confirm_recursive_rmdir(false, 'local');
    rmdir(dir, 's');
  end_unwind_protect
end

function ok = waitfor(file, seconds)
  t0 = tic();
  while ! exist(file, 'file')
    if toc(t0) > seconds
      ok = false;
      return;
    end
    pause(0.01);
  end
  ok = true;
end
