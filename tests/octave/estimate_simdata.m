function [D, labels, p] = estimate_simdata(n, seed, p)
  % Simulated data of a two-channel, two-component ARX mixture, for the
  % estimation tests and benchmarks. Component c (drawn independently per
  % record with probability p.w(c)) generates
  %   y1(t) = p.a1(c)*y1(t-1) + p.k1(c) + p.s1(c)*e1
  %   y2(t) = p.b2(c)*y1(t) + p.a2(c)*y2(t-1) + p.k2(c) + p.s2(c)*e2
  % with standard normal e1, e2. D is 2 x n; labels(t) is the component of
  % record t. Without p a fixed, well separated pair of components is used;
  % the parameters used are returned as p.
  if nargin < 3
    p = estimate_simdata_params();
  end
  rs = randn('state'); ru = rand('state');
  randn('state', seed); rand('state', seed + 1);
  labels = 1 + (rand(1, n) > p.w(1));
  e = randn(2, n);
  randn('state', rs); rand('state', ru);
  D = zeros(2, n);
  for t = 2:n
    c = labels(t);
    D(1, t) = p.a1(c) * D(1, t-1) + p.k1(c) + p.s1(c) * e(1, t);
    D(2, t) = p.b2(c) * D(1, t) + p.a2(c) * D(2, t-1) + p.k2(c) + p.s2(c) * e(2, t);
  end
end

function p = estimate_simdata_params()
  p.w  = [0.35 0.65];
  p.a1 = [0.8 -0.3];  p.k1 = [1.0 -0.5];  p.s1 = [0.2 0.6];
  p.b2 = [0.5 -0.4];  p.a2 = [0.3 0.6];   p.k2 = [-1.0 0.8]; p.s2 = [0.3 0.1];
end
