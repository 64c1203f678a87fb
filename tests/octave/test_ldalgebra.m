function checks = test_ldalgebra
  % The LD algebra commands on the real host, cross-checked against Octave's
  % own dense algebra over random well-conditioned factors of sizes 1 ... 30.
  checks = {@check_reciprocal, @check_reorder, @check_reshape, @check_point, ...
            @check_upper, @check_upperlearn_fromupper, @check_split_join, ...
            @check_edge_values, @check_errors, @check_help};
end

function LD = randld(n)
  % Unit lower-triangular L with small entries, D in [0.5, 2].
  LD = tril(randn(n), -1) * (0.5 / sqrt(n)) + diag(0.5 + 1.5 * rand(n, 1));
end

function r = relerr(a, b)
  r = norm(a - b, 'fro') / max(norm(b, 'fro'), realmin);
end

function check_reciprocal
  randn('state', 1); rand('state', 1);
  for n = 1:30
    LD = randld(n);
    R = trireciprocal(LD);
    assert(relerr(triexpand(R), inv(triexpand(LD))) < 1e-10, 'n = %d', n);
    assert(triu(R, 1), zeros(n));
    [L, D] = trireciprocal(LD);
    assert(L, tril(R, -1) + eye(n));
    assert(D, diag(diag(R)));
  end
end

function check_reorder
  randn('state', 2); rand('state', 2);
  for n = 1:30
    LD = randld(n);
    V = triexpand(LD);
    for k = unique([1, ceil(n / 2), n])
      p = [k, 1:k-1, k+1:n];
      assert(relerr(triexpand(trireorder(LD, k)), V(p, p)) < 1e-12, 'n = %d, k = %d', n, k);
    end
  end
  LD = randld(4);
  assert(trireorder(LD, 1), LD);
end

function check_reshape
  randn('state', 3); rand('state', 3);
  for n = 2:30
    LD = randld(n);
    V = triexpand(LD);
    k = 1:n-1;
    strs = [1 + floor((k - 1) / 3); mod(k - 1, 3) + 1];
    idx = randperm(n - 1);
    idx = idx(1:max(1, floor((n - 1) * rand())));
    E = trireshape(LD, strs, strs(:, idx));
    q = [1, 1 + idx];
    assert(relerr(triexpand(E), V(q, q)) < 1e-12, 'n = %d', n);
    % A structure naming every row (no output row): a plain restriction.
    full = [strs, [9; 9]];
    pick = randperm(n, min(n, 3));
    F = trireshape(LD, full, full(:, pick));
    assert(relerr(triexpand(F), V(pick, pick)) < 1e-12, 'n = %d', n);
  end
  LD = [2 0 0; 0.5 3 0; -0.4 0.25 1.5];
  V = triexpand(LD);
  assert(relerr(triexpand(trireshape(LD, [1 1; 1 2], [1; 2])), V([1 3], [1 3])) < 1e-15);
  assert(trireshape(LD, [1 1; 1 2], []), 2);
end

function check_point
  randn('state', 4); rand('state', 4);
  for n = 2:30
    LD = randld(n);
    V = triexpand(LD);
    dfm = 1 + 10 * rand();
    [Eth, Cth, cove] = tritopoint(LD, dfm, 1);
    theta = V(2:n, 2:n) \ V(2:n, 1);
    assert(relerr(Eth', theta) < 1e-10, 'n = %d', n);
    assert(relerr(triexpand(Cth), inv(V(2:n, 2:n))) < 1e-10, 'n = %d', n);
    assert(cove, LD(1, 1) / dfm, 1e-15 * cove);
    assert(relerr(trifrompoint(Eth, Cth, cove, dfm), LD) < 1e-10, 'n = %d', n);
    [L, D] = trifrompoint(Eth, Cth, cove, dfm);
    assert(diag(L)', ones(1, n));
  end
  % Two outputs: the coefficients of both outputs on the regressors.
  LD = randld(6);
  V = triexpand(LD);
  [Eth, Cth, cove] = tritopoint(LD, 2, 2.9);
  assert(relerr(Eth', V(3:6, 3:6) \ V(3:6, 1:2)) < 1e-10);
  assert(relerr(trifrompoint(Eth, Cth, cove, 2), LD) < 1e-10);
  % The default factor.
  F = termcreate(1, [1; 1]);
  [Eth, Cth, cove] = tritopoint(F.LD, 1, 1);
  assert([Eth Cth cove], [0 1e6 1e-4], 1e-12);
  assert(trifrompoint(Eth, Cth, cove, 1), F.LD, 1e-20);
  assert(trifrompoint([], [], 0.5, 4), 2);
end

function check_upper
  randn('state', 5); rand('state', 5);
  for m = [1 2 5 10 30]
    for ncol = unique([1, m, m + 3, max(1, m - 1)])
      E = randn(m, ncol);
      W = diag(0.5 + rand(m, 1));
      [U, D] = triupper(E, W);
      assert(size(U), [m ncol]);
      assert(relerr(U' * D * U, E' * W * E) < 1e-10, 'm = %d, ncol = %d', m, ncol);
    end
  end
  E = randn(4);
  [U, D] = triupper(E, eye(4));
  assert(relerr(U' * D * U, E' * E) < 1e-12);
end

function check_upperlearn_fromupper
  assert(triupperlearn(1, 2, 1), 5);
  randn('state', 6); rand('state', 6);
  for n = [1 2 7 15 30]
    UD = randld(n)';
    U = triu(UD, 1) + eye(n);
    V = U' * diag(diag(UD)) * U;
    x = randn(1, n);
    UD2 = triupperlearn(UD, x, 0.3);
    U2 = triu(UD2, 1) + eye(n);
    assert(relerr(U2' * diag(diag(UD2)) * U2, V + 0.3 * (x' * x)) < 1e-12, 'n = %d', n);
    assert(relerr(triexpand(trifromupper(UD)), V) < 1e-12, 'n = %d', n);
  end
  assert(trifromupper(diag([2 3 0.5])), diag([2 3 0.5]));
  assert(triexpand([2 0; 3 5]), [47 15; 15 5]);
end

function check_split_join
  LD = [2 0 0; 0.5 5e-17 0; -0.4 0.25 1.5];
  [L, D] = trireshape(LD);
  assert(L, tril(LD, -1) + eye(3));
  assert(D, diag(diag(LD)));
  back = trireshape(L, D);
  assert(back, [2 0 0; 0.5 0 0; -0.4 0.25 1.5]);
end

function check_edge_values
  assert(trireciprocal(4), 0.25);
  assert(trireciprocal([1 0; 0 1e20]), [1 0; 0 0]);
  assert(trireciprocal([2 0; 0 -1]), [0.5 0; 0 0]);
  R = trireorder([0 0; 0.7 0], 2);
  assert(all(isfinite(R(:))));
  assert(trireorder([1 0; 0.5 2], 0), [1 0; 0.5 2]);
end

function check_errors
  e = @(f, cmd, msg) dyad_expect_error(f, cmd, msg);
  e(@() trireciprocal(), 'trireciprocal', 'one input argument required in trireciprocal');
  e(@() trireciprocal([]), 'trireciprocal', 'inversion of empty matrix');
  e(@() trireciprocal({1}), 'trireciprocal', 'LD must be a square real matrix');
  e(@() trireciprocal(ones(2, 3)), 'trireciprocal', 'LD must be a square real matrix');
  e(@() tritopoint(eye(2), 1), 'tritopoint', 'three input arguments required in tritopoint');
  e(@() tritopoint(eye(2), 1, 2), 'tritopoint', 'three output arguments required in tritopoint');
  e(@() trifrompoint(1, 1, 1), 'trifrompoint', 'four input arguments required in trifrompoint');
  e(@() out1(@() trifrompoint([1 2], 1, 1, 1)), 'trifrompoint', 'Cth must be square with one row per column of Eth');
  e(@() trireorder(eye(2)), 'trireorder', 'two input arguments required in trireorder');
  e(@() out1(@() trireorder(eye(2), 3)), 'trireorder', 'the variable to move is outside the LD factor');
  e(@() out1(@() trireorder(eye(2), NaN)), 'trireorder', 'k must be a number');
  % The message ends in a newline, which Octave drops from what it shows.
  e(@() out1(@() trireorder(zeros(500), 2)), 'trireorder', 'trireorder(36): MAXPSI exceeded, see mexlib');
  e(@() trireshape(), 'trireshape', 'one to three input arguments required in trireshape');
  e(@() out1(@() trireshape(eye(3), [1 1; 1 2], [9; 1])), 'trireshape', 'target structure item is not in the source structure');
  e(@() out1(@() trireshape(eye(4), [1; 1], [1; 1])), 'trireshape', 'source structure is incompatible with the LD dimension');
  e(@() triupper(eye(2)), 'triupper', '2 input arguments required');
  e(@() triupper(eye(3), eye(2)), 'triupper', ' uncorrect dimensions');
  e(@() triupper(eye(3), ones(2, 3)), 'triupper', ' uncorrect dimensions');
  e(@() out1(@() triupperlearn(1, 2)), 'triupperlearn', 'three input arguments required in triupperlearn');
  e(@() out1(@() triupperlearn(eye(2), [1 2 3], 1)), 'triupperlearn', 'Invalid inputs into triupperlearn');
  e(@() triexpand(ones(2, 3)), 'triexpand', 'matice neni ctvercova');
  e(@() trifromupper(), 'trifromupper', 'one input argument required in trifromupper');
  % Commands that need their output asked for.
  e(@() trireorder(eye(2), 1), 'trireorder', 'one or two output arguments required in trireorder');
  e(@() trireshape(eye(2), [1; 1], [1; 1]), 'trireshape', ...
    'one output argument required, usage: LD = trireshape(LD, strs, strt)');
  e(@() triupperlearn(1, 2, 1), 'triupperlearn', 'in-place changes are not available: write UD = triupperlearn(UD, x, w)');
end

function out1(f)
  % Calls f with one output asked for, as in r = cmd(...).
  r = f();
end

function check_help
  for c = {'trireciprocal', 'tritopoint', 'trifrompoint', 'trireorder', 'trireshape', ...
           'triupper', 'triupperlearn', 'trifromupper', 'triexpand'}
    h = evalc(['help ' c{1}]);
    assert(! isempty(strfind(h, [c{1} '('])), 'no call form in the help of %s', c{1});
  end
end
