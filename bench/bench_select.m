% Speed of the structure search termselect on statistics learnt from
% simulated data: itemspeed (restarts per CPU second, as info reports it)
% for n = 10, 20 and 40 entries, and the time to the answer at n = 20
% against an m-code enumeration of every structure at n = 14 (2^13
% structures; at n = 20 it would take 64 times as long), and the time to
% the answer at n = 20 and 40 against Octave statistics' stepwisefit on
% the same data (the regressor matrix the statistics were learnt from,
% n - 2 candidates and the constant; skipped when the statistics package is not installed). The structures
% evaluated per second are counted by the library benchmark
% bench_selecthost.
function bench_select
  printf('%4s %10s %10s %12s\n', 'n', 'restarts', 'cpu s', 'itemspeed');
  for n = [10 20 40]
    P = problem(n, 600, n);
    best = Inf;
    for rep = 1:5   % the fastest of five runs
      [~, ~, info] = sel(P);
      if info.cputime_seconds < best
        best = info.cputime_seconds; speed = info.itemspeed; to = info.to;
      end
    end
    printf('%4d %10d %10.4f %12.0f\n', n, to, best, speed);
  end

  P20 = problem(20, 600, 20);
  t = Inf;
  for rep = 1:5
    tic; rgr = sel(P20); t = min(t, toc);
  end
  P14 = problem(14, 600, 14);
  tic; [lls, sets] = enumerate(P14); te = toc;
  [~, top] = max(lls);
  rgr14 = sel(P14);
  printf('termselect at n = 20: %.4f s to the answer; m-code enumeration at n = 14: %.3f s (ratio %.0f)\n', ...
         t, te, te / t);
  printf('n = 14: termselect''s choice is the enumeration''s best: %d\n', isequal(rgr14, sets{top}));

  if isempty(pkg('list', 'statistics'))
    printf('stepwisefit: the statistics package is not installed, comparison skipped\n');
    return;
  end
  warning('off', 'Octave:shadowed-function');
  pkg load statistics
  for n = [20 40]
    P = problem(n, 600, n);
    ts = Inf; tw = Inf;
    for rep = 1:5   % the fastest of five runs of each, alternating
      tic; rgr = sel(P); ts = min(ts, toc);
      tic; use = stepwisefit(P.y, P.X); tw = min(tw, toc);
    end
    printf(['n = %d: termselect %.4f s (%d regressors), stepwisefit %.4f s (%d regressors): ' ...
            'termselect %.1fx faster\n'], n, ts, numel(rgr), tw, numel(use), tw / ts);
  end
end

function P = problem(n, N, seed)
  global DATA TIME
  randn('state', seed); rand('state', seed);
  nin = 3;
  cand = [];
  for del = 1:ceil((n - 2) / (nin + 1))
    for ch = 1:nin + 1
      cand = [cand, [ch; del]];
    end
  end
  cand = [cand(:, 1:n - 2), [0; 1]];
  maxd = max(cand(2, :));
  T = N + maxd;
  X = randn(nin, T);
  y = zeros(1, T);
  for t = maxd + 1:T
    y(t) = 0.5 * y(t - 1) + 0.8 * X(1, t - 1) - 0.5 * X(3, t - 1) + 0.3 * randn();
  end
  DATA = [y; X];
  F0 = termcreate(1, cand);
  F = F0;
  for TIME = maxd + 1:T
    F = termlearn(F);
  end
  P.L = tril(F.LD, -1) + eye(n); P.d = diag(F.LD); P.nu = F.dfm + 2;
  P.L0 = tril(F0.LD, -1) + eye(n); P.d0 = diag(F0.LD); P.nu0 = F0.dfm + 2;
  P.n = n;
  % the same data as a regression: y(t) against the candidates' values
  % (channel ch at delay del is DATA(ch, t - del)); stepwisefit adds the
  % constant, the last candidate, itself
  P.y = y(maxd + 1:T)';
  P.X = zeros(N, n - 2);
  for k = 1:n - 2
    P.X(:, k) = DATA(cand(1, k), maxd + 1 - cand(2, k):T - cand(2, k))';
  end
end

function varargout = sel(P, varargin)
  [varargout{1:nargout}] = termselect(P.L, P.d, P.nu, P.L0, P.d0, P.nu0, varargin{:});
end

function [lls, sets] = enumerate(P)
  m = P.n - 1;
  V = P.L' * diag(P.d) * P.L;
  V0 = P.L0' * diag(P.d0) * P.L0;
  lls = zeros(1, 2 ^ m); sets = cell(1, 2 ^ m);
  for mask = 0:2 ^ m - 1
    R = 1 + find(bitand(mask, 2 .^ (0:m - 1)));
    lls(mask + 1) = lognorm(V, P.nu, R) - lognorm(V0, P.nu0, R);
    sets{mask + 1} = R;
  end
end

function v = lognorm(V, nu, R)
  idx = [1, R];
  W = V(idx, idx);
  if isempty(R)
    Dy = W(1, 1); lndet = 0;
  else
    C = chol(W(2:end, 2:end));
    z = C' \ W(2:end, 1);
    Dy = W(1, 1) - z' * z;
    lndet = 2 * sum(log(diag(C)));
  end
  v = gammaln(nu / 2) - nu / 2 * log(Dy) - lndet / 2 - nu / 2 * log(pi);
end
