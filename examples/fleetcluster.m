function [R, info] = fleetcluster(hosts, nseries, N, varargin)
  % FLEETCLUSTER  The fleet of examples/fleet.m on a cluster of hosts.
  %
  %   [R, info] = fleetcluster(hosts)
  %   [R, info] = fleetcluster(hosts, nseries, N, name, value, ...)
  %   [R, info] = fleetcluster(hosts, series, [], name, value, ...)
  %
  %   Estimates one mixture per series of the simulated fleet of
  %   examples/fleet.m (nseries series of N samples, defaults 300 and 2000;
  %   examples/fleetsimulate.m, examples/fleetseries.m), or of the given
  %   series (a cell row of data rows), on the servers of
  %   the parallel package's cluster mode running on the hosts named in the
  %   cell row hosts, and once in a serial loop here, and compares the two.
  %   The client connects with pconnect, sends every server the toolbox
  %   path, then hands out shares of the series (or of file names, for
  %   data that lives on the hosts) one at a time to whichever host is
  %   free, and gathers the estimates in the order of the series.
  %
  %   R is the 1 x nseries structure array of the cluster's estimates
  %   (fields as examples/fleetseries.m gives them); info has tserial and
  %   tcluster (wall-clock seconds; tconnect of tcluster went to making the
  %   networks and sending the path), speedup, identical (true when the
  %   cluster's results equal the serial ones bit for bit; [] without the
  %   serial run), hosts, failed (the hosts that failed during the run),
  %   served (series each host of hosts estimated), connects (networks
  %   made: 1 plus one per failure), stopped (server processes of broken
  %   networks ended on the hosts left, see examples/fleetstop.m) and
  %   truth (from fleetsimulate).
  %
  %   Options (name-value pairs)
  %     'Files'         cell row of file names on the hosts, one series
  %                     each (the variable y of the file, see
  %                     examples/fleetshare.m) in place of the simulated
  %                     fleet; nseries and N are then ignored. The serial
  %                     run reads the same names here.
  %     'LocalWorkers'  processes per host (parcellfun on the host): 0
  %                     (default) every core of the host, 1 one process
  %     'ChunkSize'     series per share (default: a quarter of an even
  %                     split over the hosts, at least 1)
  %     'Serial'        false skips the serial run (default true)
  %     'Path'          cell row of folders every host adds to its path
  %                     (default: the folder of the toolbox's commands
  %                     here and this examples/ folder); they must exist
  %                     on the hosts under the same names
  %     'ProbeTimeout'  seconds a host's server may take to accept a
  %                     connection at the start (default 3)
  %     'Timeout'       seconds a host may take over one share before it
  %                     counts as failed (default Inf)
  %
  %   Faults. Before anything is sent, every host is probed (a TCP
  %   connection to its server's command port, 12502, for which the server
  %   starts a process that ends by itself when no client follows): if one
  %   does not answer, the call ends with an error naming every such host, and no
  %   work has been sent. A host that fails during the run (its server or
  %   its host dies, or it passes 'Timeout') is reported by a warning
  %   (identifier dyad:fleetcluster:hostfailed) that names it, and its
  %   share is run again on the others: a failure closes the package's
  %   whole network, so the client connects again to the hosts left and
  %   hands out every share not yet gathered. When no host is left the
  %   call ends with an error naming the hosts and their faults. Every
  %   connection is closed at the end, on errors too; the servers keep
  %   running for the next client.
  %
  %   Setting up the hosts. Every host needs Octave with the same version
  %   of the parallel package as the client (Debian: apt install
  %   octave-parallel), the toolbox's built commands (for example build/mex
  %   of a build of this repository, or the installed package) and this
  %   examples/ folder under the names given by 'Path' (a shared folder,
  %   or the same install on every host), and every host name must
  %   resolve to the right address on the client and on every host (the
  %   servers connect to each other; 'localhost' cannot be used). The
  %   server refuses to run as root: start it as an ordinary user, which
  %   is the user the client's commands then run as.
  %
  %   Authentication. The package's servers authenticate clients only
  %   over TLS with SRP passwords (parallel_generate_srp_data), and
  %   Debian's build of the package has no TLS: octave-pserver stops with
  %   "TLS not available" unless started with --no-auth, and then accepts
  %   anyone who can reach its ports 12501 and 12502 and runs their
  %   commands as its user. So start every server without authentication,
  %   as that user:
  %       /usr/libexec/octave-pserver --no-auth --octave-binary=/usr/bin/octave-cli
  %   (pserver(struct('use_tls', false)) is meant to do this, but the
  %   package's 4.0.1 pserver.m rejects any options structure), and this
  %   function connects with pconnect(hosts, struct('use_tls', false)).
  %   That is safe only on a network that nobody else can reach: on an
  %   untrusted network put the hosts on a private network of their own
  %   (an isolated LAN or a VPN such as WireGuard between them) and let a
  %   firewall pass ports 12501 and 12502 only between the cluster's
  %   addresses. An SSH tunnel also works, but every host must then reach
  %   every other host's ports through it under the names passed here. A
  %   build of the package with GnuTLS can use TLS-SRP instead.
  %
  %   scripts/cluster-check.sh builds such a cluster of three hosts in
  %   network namespaces on one machine and runs this function on it.
  %
  %   Example (servers running on node1 and node2)
  %     addpath('examples', '-end');
  %     [R, info] = fleetcluster({'node1', 'node2'}, 300, 2000);
  %     info.identical, info.speedup
  if nargin < 1
    print_usage();
  end
  if ischar(hosts)
    hosts = {hosts};
  end
  if ~iscellstr(hosts) || isempty(hosts)
    error('fleetcluster: hosts must be a non-empty cell row of host names');
  end
  hosts = hosts(:)';
  for k = 1:numel(hosts)
    if isempty(regexp(hosts{k}, '^[A-Za-z0-9][A-Za-z0-9._:-]*$', 'once'))
      error('fleetcluster: invalid host name "%s"', hosts{k});
    end
  end
  if numel(unique(hosts)) < numel(hosts)
    error('fleetcluster: every host may be named only once');
  end
  if nargin < 2 || isempty(nseries), nseries = 300; end
  if nargin < 3 || isempty(N), N = 2000; end
  opt = options(varargin);
  pkg load parallel

  if iscell(nseries)
    if ~isempty(opt.Files)
      error('fleetcluster: give either series or Files, not both');
    end
    if ~all(cellfun(@(y) isnumeric(y) && isreal(y) && isrow(y), nseries))
      error('fleetcluster: every series must be a real row');
    end
  end

  % Reachability before anything is sent.
  down = {};
  for k = 1:numel(hosts)
    if ~reachable(hosts{k}, opt.ProbeTimeout)
      down{end + 1} = hosts{k};
    end
  end
  if ~isempty(down)
    error('fleetcluster: cannot reach the server of host(s) %s (no answer on port 12502 within %g s); nothing was sent', ...
          strjoin(down, ', '), opt.ProbeTimeout);
  end

  if iscell(nseries)
    items = nseries(:)';
    info.truth = [];
  elseif isempty(opt.Files)
    [items, info.truth] = fleetsimulate(nseries, N);
  else
    items = opt.Files(:)';
    info.truth = [];
  end
  n = numel(items);
  if opt.ChunkSize > 0
    chunk = opt.ChunkSize;
  else
    chunk = max(1, ceil(n / (4 * numel(hosts))));
  end

  if opt.Serial
    tic;
    S = fleetshare(items, 1);
    info.tserial = toc;
  else
    info.tserial = [];
  end

  tic;
  [parts, info.failed, info.served, info.connects, info.stopped, info.tconnect] = ...
      run(hosts, items, chunk, opt);
  R = [parts{:}];
  info.tcluster = toc;
  info.hosts = hosts;
  if opt.Serial
    info.speedup = info.tserial / info.tcluster;
    info.identical = isequal(R, S);
  else
    info.speedup = [];
    info.identical = [];
  end
end

function opt = options(args)
  opt = struct('Files', {{}}, 'LocalWorkers', 0, 'ChunkSize', 0, 'Serial', true, ...
               'Path', {{}}, 'ProbeTimeout', 3, 'Timeout', Inf);
  if mod(numel(args), 2)
    error('fleetcluster: options come in name-value pairs');
  end
  names = fieldnames(opt);
  for k = 1:2:numel(args)
    if ~ischar(args{k})
      error('fleetcluster: option names must be strings');
    end
    i = find(strcmpi(args{k}, names));
    if isempty(i)
      error('fleetcluster: unknown option %s', args{k});
    end
    opt.(names{i}) = args{k + 1};
  end
  if ~iscellstr(opt.Files)
    error('fleetcluster: Files must be a cell row of file names');
  end
  if isempty(opt.Path)
    cmd = which('blendlearn');
    if isempty(cmd)
      error('fleetcluster: the toolbox''s commands are not on the path');
    end
    opt.Path = {fileparts(cmd), fileparts(mfilename('fullpath'))};
  end
  if ~iscellstr(opt.Path)
    error('fleetcluster: Path must be a cell row of folder names');
  end
  scalar = @(v) isnumeric(v) && isscalar(v) && isreal(v) && ~isnan(v);
  if ~scalar(opt.LocalWorkers) || opt.LocalWorkers < 0 || opt.LocalWorkers ~= fix(opt.LocalWorkers)
    error('fleetcluster: LocalWorkers must be a whole number >= 0');
  end
  if ~scalar(opt.ChunkSize) || opt.ChunkSize < 0 || opt.ChunkSize ~= fix(opt.ChunkSize)
    error('fleetcluster: ChunkSize must be a whole number >= 1');
  end
  if ~scalar(opt.ProbeTimeout) || ~(opt.ProbeTimeout > 0) || ~isfinite(opt.ProbeTimeout)
    error('fleetcluster: ProbeTimeout must be a positive number of seconds');
  end
  if ~scalar(opt.Timeout) || ~(opt.Timeout > 0)
    error('fleetcluster: Timeout must be a positive number of seconds');
  end
  opt.Serial = logical(opt.Serial);
end

% Whether the host's server accepts a TCP connection on its command port
% within t seconds (the name must also resolve).
function ok = reachable(host, t)
  cmd = sprintf('timeout %g bash -c ''exec 3<>/dev/tcp/%s/12502'' >/dev/null 2>&1', t, host);
  ok = system(cmd) == 0;
end

% Shares handed out one at a time to the free hosts; a failed host is
% dropped and the network made again of the others.
function [parts, failed, served, connects, stopped, tconnect] = run(hosts, items, chunk, opt)
  n = numel(items);
  starts = 1:chunk:n;
  shares = arrayfun(@(s) s:min(n, s + chunk - 1), starts, 'UniformOutput', false);
  parts = cell(1, numel(shares));
  done = false(1, numel(shares));
  live = true(1, numel(hosts));
  failed = {};
  reasons = {};
  served = zeros(1, numel(hosts));
  stale = cell(1, numel(hosts));  % server processes of broken networks
  connects = 0;
  stopped = 0;
  tconnect = 0;
  while ~all(done)
    if ~any(live)
      error('fleetcluster: every host failed: %s', strjoin(reasons, '; '));
    end
    names = hosts(live);
    index = find(live);
    connects = connects + 1;
    [bad, why, parts, done, served, pids, stale, n, t] = session(names, index, items, shares, ...
                                                                parts, done, served, stale, opt);
    stopped = stopped + n;
    tconnect = tconnect + t;
    if ~isempty(bad)
      % the survivors' processes of this network may go on running: the
      % next network ends them
      for k = setdiff(find(pids > 0), bad)
        stale{index(k)}(end + 1) = pids(k);
      end
      for b = bad
        live(index(b)) = false;
        failed{end + 1} = names{b};
        reasons{end + 1} = sprintf('%s (%s)', names{b}, why);
        warning('dyad:fleetcluster:hostfailed', ...
                'fleetcluster: host %s failed during the fleet (%s); its share is run again on the other hosts', ...
                names{b}, why);
      end
    end
  end
end

% One network of the live hosts names (index: their places in the host
% list), until every share is done (bad empty) or a host fails (bad: its
% index among names, why: the fault). pids are the hosts' server
% processes of this network (0 where not known); the processes in stale
% are ended first.
function [bad, why, parts, done, served, pids, stale, stopped, tconnect] = ...
      session(names, index, items, shares, parts, done, served, stale, opt)
  bad = [];
  why = '';
  stopped = 0;
  t0 = time();
  tconnect = 0;
  pids = zeros(1, numel(names));
  try
    conns = pconnect(names, struct('use_tls', false));
  catch err
    % a host lost since the probe or the last network
    for k = 1:numel(names)
      if ~reachable(names{k}, opt.ProbeTimeout)
        bad(end + 1) = k;
      end
    end
    if isempty(bad)
      error('fleetcluster: cannot connect to the hosts %s: %s', strjoin(names, ', '), err.message);
    end
    why = 'its server no longer answers';
    return;
  end
  cleanup = onCleanup(@() closequietly(conns));
  m = numel(names);
  for k = 1:m
    try
      % with an output, rfeval waits for the answer
      ok = rfeval(@(p) ~isempty(addpath(p{:})), opt.Path, 1, [], conns(k + 1));
      pid = rfeval(@getpid, 1, [], conns(k + 1));
      pids(k) = pid{1};
      if ~isempty(stale{index(k)})
        n = rfeval(@fleetstop, stale{index(k)}, 1, [], conns(k + 1));
        stopped = stopped + n{1};
        stale{index(k)} = [];
      end
    catch err
      bad = k;
      why = err.message;
      return;
    end
  end
  tconnect = time() - t0;
  busy = zeros(1, m);        % share each host is running, 0 when free
  since = zeros(1, m);
  queue = find(~done);
  while ~all(done)
    for k = find(busy == 0)
      if isempty(queue)
        break;
      end
      c = queue(1);
      queue(1) = [];
      try
        rfeval(@fleetshare, items(shares{c}), opt.LocalWorkers, 1, [], conns(k + 1));
      catch err
        bad = k;
        why = err.message;
        return;
      end
      busy(k) = c;
      since(k) = time();
    end
    got = false;
    for k = find(busy > 0)
      try
        ready = ~isempty(select_sockets(conns(k + 1), 0));
        if ready
          r = precv(conns(k + 1));
          c = busy(k);
          parts{c} = r{1};
          done(c) = true;
          served(index(k)) = served(index(k)) + numel(shares{c});
          busy(k) = 0;
          got = true;
        elseif time() - since(k) > opt.Timeout
          bad = k;
          why = sprintf('no answer within %g s', opt.Timeout);
          return;
        end
      catch err
        bad = k;
        why = strtrim(err.message);
        return;
      end
    end
    if ~got
      pause(0.005);
    end
  end
end

function closequietly(conns)
  try
    sclose(conns);
  catch
  end
end
