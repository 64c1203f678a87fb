function [series, truth] = fleetsimulate(nseries, N)
  % FLEETSIMULATE  The simulated fleet of examples/fleet.m.
  %
  %   [series, truth] = fleetsimulate(nseries, N)
  %
  %   nseries series of N samples (a 1 x nseries cell of rows), from the
  %   same seeds on every call. Series k is regime 1 with probability
  %   p(k), y(t) = a1 y(t-1) + e, else y(t) = a2 y(t-1) + e, e of standard
  %   deviation 0.1; truth holds p (nseries x 1) and a (nseries x 2).
  randn('state', 42); rand('state', 42);
  series = cell(1, nseries);
  truth.p = zeros(nseries, 1);
  truth.a = zeros(nseries, 2);
  for k = 1:nseries
    p = 0.3 + 0.4 * rand();
    a = [0.6 + 0.35 * rand(), -0.6 + 0.3 * rand()];
    truth.p(k) = p;
    truth.a(k, :) = a;
    r = rand(1, N) < p;
    e = 0.1 * randn(1, N);
    y = zeros(1, N);
    for t = 2:N
      y(t) = a(2 - r(t)) * y(t - 1) + e(t);
    end
    series{k} = y;
  end
end
