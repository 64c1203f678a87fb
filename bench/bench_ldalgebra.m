% Cost of the LD inversion and the structure moves on the plug-ins against
% vectorised m-code doing the same work (dense inverse, then the
% reverse-order LDL' factorisation the LD layout uses). Prints a table of
% microseconds per call and the ratio m-code / plug-in. Then the cost of
% two commands that rest on the LD layer, termforecast (a trial update per
% factor) and blendproject (point forms, inversions, UD forms), on a
% mixture of 3 components x 2 factors with 5 regressors each: the fastest
% of five rounds, in microseconds per call.
function bench_ldalgebra
  randn('state', 1); rand('state', 1);
  printf('%4s %12s %12s %8s %12s %12s %8s\n', 'n', 'recip us', 'm-code us', 'ratio', ...
         'reorder us', 'm-code us', 'ratio');
  % the plug-ins are loaded, and run for a while, before the first timing:
  % the first few thousand calls of a session are slower
  for r = 1:20000, w = trireciprocal(2); w = trireorder(2, 1); end
  for n = [3 5 10 20 30 50]
    LD = tril(randn(n), -1) * (0.5 / sqrt(n)) + diag(0.5 + 1.5 * rand(n, 1));
    reps = max(20, round(20000 / n^1.5));
    tic; for r = 1:reps, R = trireciprocal(LD); end; tp = toc / reps;
    tic; for r = 1:reps, R2 = mreciprocal(LD); end; tm = toc / reps;
    assert(norm(R - R2, 'fro') < 1e-8 * norm(R, 'fro'));
    k = n;
    tic; for r = 1:reps, Q = trireorder(LD, k); end; rp = toc / reps;
    tic; for r = 1:reps, Q2 = mreorder(LD, k); end; rm = toc / reps;
    assert(norm(Q - Q2, 'fro') < 1e-8 * norm(Q, 'fro'));
    printf('%4d %12.2f %12.2f %8.1f %12.2f %12.2f %8.1f\n', n, 1e6 * tp, 1e6 * tm, tm / tp, ...
           1e6 * rp, 1e6 * rm, rm / rp);
  end
  commands_on_ld();
end

function commands_on_ld
  global DATA TIME
  s1 = [1 1 2 2 0; 1 2 1 2 1];
  s2 = [1 1 2 2 0; 0 1 1 2 1];
  F = {};
  for c = 1:3
    a = termcreate(1, s1); b = termcreate(2, s2);
    F = [F {a b}];
  end
  Mix = blendbuild(F, [1 2; 3 4; 5 6], [1 1 1]);
  randn('state', 2); DATA = randn(2, 400); TIME = 3;
  Mix = blendlearn(Mix, 1, 400);
  TIME = 50;
  lls = termforecast(Mix); Pro = blendproject(Mix);
  reps = 2000; tf = inf; tp = inf;
  for round = 1:5
    tic; for r = 1:reps, lls = termforecast(Mix); end; tf = min(tf, toc / reps);
    tic; for r = 1:reps / 10, Pro = blendproject(Mix); end; tp = min(tp, toc / (reps / 10));
  end
  assert(all(isfinite(lls)) && numel(Pro.Facs) == 6);
  printf('\n%-14s %12s\n', 'command', 'us per call');
  printf('%-14s %12.2f\n', 'termforecast', 1e6 * tf);
  printf('%-14s %12.2f\n', 'blendproject', 1e6 * tp);
end

function R = ldlfactor(A)
  n = rows(A);
  R = zeros(n);
  for i = n:-1:1
    d = A(i, i);
    l = A(i, 1:i-1) / d;
    R(i, i) = d;
    R(i, 1:i-1) = l;
    A(1:i-1, 1:i-1) -= d * (l' * l);
  end
end

function R = mreciprocal(LD)
  L = tril(LD, -1) + eye(rows(LD));
  R = ldlfactor(inv(L' * diag(diag(LD)) * L));
end

function R = mreorder(LD, k)
  n = rows(LD);
  L = tril(LD, -1) + eye(n);
  V = L' * diag(diag(LD)) * L;
  p = [k, 1:k-1, k+1:n];
  R = ldlfactor(V(p, p));
end
