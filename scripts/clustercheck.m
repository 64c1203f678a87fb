function clustercheck(build, root, tag, work, nseries, N)
  % CLUSTERCHECK  The client of scripts/cluster-check.sh.
  %
  %   clustercheck(build, root, tag, work, nseries, N)
  %
  %   Runs in the client namespace the script makes, against the servers
  %   of the hosts <tag>-h1, <tag>-h2 and <tag>-h3; work is a folder the
  %   servers' user can write (times.csv, the series files and the file
  %   that tells the script when to kill host h2 are written there); the
  %   fleet has nseries series of N samples (examples/fleetsimulate.m). Ends
  %   Octave with status 0 when every check passed, 1 otherwise.
  addpath(fullfile(build, 'mex'));
  addpath(fullfile(root, 'examples'), '-end');
  pkg load parallel
  name = @(m) sprintf('%s-%s', tag, m);
  hosts = {name('h1'), name('h2'), name('h3')};
  bad = 0;

  % The serial estimates once; every cluster run is compared with them.
  series = fleetsimulate(nseries, N);
  tic;
  S = fleetshare(series, 1);
  tserial = toc;
  [~, load] = system('cat /proc/loadavg');
  printf('fleet: %d series of %d samples, load average %s', nseries, N, load);
  printf('serial: %.2f s\n', tserial);

  % The same fleet on 1, 2 and 3 hosts (one process each).
  times = zeros(1, 3);
  connect = zeros(1, 3);
  for k = 1:3
    [R, info] = fleetcluster(hosts(1:k), series, [], 'LocalWorkers', 1, 'Serial', false, ...
                             'Timeout', 60);
    same = isequal(R, S);
    times(k) = info.tcluster;
    connect(k) = info.tconnect;
    printf(['%d host(s): %.2f s (connecting %.2f s), %.2f x serial, series per host %s, ' ...
            'identical to serial: %d\n'], k, times(k), connect(k), tserial / times(k), ...
           mat2str(info.served), same);
    bad = bad + ~same;
  end
  fid = fopen(fullfile(work, 'times.csv'), 'w');
  fprintf(fid, 'hosts,seconds,serial,connect\n');
  fprintf(fid, '%d,%.4f,%.4f,%.4f\n', [1:3; times; tserial * ones(1, 3); connect]);
  fclose(fid);
  fid = fopen(fullfile(work, 'label.txt'), 'w');
  fprintf(fid, '%d series of %d samples, load average %s on %d cores', nseries, N, strtok(load), ...
          nproc());
  fclose(fid);

  % Series in files on the hosts: the file names travel, not the data.
  nf = 12;
  files = cell(1, nf);
  for k = 1:nf
    files{k} = fullfile(work, sprintf('series%02d.mat', k));
    y = series{k};
    save('-binary', files{k}, 'y');
  end
  [Rf, info] = fleetcluster(hosts, [], [], 'Files', files, 'LocalWorkers', 1, 'Timeout', 60);
  same = isequal(Rf, S(1:nf)) && info.identical;
  printf('from files on the hosts: %d series, identical to serial: %d\n', nf, same);
  bad = bad + ~same;

  % Host h2 dies part way through its share (the script kills every
  % process of it).
  fid = fopen(fullfile(work, 'fault'), 'w');
  fprintf(fid, 'now');
  fclose(fid);
  lastwarn('');
  [Rk, info] = fleetcluster(hosts, series, [], 'LocalWorkers', 1, 'Serial', false, ...
                            'ChunkSize', 4, 'Timeout', 60);
  [msg, id] = lastwarn();
  same = isequal(Rk, S);
  named = strcmp(id, 'dyad:fleetcluster:hostfailed') && ~isempty(strfind(msg, hosts{2}));
  ok = same && named && isequal(info.failed, hosts(2)) && info.connects == 2;
  printf(['host %s killed during the run: %.2f s, series per host %s, networks %d, ' ...
          'processes of the broken network ended on the others: %d\n'], ...
         hosts{2}, info.tcluster, mat2str(info.served), info.connects, info.stopped);
  printf('  warning: %s\n  identical to serial: %d, failure reported and named: %d\n', msg, same, named);
  bad = bad + ~ok;

  % The dead host and a name where nobody answers, at the start.
  try
    fleetcluster({hosts{1}, hosts{2}, name('gone'), hosts{3}}, 6, 500, 'ProbeTimeout', 2);
    printf('unreachable hosts at the start: no error\n');
    bad = bad + 1;
  catch err
    % The probes' connections make each server start a process that ends
    % when it finds no client: wait for them (at most 10 s). A network
    % made would have left its processes until closed.
    t0 = time();
    do
      pause(0.2);
      [~, ps] = system('ps -o args= -u "$(id -u)"');
      clients = numel(strfind(ps, '__octave_server__'));
    until clients == 0 || time() - t0 > 10
    ok = ~isempty(strfind(err.message, hosts{2})) && ~isempty(strfind(err.message, name('gone'))) ...
         && isempty(strfind(err.message, hosts{1})) && ~isempty(strfind(err.message, 'nothing was sent')) ...
         && clients == 0;
    printf('unreachable hosts at the start: %s\n  server processes left %.1f s later: %d\n', ...
           err.message, time() - t0, clients);
    bad = bad + ~ok;
  end
  printf('client checks failed: %d\n', bad);
  exit(bad > 0);
end
