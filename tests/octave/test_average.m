function checks = test_average
  % Factor averaging and conversion to point form on the real host.
  checks = {@check_weighted_sum, @check_in_place, @check_errors, @check_topoint, @check_help};
end

function LD = randld(n)
  LD = tril(randn(n), -1) * (0.5 / sqrt(n)) + diag(0.5 + 1.5 * rand(n, 1));
end

function F = randfac(n, dfm)
  F = termcreate(1, [ones(1, n - 1); 1:n-1]);
  F.LD = randld(n);
  F.dfm = dfm;
end

function check_weighted_sum
  randn('state', 7); rand('state', 7);
  for n = [1 2 5 12 30]
    F1 = randfac(n, 3); F2 = randfac(n, 2);
    w = [0.3 1.7];
    F = termaverage(F1, F2, w);
    V = w(1) * triexpand(F1.LD) + w(2) * triexpand(F2.LD);
    assert(norm(triexpand(F.LD) - V, 'fro') / norm(V, 'fro') < 1e-12, 'n = %d', n);
    assert(F.dfm, 0.3 * 3 + 1.7 * 2, 1e-14);
    assert(F.str, F1.str);
    G = termaverage(F1, F2);
    assert(norm(triexpand(G.LD) - triexpand(F1.LD) - triexpand(F2.LD), 'fro') < 1e-12 * n);
    assert(G.dfm, 5);
    H = termaverage(F1, F1, 0.5);
    assert(norm(triexpand(H.LD) - triexpand(F1.LD), 'fro') < 1e-12 * n);
  end
end

function check_in_place
  randn('state', 8); rand('state', 8);
  F = randfac(4, 3); F2 = randfac(4, 1);
  V = 0.25 * triexpand(F.LD) + 0.75 * triexpand(F2.LD);
  keep = F2;
  termaverage(F, F2, 0.25);
  assert(norm(triexpand(F.LD) - V, 'fro') < 1e-12);
  assert(F.dfm, 0.25 * 3 + 0.75 * 1, 1e-15);
  assert(isequal(F2, keep));
  % A failing in-place call leaves the record as it was.
  before = F;
  dyad_expect_error(@() termaverage(F, randfac(3, 1)), 'termaverage', ...
                    'factors of different sizes cannot be averaged');
  assert(isequal(F, before));
end

function check_errors
  F = randfac(3, 1);
  e = @(f, msg) dyad_expect_error(f, 'termaverage', msg);
  e(@() termaverage(F), 'termaverage needs 2 arguments');
  e(@() termaverage(F, F, [1 2 3]), 'invalid weights');
  e(@() termaverage(F, F, 'ab'), 'invalid weights');
  e(@() termaverage(F, randfac(2, 1)), 'factors of different sizes cannot be averaged');
  e(@() termaverage(F, 7), 'invalid factor: a structure with the fields dfm and LD is expected');
end

function check_topoint
  randn('state', 9); rand('state', 9);
  F = randfac(5, 2.5);
  [Eth, Cth, cove, dfm] = termtopoint(F);
  V = triexpand(F.LD);
  assert(norm(Eth' - V(2:5, 2:5) \ V(2:5, 1)) < 1e-12);
  assert(norm(triexpand(Cth) - inv(V(2:5, 2:5)), 'fro') < 1e-10);
  assert([cove dfm], [F.LD(1, 1) / 2.5, 2.5], 1e-15);
  G = struct('ychn', 1, 'str', [], 'dfm', 4, 'type', 1, 'LD', 2);
  [Eth, Cth, cove, dfm] = termtopoint(G);
  assert(isempty(Eth) && isempty(Cth));
  assert([cove dfm], [0.5 4]);
  P = termcreatepoint(1, [1; 1]);
  dyad_expect_error(@() termtopoint(P), 'termtopoint', 'conversion of ARX factor only');
end

function check_help
  for c = {'termaverage', 'termtopoint'}
    h = evalc(['help ' c{1}]);
    assert(! isempty(strfind(h, [c{1} '('])), 'no call form in the help of %s', c{1});
  end
end
