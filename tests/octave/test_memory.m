function checks = test_memory
  % Resident memory stays flat over many calls: 10^5 calls of each of the
  % commands users run in loops, after a warm-up, may add at most 10 bytes
  % per call. (GNU Octave 7 keeps an allocation on every input array whose
  % dimensions a plug-in asks for; the toolbox never asks.) Skipped in the
  % sanitizer build, whose allocator holds freed memory back on purpose.
  checks = {@check_flat_memory};
end

function check_flat_memory
  if ! isempty(strfind(getenv('LD_PRELOAD'), 'asan'))
    printf('        (skipped under AddressSanitizer)\n');
    return;
  end
  global DATA TIME
  randn('state', 3);
  DATA = randn(2, 1000);
  M = dyad_twocomp();
  F = termcreate(2, [2 1 0; 1 1 1]);
  s = [2 1 0; 1 1 1];
  calls = {
    'Mix = blendlearn(Mix, 1)',   @(k) blendlearn(M, 1)
    'blendlearn(Mix, 1) in place', []
    'blendtally(Mix)',            @(k) blendtally(M)
    'termcreate',                 @(k) termcreate(2, s)
    'termcreate with an empty',   @(k) termcreate(2, [])
    'termlearn',                  @(k) termlearn(F)
  };
  N = 1e5;
  for i = 1:rows(calls)
    [name, f] = calls{i, :};
    X = M;
    for pass = 1:2
      n = [5000 N](pass);
      r0 = rss();
      for k = 1:n
        TIME = 10 + mod(k, 900);
        if isempty(f)
          blendlearn(X, 1);
        else
          y = f(k);
        end
      end
      grown = (rss() - r0) / n;
    end
    assert(grown <= 10, '%s: resident memory grew by %.1f bytes per call', name, grown);
  end
end

function r = rss()
  s = fileread('/proc/self/status');
  t = regexp(s, 'VmRSS:\s*(\d+)', 'tokens', 'once');
  r = str2double(t{1}) * 1024;
end
