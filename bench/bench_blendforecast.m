% Cost per call of blendforecast on a learnt mixture of three components
% of two channels (two factors each, five regressors: both channels at
% delays 1 and 2 and the constant), for h = 1, 10 and 100 samples past the
% data, with the default 10000 simulated paths for the intervals of steps 2
% and on and with 1000. The projection (blendproject) that every call
% makes is timed too, as the part no horizon can avoid. Prints
% milliseconds per call (the best of three rounds).
function bench_blendforecast
  Mix = learntmixture();         % three components learnt on noise (learntmixture.m)
  printf('%-36s %12s\n', 'call', 'ms per call');
  t = best(@() blendproject(Mix), 50);
  printf('%-36s %12.3f\n', 'blendproject (part of every call)', 1e3 * t);
  for h = [1 10 100]
    t = best(@() blendforecast(Mix, h), 5);
    printf('%-36s %12.3f\n', sprintf('blendforecast h = %d', h), 1e3 * t);
    if h > 1
      t = best(@() blendforecast(Mix, h, 'Samples', 1000), 5);
      printf('%-36s %12.3f\n', sprintf('blendforecast h = %d, 1000 paths', h), 1e3 * t);
    end
  end
end

function t = best(f, n)
  t = Inf;
  for r = 1:3
    tic;
    for k = 1:n
      x = f();
    end
    t = min(t, toc / n);
  end
end
