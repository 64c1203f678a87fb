% Cost per call of the factor and form commands on a learnt mixture of
% three components of two factors (five regressors each): flattening,
% forgetting and averaging of one factor, its point form, the canonical
% form of a component, and the conversions of the whole mixture to its
% point form and to a projected predictor. Each is timed against an m-code
% form of the same arithmetic where one is short (the flattening rules
% and the point form). Prints microseconds per call.
function bench_forms
  Mix = learntmixture();         % three components learnt on noise (learntmixture.m)
  f = Mix.Facs{1};
  g = Mix.Facs{3};
  P = blendtopoint(Mix);
  row = {P.Facs{1:2}};
  N = 20000;
  printf('%-28s %12s %12s\n', 'operation', 'plug-in us', 'm-code us');
  tic; for k = 1:N, w = termwiden(f, 0.99, g); end; t = toc / N;
  tic; for k = 1:N, wm = mwiden(f, 0.99, g); end; tm = toc / N;
  V = @(ld) (tril(ld, -1) + eye(rows(ld)))' * diag(diag(ld)) * (tril(ld, -1) + eye(rows(ld)));
  assert(norm(V(w.LD) - V(wm)) <= 1e-9 * norm(V(wm)));
  printf('%-28s %12.2f %12.2f\n', 'termwiden (with target)', 1e6 * t, 1e6 * tm);
  tic; for k = 1:N, w = termfade(f, 0.99); end; t = toc / N;
  printf('%-28s %12.2f %12s\n', 'termfade', 1e6 * t, '-');
  tic; for k = 1:N, w = termaverage(f, g, 0.5); end; t = toc / N;
  printf('%-28s %12.2f %12s\n', 'termaverage', 1e6 * t, '-');
  tic; for k = 1:N, [e, c, v] = termtopoint(f); end; t = toc / N;
  tic; for k = 1:N, [em, cm] = mtopoint(f); end; tm = toc / N;
  assert(norm(e - em) <= 1e-9 * (1 + norm(em)));
  printf('%-28s %12.2f %12.2f\n', 'termtopoint', 1e6 * t, 1e6 * tm);
  tic; for k = 1:N, K = shapemembernormal(row); end; t = toc / N;
  printf('%-28s %12.2f %12s\n', 'shapemembernormal', 1e6 * t, '-');
  tic; for k = 1:N, R = shapereduce(K, 1); end; t = toc / N;
  printf('%-28s %12.2f %12s\n', 'shapereduce', 1e6 * t, '-');
  M = N / 20;
  tic; for k = 1:M, Q = blendtopoint(Mix); end; t = toc / M;
  printf('%-28s %12.2f %12s\n', 'blendtopoint (mixture)', 1e6 * t, '-');
  tic; for k = 1:M, Q = blendproject(Mix, 2, 1); end; t = toc / M;
  printf('%-28s %12.2f %12s\n', 'blendproject (mixture)', 1e6 * t, '-');
end

function ld = mwiden(f, lambda, g)
  % lambda*V + (1 - lambda)*V0 refactored as L'DL (L unit lower).
  X = @(ld) (tril(ld, -1) + eye(rows(ld)))' * diag(diag(ld)) * (tril(ld, -1) + eye(rows(ld)));
  A = lambda * X(f.LD) + (1 - lambda) * X(g.LD);
  n = rows(A);
  J = fliplr(eye(n));
  G = J * chol(J * A * J) * J;
  d = diag(G);
  ld = tril(diag(1 ./ d) * G, -1) + diag(d .^ 2);
end

function [Eth, Cth] = mtopoint(f)
  X = (tril(f.LD, -1) + eye(rows(f.LD)))' * diag(diag(f.LD)) * (tril(f.LD, -1) + eye(rows(f.LD)));
  Eth = (X(2:end, 2:end) \ X(2:end, 1))';
  Cth = inv(X(2:end, 2:end));
end
