% blendfit against Octave's fitgmdist (statistics package) on a static
% two-component bivariate Gaussian mixture of 2e5 points, both with five
% replicates from k-means++ starts: time and estimates side by side, and
% the log-likelihood per record of each fit, computed here the same way
% for both (a Gaussian mixture density). Target: blendfit no slower than
% fitgmdist and within 1e-3 in log-likelihood per record. Both run in this
% one session, alternately, three times; the medians are compared.
pkg load statistics

N = 2e5;
[X, w, mu] = gaussmixdata(N);   % the points, the weights and means they come from

% the log-likelihood of a Gaussian mixture (weights p, means m (K x 2),
% covariances S (2 x 2 x K)) at the rows of X
function ll = gmll(X, p, m, S)
  K = numel(p);
  L = zeros(rows(X), K);
  for k = 1:K
    R = chol(S(:, :, k));
    q = (X - m(k, :)) / R;
    L(:, k) = log(p(k)) - log(2 * pi) - sum(log(diag(R))) - 0.5 * sum(q .^ 2, 2);
  end
  mx = max(L, [], 2);
  ll = sum(mx + log(sum(exp(L - mx), 2)));
end

% the Gaussian of a chain of two factors: x1 = c1 + e1, x2 = b x1 + c2 + e2
function [p, m, S] = fromchain(Mix)
  P = blendtopoint(Mix);
  K = rows(P.coms);
  p = P.dfcs / sum(P.dfcs);
  m = zeros(K, 2); S = zeros(2, 2, K);
  for k = 1:K
    F1 = P.Facs{P.coms(k, 1)}; F2 = P.Facs{P.coms(k, 2)};
    b = F2.Eth(1);
    m(k, :) = [F1.Eth, b * F1.Eth + F2.Eth(2)];
    v1 = F1.cove;
    S(:, :, k) = [v1, b * v1; b * v1, b ^ 2 * v1 + F2.cove];
  end
end

global DATA TIME
DATA = X'; TIME = 1;
T = {termcreate(1, [0; 1]), termcreate(2, [1 0; 0 1])};
tf = zeros(1, 3); tg = zeros(1, 3);
for r = 1:3
  TIME = 1;
  tic; [Mix, info] = blendfit(T, 2, 'Replicates', 5, 'Seed', r); tf(r) = toc;
  rand('state', r);
  tic; G = fitgmdist(X, 2, 'Replicates', 5, 'Start', 'plus', ...
                     'Options', struct('MaxIter', 100, 'TolFun', 1e-6, 'Display', 'off')); tg(r) = toc;
end
[pf, mf, Sf] = fromchain(Mix);
[~, o] = sort(mf(:, 1)); pf = pf(o); mf = mf(o, :); Sf = Sf(:, :, o);
pg = G.ComponentProportion; mg = G.mu; Sg = G.Sigma;
[~, o] = sort(mg(:, 1)); pg = pg(o); mg = mg(o, :); Sg = Sg(:, :, o);
llf = gmll(X, pf, mf, Sf) / N;
llg = gmll(X, pg, mg, Sg) / N;

printf('static 2-component bivariate mixture, %d points, 5 replicates each\n', N);
printf('%-28s %12s %12s %12s\n', '', 'blendfit', 'fitgmdist', 'simulated');
for k = 1:2
  printf('weight %d                     %12.4f %12.4f %12.4f\n', k, pf(k), pg(k), w(k));
  printf('mean %d                %12.4f %6.4f %12.4f %6.4f %12.4f %6.4f\n', k, mf(k, :), mg(k, :), mu(k, :));
  printf('covariance %d (11 12 22)      %8.4f %6.4f %6.4f %8.4f %6.4f %6.4f\n', k, ...
         Sf(1, 1, k), Sf(1, 2, k), Sf(2, 2, k), Sg(1, 1, k), Sg(1, 2, k), Sg(2, 2, k));
end
printf('log-likelihood per record    %12.6f %12.6f   (difference %.2e)\n', llf, llg, llf - llg);
printf('passes of the kept replicate %12d %12d\n', info.passes, G.NumIterations);
printf('time, s (3 runs)             %s | %s\n', sprintf('%.2f ', tf), sprintf('%.2f ', tg));
printf('median time ratio blendfit / fitgmdist: %.2f\n', median(tf) / median(tg));
met = {'NOT met', 'met'};
printf('target: ratio <= 1 and |difference| <= 1e-3: %s\n', ...
       met{1 + (median(tf) <= median(tg) && abs(llf - llg) <= 1e-3)});
