function checks = test_flatten
  % Factor and mixture flattening and forgetting on the real host.
  checks = {@check_termwiden, @check_termwiden_inplace, @check_termfade, @check_factor_errors, ...
            @check_blendfade, @check_blendfade_alt, @check_blendwiden_rates, ...
            @check_blendwiden_computed, @check_blendwiden_alt, @check_blendwidenset, ...
            @check_widenset_counts_slots, @check_mixture_errors};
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
  e('termfade', @() termfade(F, 0.5), 'in-place changes are not available: write Fac = termfade(Fac, lambda, ...)');
  e('termfade', @() one_output(@termfade, F), 'termfade needs 2 or 3 arguments');
  e('termfade', @() one_output(@termfade, termcreatepoint(1, [1; 1]), 0.5), ...
    'termfade works with estimators');
  e('termfade', @() one_output(@termfade, F, 0), 'invalid factor forgetting rate');
  e('termfade', @() one_output(@termfade, F, 1.5), 'invalid factor forgetting rate');
end

function one_output(f, varargin)
  r = f(varargin{:});
end

function M = estimated()
  % A mixture of two components sharing factor 1, with factor 4 unused,
  % whose statistics have grown as after data.
  F1 = randfactor(3, 5); F2 = randfactor(3, 6); F3 = randfactor(3, 7); F4 = randfactor(2, 8);
  F2.ychn = 2; F3.ychn = 2;
  M = blendbuild({F1, F2, F3, F4}, [1 2; 1 3], [2 3]);
  M.Facs{1}.dfm = M.Facs{1}.dfm + 40;
  M.Facs{2}.dfm = M.Facs{2}.dfm + 15;
  M.Facs{3}.dfm = M.Facs{3}.dfm + 25;
  M.dfcs = M.dfcs + [15 25];
end

function check_blendfade
  F = termcreate(1, [1; 1]);
  M = blendbuild({F, F}, [1; 2], [10 20]);
  G = blendfade(M, 0.5);
  assert(G.dfcs, [5.05 10.05], 1e-14);
  assert(diag(G.Facs{1}.LD), 0.5 * diag(F.LD) + 1e-10, 1e-18);
  assert(G.Facs{2}.dfm, 0.5 * F.dfm + 0.05, 1e-15);
  G = blendfade(M, 1, 1);
  assert(G.dfcs, M.dfcs);
  G = blendfade(M, 0.5, 1);
  assert(G.dfcs, M.dfcs);
  assert(G.Facs{1}.dfm, 0.55, 1e-15);
end

function check_blendfade_alt
  % The alternative's factors are taken by position in states.facs.
  F = randfactor(2, 1); U = randfactor(2, 2);
  M = blendbuild({U, F}, 2, 4);           % factor 1 unused: facs = 2
  A1 = randfactor(2, 3); A2 = randfactor(2, 4);
  Alt = blendbuild({A1, A2}, 1, 2);
  G = blendfade(M, 0.6, 0.3, Alt);
  assert(G.dfcs, 0.7 * 2 + 0.3 * 4, 1e-14);
  W = 0.6 * expand(F.LD) + 0.4 * expand(A1.LD);
  assert(expand(G.Facs{2}.LD), W, 1e-12 * norm(W));
  assert(G.Facs{1}, U);
end

function check_blendwiden_rates
  M = estimated();
  G = blendwiden(M, 0.9, 0.8);
  assert(G.dfcs, 0.2 * 0.1 + 0.8 * M.dfcs, 1e-13);
  for f = 1:3
    assert(diag(G.Facs{f}.LD), 0.9 * diag(M.Facs{f}.LD) + 0.1e-10, 1e-15);
    assert(G.Facs{f}.dfm, 0.9 * M.Facs{f}.dfm + 0.01, 1e-12);
  end
  assert(G.Facs{4}, M.Facs{4});
  % Rates outside (0, 1] are used as given.
  G = blendwiden(M, 1.5, 2);
  assert(G.dfcs, -0.1 + 2 * M.dfcs, 1e-12);
  assert(G.Facs{1}.dfm, 1.5 * M.Facs{1}.dfm - 0.05, 1e-12);
end

function check_blendwiden_computed
  M = estimated();
  G = blendwiden(M);
  d = cellfun(@(F) F.dfm, G.Facs(1:3));
  assert(sum(d), sum(M.states.dfm0(1:3)), 1e-12);
  assert(sum(G.dfcs), sum(M.states.dfcs0), 1e-12);
  sd = sum(cellfun(@(F) F.dfm, M.Facs(1:3))); sd0 = sum(M.states.dfm0(1:3));
  lambda = (sd0 - 0.3) / (sd - 0.3);
  assert(diag(G.Facs{2}.LD), lambda * diag(M.Facs{2}.LD) + (1 - lambda) * 1e-10, 1e-15);
  % A fresh mixture: lambda = 1 is accepted, mu = 1 is refused.
  F = termcreate(1, [1; 1]);
  B = blendbuild({F, F}, [1; 2], [1 1]);
  dyad_expect_error(@() one_output(@blendwiden, B), 'blendwiden', ...
                    'invalid dfcs flattenning rate 1.000000');
  G = blendwiden(B, [], 0.5);
  assert(G.Facs{1}.LD, F.LD, 1e-18);
  B.Facs{1}.dfm = 0.05; B.Facs{2}.dfm = 0.05;
  dyad_expect_error(@() one_output(@blendwiden, B), 'blendwiden', 'invalid factor flattenning rate');
  B.Facs{1}.dfm = 0.5; B.Facs{2}.dfm = 0.5;
  dyad_expect_error(@() one_output(@blendwiden, B), 'blendwiden', ...
                    'invalid factor flattenning rate 2.250000');
  B = blendbuild({F, F}, [1; 2], [1 1]);
  B.dfcs = [0.1 0.1];
  dyad_expect_error(@() one_output(@blendwiden, B, 1), 'blendwiden', 'invalid dfcs flattenning rate');
end

function check_blendwiden_alt
  % With an alternative the factors are taken by factor index.
  M = estimated();
  Alt = M;
  for f = 1:4
    Alt.Facs{f} = randfactor(rows(M.Facs{f}.LD), 20 + f);
    Alt.Facs{f}.dfm = 0.5 * f;
  end
  Alt.dfcs = [1 2];
  G = blendwiden(M, [], [], Alt);
  sd = sum(cellfun(@(F) F.dfm, M.Facs(1:3))); sd0 = sum(M.states.dfm0(1:3));
  A = sum(cellfun(@(F) F.dfm, Alt.Facs(1:3)));
  lambda = (sd0 - A) / (sd - A);
  S = sum(M.dfcs); S0 = sum(M.states.dfcs0);
  mu = (S0 - 3) / (S - 3);
  assert(G.dfcs, (1 - mu) * [1 2] + mu * M.dfcs, 1e-12);
  for f = 1:3
    W = lambda * expand(M.Facs{f}.LD) + (1 - lambda) * expand(Alt.Facs{f}.LD);
    assert(expand(G.Facs{f}.LD), W, 1e-11 * norm(W));
  end
end

function check_blendwidenset
  M = estimated();
  [G, S] = blendwidenset(M, 3, 100, 1);
  assert(size(S), [1 6]);
  assert(S(1:5), {0, 0, 0.5, 0.5, 100});
  assert(S{6}, G);
  K = 4;
  sd = sum(cellfun(@(F) F.dfm, M.Facs(1:3))); sd0 = sum(M.states.dfm0(1:3));
  lambda = (sd0 - 0.1 * K) / (sd - 0.1 * K);
  mu = (sum(M.states.dfcs0) - 0.2) / (sum(M.dfcs) - 0.2);
  assert(G.dfcs, (1 - mu) * 0.1 + mu * M.dfcs, 1e-12);
  assert(G.Facs{3}.dfm, lambda * M.Facs{3}.dfm + (1 - lambda) * 0.1, 1e-12);
  % Continuations use 1/2, 2/3, 3/4 toward the reference.
  Ref = G;
  X = estimated();
  for k = 1:3
    [Y, S] = blendwidenset(X, S);
    r = k / (k + 1);
    assert(Y.dfcs, (1 - r) * Ref.dfcs + r * X.dfcs, 1e-12);
    assert(Y.Facs{2}.dfm, (1 - r) * Ref.Facs{2}.dfm + r * X.Facs{2}.dfm, 1e-12);
    assert(S{1}, k * 0.5, 1e-15);
    assert(S{2}, k * 0.5, 1e-15);
  end
  % Forgetting factor below 1: the effective data count.
  [~, S] = blendwidenset(M, 2, 10, 0.9);
  assert(S{5}, 0.9 * (1 - 0.9^10) / 0.1, 1e-12);
  assert(S(3:4), {1, 1});
  [Y, S2] = blendwidenset(X, S);
  assert(Y.dfcs, X.dfcs, 1e-13);
  assert(S2{1}, 1);
end

function check_widenset_counts_slots
  % Shared factors: the schedule counts the slots of coms (4), blendwiden
  % the distinct used factors (3); the rates differ.
  M = estimated();
  G1 = blendwidenset(M, 3, 1, 1);
  G2 = blendwiden(M, [], 0.5);
  assert(abs(G1.Facs{1}.dfm - G2.Facs{1}.dfm) > 1e-6);
end

function check_mixture_errors
  M = estimated();
  e = @(cmd, f, msg) dyad_expect_error(f, cmd, msg);
  e('blendfade', @() blendfade(M, 0.5), 'in-place changes are not available: write Mix = blendfade(Mix, rate, ...)');
  e('blendfade', @() one_output(@blendfade, M), 'use: blendfade(Mix, rate[, rate1])');
  e('blendfade', @() one_output(@blendfade, 7, 0.5), 'blendfade: the 1st argument is an estimator');
  P = blendbuild(termcreatepoint(1, [1; 1]), 1, 1);
  e('blendfade', @() one_output(@blendfade, P, 0.5), 'blendfade is designed for mixture estimator only');
  e('blendfade', @() one_output(@blendfade, M, 0), 'invalid factor forgetting rate');
  e('blendfade', @() one_output(@blendfade, M, NaN), 'invalid factor forgetting rate');
  e('blendfade', @() one_output(@blendfade, M, 0.5, 1.5), 'invalid component-weights forgetting rate');
  e('blendfade', @() one_output(@blendfade, M, 0.5, NaN), 'invalid component-weights forgetting rate');
  e('blendwiden', @() blendwiden(M, 0.5), 'update in-place is not more available: write Mix = blendwiden(Mix, ...)');
  e('blendwidenset', @() blendwidenset(M, 3, 1, 1), 'in place changes not allowed: write [Mix, S] = blendwidenset(Mix, ...)');
  e('blendwidenset', @() one_output(@blendwidenset, M, 3, 1), 'invalid call');
  e('blendwidenset', @() one_output(@blendwidenset, M, 1, 1, 1), ...
    'invalid number of passes: n = 1 leaves no pass to flatten toward');
  e('blendwidenset', @() one_output(@blendwidenset, M, {1, 2}), 'invalid flattening state');
end
