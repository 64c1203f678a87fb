function [X, w, mu, C] = gaussmixdata(N)
  % [X, w, mu, C] = gaussmixdata(N): N points (rows of X) of a static
  % two-component bivariate Gaussian mixture with weights w, means mu (one
  % row a component) and covariances C{k}, drawn with seed 1.
  rand('state', 1); randn('state', 1);
  w = [0.35 0.65];
  mu = [0 0; 3 2];
  C = {[1 0.5; 0.5 1], [0.6 -0.2; -0.2 0.4]};
  z = 1 + (rand(N, 1) > w(1));
  X = zeros(N, 2);
  for k = 1:2
    i = find(z == k);
    X(i, :) = mu(k, :) + randn(numel(i), 2) * chol(C{k});
  end
end
