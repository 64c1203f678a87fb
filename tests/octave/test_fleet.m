function checks = test_fleet
  % examples/fleet.m: one mixture per series on two worker processes of
  % the parallel package, equal to the serial loop; the parts of
  % examples/fleetcluster.m that need no cluster (its arguments, the probe
  % before anything is sent, a host's share from files, the end of stale
  % server processes). scripts/cluster-check.sh runs it on a cluster.
  checks = {@check_fleet_two_workers, @check_cluster_arguments, ...
            @check_cluster_unreachable_hosts, @check_share_from_files, ...
            @check_stop_ends_only_server_processes};
end

function cleanup = examples()
  here = fullfile(getenv('DYAD_SOURCE_DIR'), 'examples');
  addpath(here, '-end');
  cleanup = onCleanup(@() rmpath(here));
end

function expect_message(f, message)
  try
    f();
  catch err
    assert(err.message, message);
    return;
  end
  error('expected the error "%s", but the call succeeded', message);
end

function check_fleet_two_workers
  here = fullfile(getenv('DYAD_SOURCE_DIR'), 'examples');
  % at the end of the path: examples/ also holds demo.m
  addpath(here, '-end');
  cleanup = onCleanup(@() rmpath(here));
  [R, info] = fleet(24, 2, 800);
  assert(info.identical, 'the parallel results differ from the serial ones');
  assert(info.nworkers, 2);
  assert(numel(R), 24);
  W = vertcat(R.weight);
  assert(sum(W, 2), ones(24, 1), 1e-12);
  % the component that starts from the positive guess finds the positive
  % regime: its weight and coefficient against the simulated ones
  A = vertcat(R.coef);
  err = abs(A - info.truth.a);
  assert(median(err(:)) < 0.1, 'median coefficient error %g', median(err(:)));
  assert(median(abs(W(:, 1) - info.truth.p)) < 0.1);
end

function check_cluster_arguments
  cleanup = examples();
  cases = {
    {{}}, 'fleetcluster: hosts must be a non-empty cell row of host names'
    {{1, 2}}, 'fleetcluster: hosts must be a non-empty cell row of host names'
    {{'node1', 'a;rm -rf x'}}, 'fleetcluster: invalid host name "a;rm -rf x"'
    {{'-n'}}, 'fleetcluster: invalid host name "-n"'
    {{'node1', 'node1'}}, 'fleetcluster: every host may be named only once'
    {{'node1'}, 2, 100, 'Chunk'}, 'fleetcluster: options come in name-value pairs'
    {{'node1'}, 2, 100, 'Chunks', 3}, 'fleetcluster: unknown option Chunks'
    {{'node1'}, 2, 100, 'LocalWorkers', -1}, 'fleetcluster: LocalWorkers must be a whole number >= 0'
    {{'node1'}, 2, 100, 'ProbeTimeout', Inf}, 'fleetcluster: ProbeTimeout must be a positive number of seconds'
    {{'node1'}, 2, 100, 'Files', {1}}, 'fleetcluster: Files must be a cell row of file names'
    {{'node1'}, {[1 2], [3; 4]}}, 'fleetcluster: every series must be a real row'
    {{'node1'}, {[1 2]}, [], 'Files', {'a.mat'}}, 'fleetcluster: give either series or Files, not both'
  };
  for k = 1:rows(cases)
    args = cases{k, 1};
    expect_message(@() fleetcluster(args{:}), cases{k, 2});
  end
end

% Hosts whose names do not resolve are reported together, before the
% series are made or anything is sent.
function check_cluster_unreachable_hosts
  cleanup = examples();
  expect_message(@() fleetcluster({'dyad-none-1.invalid', 'dyad-none-2.invalid'}, 2, 100, ...
                                  'ProbeTimeout', 1), ...
                 ['fleetcluster: cannot reach the server of host(s) dyad-none-1.invalid, ' ...
                  'dyad-none-2.invalid (no answer on port 12502 within 1 s); nothing was sent']);
end

% A host's share from file names equals the estimates of the rows.
function check_share_from_files
  cleanup = examples();
  series = fleetsimulate(3, 300);
  folder = tempname();
  mkdir(folder);
  gone = onCleanup(@() removefolder(folder));
  files = cell(1, 3);
  for k = 1:3
    files{k} = fullfile(folder, sprintf('s%d.mat', k));
    y = series{k};
    save('-binary', files{k}, 'y');
  end
  R = fleetshare(files, 1);
  assert(isequal(R, cellfun(@fleetseries, series)));
  assert(isequal(fleetshare([series(1), files(2)], 1), R(1:2)));
  x = 1;
  save('-binary', fullfile(folder, 'bad.mat'), 'x');
  expect_message(@() fleetshare({fullfile(folder, 'bad.mat')}, 1), ...
                 sprintf('fleetshare: file %s holds no variable y', fullfile(folder, 'bad.mat')));
end

% fleetstop ends only processes whose command line is a server's, never
% itself.
function check_stop_ends_only_server_processes
  cleanup = examples();
  [~, out] = system('sleep 30 >/dev/null 2>&1 & echo $!');
  pid = str2double(out);
  stop = onCleanup(@() kill(pid, 9));
  assert(fleetstop([pid, getpid(), 2^22 + 7]), 0);
  assert(exist(sprintf('/proc/%d', pid), 'dir'), 7);
end

function removefolder(folder)
  confirm_recursive_rmdir(false, 'local');
  rmdir(folder, 's');
end
