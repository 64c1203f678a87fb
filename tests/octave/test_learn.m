function checks = test_learn
  % Factor learning on the real host, checked against Octave's own
  % gammaln, psi and regularised least squares.
  checks = {@check_special_functions, @check_dfmmatch_table, @check_least_squares, ...
            @check_termlearn, @check_termlearn_errors, @check_termlearnplus, @check_help};
end

function check_special_functions
  probe = dyad_probe();
  x = [logspace(-17, 6, 4000), 0.5, 0.6796875, 1, 1.5, 2, 4, 12, 1 + 1e-9, 2 - 1e-9];
  ref = gammaln(x);
  err = abs(probe('gammaln', x) - ref);
  ok = err <= 1e-14 * abs(ref) | err <= 1e-15;
  assert(all(ok), 'gammaln off at x = %g (error %g)', x(find(! ok, 1)), max(err(! ok)));
  x = logspace(-3, 6, 4000);
  d = abs(probe('digamma', x) - psi(x));
  assert(max(d ./ max(1, abs(psi(x)))) <= 1e-12);
  t = abs(probe('trigamma', x) - psi(1, x));
  assert(max(t ./ max(1, abs(psi(1, x)))) <= 1e-12);
end

function check_dfmmatch_table
  probe = dyad_probe();
  T = probe('table');
  X = (2:100) / 2;
  % Each root is given to 14 decimals: the residual is within the slope of
  % the equation times half a unit of the last decimal.
  slope = abs(psi(1, T / 2) / 2 - 1 ./ T);
  assert(all(abs(log(T / 2) - psi(T / 2) - X) <= slope * 5e-15 + 1e-13));
  Xs = [0.01 0.5 1 3.3 49.9 50 400];
  f = probe('dfmmatch', Xs);
  assert(abs(log(f / 2) - psi(f / 2) - Xs) <= 1e-10);
  assert(probe('dfmmatch', [0 -1 NaN]), [0 0 0]);
end

% Simulated ARX data: channel 1 an input, channel 2 the output on its own
% last value, the last input and a constant.
function [DATA, str] = arxdata(N)
  randn('state', 7);
  u = randn(1, N + 1);
  y = zeros(1, N + 1);
  for t = 2:N + 1
    y(t) = 0.6 * y(t - 1) + 1.5 * u(t - 1) - 0.4 + 0.3 * randn();
  end
  DATA = [u; y];
  str = [2 1 0; 1 1 1];
end

function check_least_squares
  global DATA TIME
  N = 1000;
  [DATA, str] = arxdata(N);
  F0 = termcreate(2, str);
  F = F0;
  for TIME = 2:N + 1
    F = termlearn(F);
  end
  % The same regression by regularised least squares with the prior of
  % termcreate: V0 = diag(D) of the prior's LD.
  Psi = [DATA(2, 1:N)', DATA(1, 1:N)', ones(N, 1)];
  y = DATA(2, 2:N + 1)';
  V0 = diag(F0.LD);
  theta = (Psi' * Psi + diag(V0(2:end))) \ (Psi' * y);
  remainder = y' * y + V0(1) - theta' * (Psi' * y);
  L = tril(F.LD, -1) + eye(4);
  est = L(2:end, 2:end) \ L(2:end, 1);
  assert(est, theta, -1e-9);
  assert(F.LD(1, 1), remainder, -1e-9);
  assert(F.dfm, F0.dfm + N, -1e-12);
  assert(abs(theta' - [0.6 1.5 -0.4]) < 0.1);  % the simulated model, roughly
end

function F = factor3
  global DATA TIME
  [DATA, str] = arxdata(40);
  F = termcreate(2, str);
  for TIME = 2:30
    F = termlearn(F);
  end
end

function check_termlearn
  global DATA TIME
  F = factor3();
  TIME = 31;
  F0 = F; t0 = TIME; B = DATA;
  [G, err] = termlearn(F, 0);
  assert(G, F); assert(err, 0);
  [H, err] = termlearn(F, 1);
  assert(F, F0); assert(TIME, t0); assert(DATA, B);
  % Two updates with weight 0.5 give one with weight 1.
  K = termlearn(termlearn(F, 0.5), 0.5);
  V = @(F) (tril(F.LD, -1) + eye(4))' * diag(diag(F.LD)) * (tril(F.LD, -1) + eye(4));
  assert(V(K), V(H), 1e-12 * norm(V(H), 'fro'));
  assert(K.dfm, H.dfm, 1e-12);
  % The filtration error: e / sqrt(1 + zeta) for weight 1.
  Vf = V(F); psi = feedsample(F);
  theta = Vf(2:end, 2:end) \ Vf(2:end, 1);
  e = psi(1) - psi(2:end) * theta;
  zeta = psi(2:end) * (Vf(2:end, 2:end) \ psi(2:end)');
  assert(err, e / sqrt(1 + zeta), 1e-12);
  assert(V(H), Vf + psi' * psi, 1e-12 * norm(Vf + psi' * psi, 'fro'));
end

function check_termlearn_errors
  global TIME
  F = factor3();
  e = @(f, msg) dyad_expect_error(f, 'termlearn', msg);
  e(@() one(termlearn(F, NaN)), 'invalid weight: a finite number is expected');
  e(@() one(termlearn()), 'use: [Fac, err] = termlearn(Fac, w)');
  e(@() one(termlearn(struct('a', 1))), ...
    'invalid factor: a structure with fields ychn, str, dfm, type, LD is expected');
  G = F; G.LD = eye(3);
  e(@() one(termlearn(G)), 'invalid factor: LD must be square with one row more than str has columns');
  G = F; G.dfm = [];
  e(@() one(termlearn(G)), 'invalid factor: dfm must be a number');
  TIME = 1;
  e(@() one(termlearn(F)), 'data pointer outside limits: regressor 1 (str(:,1): channel 2, delay 1) at TIME = 1 reaches sample 0, DATA has samples 1 to 41');
  % A call with no output asked for.
  try
    termlearn(F);
    error('expected a failure');
  catch err
    assert(err.message, 'termlearn: update in-place is not available more: write Fac = termlearn(Fac, ...)');
  end
  try
    termlearnplus(F);
    error('expected a failure');
  catch err
    assert(err.message, 'termlearnplus: update in-place is not available more: write Fac = termlearnplus(Fac, ...)');
  end
  dyad_expect_error(@() one(termlearnplus()), 'termlearnplus', ...
                    'use: [Fac, e2] = termlearnplus(Fac, alpha, e, zeta)');
  dyad_expect_error(@() one(termlearnplus(F, 1, Inf)), 'termlearnplus', ...
                    'invalid prediction error: a finite number is expected');
end

function check_termlearnplus
  global TIME
  F = factor3();
  TIME = 31;
  V = @(F) (tril(F.LD, -1) + eye(4))' * diag(diag(F.LD)) * (tril(F.LD, -1) + eye(4));
  Vf = V(F); psi = feedsample(F);
  theta = Vf(2:end, 2:end) \ Vf(2:end, 1);
  e = psi(1) - psi(2:end) * theta;
  zeta = psi(2:end) * (Vf(2:end, 2:end) \ psi(2:end)');
  F0 = F;
  [P, e2] = termlearnplus(F, 1, e, zeta);
  assert(F, F0);
  H = termlearn(F);
  assert(V(P), V(H), 1e-9 * norm(V(H), 'fro'));
  assert(P.dfm, H.dfm, -1e-9);
  assert(e2, e^2);
  Z = termlearnplus(F, 0, e, zeta);
  assert(V(Z), Vf, 1e-9 * norm(Vf, 'fro'));
  assert(Z.dfm, max(F.dfm, 2), -1e-9);
  S = F; S.dfm = 0.5;
  Sp = termlearnplus(S, 1, e, zeta);
  assert(Sp.dfm, 2, 1e-9);
  % A partial membership keeps the statistics positive definite and puts
  % dfm between the two extremes.
  M = termlearnplus(F, 0.4, e, zeta);
  assert(all(diag(M.LD) > 0));
  assert(M.dfm >= F.dfm && M.dfm <= H.dfm + 1e-9);
end

function one(~)
  % Takes one output of a call, so that the call is made with nargout 1.
end

function check_help
  for c = {'termlearn', 'termlearnplus', 'termforecast', 'termscore'}
    h = evalc(['help ' c{1}]);
    assert(! isempty(strfind(h, [c{1} '(Fac'])) || ! isempty(strfind(h, [c{1} '(Mix'])));
  end
end
