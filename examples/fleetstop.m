function n = fleetstop(pids)
  % FLEETSTOP  End this host's server processes of a broken network.
  %
  %   n = fleetstop(pids)
  %
  %   Run on a host by examples/fleetcluster.m after a host of its network
  %   failed: the package then closes the whole network, but the process
  %   a server had started for it on this host may go on running (it was
  %   busy, or waits on the dead host). pids are those processes as the
  %   client recorded them when it connected; each is ended (SIGKILL) if it
  %   still is a server process of the parallel package (its command line
  %   holds __octave_server__) and not this one. n is the number ended.
  n = 0;
  for p = pids(:)'
    if p == getpid()
      continue;
    end
    file = sprintf('/proc/%d/cmdline', p);
    if ~exist(file, 'file')
      continue;
    end
    try
      cmd = fileread(file);
    catch
      continue;
    end
    if ~isempty(strfind(cmd, '__octave_server__')) && kill(p, 9) == 0
      n = n + 1;
    end
  end
end
