function checks = test_flatten
  % Factor and mixture flattening and forgetting on the real host.
  checks = {@check_termwiden, @check_termwiden_inplace, @check_termfade, @check_factor_errors};
end

function V = expand(LD)
  L = tril(LD, -1) + eye(rows(LD));
  V = L' * diag(diag(LD)) * L;
end

function F = randfactor(n, seed)
  rand('seed', seed);
  F = termcreate(1, [ones(1, n - 1); 1:n - 1]);
  LD = tril(rand(n) - 0.5, -1) + diag(0.5 + rand(n, 1));
  F.LD = LD;
  F.dfm = 3 + seed;
end

function check_termwiden
  F = randfactor(4, 1); F0 = randfactor(4, 2);
  for lambda = [0 0.4 1]
    G = termwiden(F, lambda, F0);
    W = lambda * expand(F.LD) + (1 - lambda) * expand(F0.LD);
    assert(expand(G.LD), W, 1e-12 * norm(W));
    assert(G.dfm, lambda * F.dfm + (1 - lambda) * F0.dfm, 1e-12);
  end
  G = termwiden(F, 0, F0);
  assert(G.LD, F0.LD, 1e-12);
  G = termwiden(F, 1);
  assert(G.LD, F.LD);
  assert(G.dfm, F.dfm);
  G = termwiden(F, 0);
  assert(diag(G.LD), 1e-10 * ones(4, 1));
  assert(G.dfm, 0.1, 1e-15);
  assert(tril(G.LD, -1), tril(F.LD, -1));
end

function check_termwiden_inplace
  F = termcreate(1, [1; 1]);
  termwiden(F, 0);
  assert(diag(F.LD)', [1e-10 1e-10]);
  assert(F.dfm, 0.1, 1e-15);
end

function check_termfade
  F = randfactor(3, 3); F0 = randfactor(3, 4);
  G = termfade(F, 1);
  assert(diag(G.LD), diag(F.LD) + 1e-10);
  assert(G.dfm, F.dfm);
  G = termfade(F, 0.7, F0);
  W = 0.7 * expand(F.LD) + 0.3 * expand(F0.LD);
  assert(expand(G.LD), W, 1e-12 * norm(W));
  assert(G.dfm, 0.7 * F.dfm + 0.3 * F0.dfm, 1e-12);
end

function check_factor_errors
  F = termcreate(1, [1; 1]);
  e = @(cmd, f, msg) dyad_expect_error(f, cmd, msg);
  e('termwiden', @() termwiden(F), 'invalid number of argumensts');
  e('termwiden', @() termwiden(F, 0.5, termcreate(1, [])), ...
    'the target factor''s LD is smaller than the factor''s');
  e('termfade', @() termfade(F, 0.5), 'in-place changes are not available');
  e('termfade', @() one_output(@termfade, F), 'termfade needs 2 or 3 arguments');
  e('termfade', @() one_output(@termfade, termcreatepoint(1, [1; 1]), 0.5), ...
    'termfade works with estimators');
  e('termfade', @() one_output(@termfade, F, 0), 'invalid factor forgetting rate');
  e('termfade', @() one_output(@termfade, F, 1.5), 'invalid factor forgetting rate');
end

function one_output(f, varargin)
  r = f(varargin{:});
end
