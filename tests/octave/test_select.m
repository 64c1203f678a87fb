function checks = test_select
  % The structure search against an m-code enumeration of every structure
  % with the log-likelihood computed from its definition, and its edge
  % cases and messages.
  checks = {@check_enumeration, @check_best_records, @check_ties_keep_full, ...
            @check_single_optimum_stop, @check_nbest_bounds, @check_beliefs, ...
            @check_seed, @check_errors, @check_help_example};
end

% ------------------------------------------------------------------ fixtures

% Statistics learnt from simulated data: the output (channel 1) and 1 .. 3
% inputs; nc candidate regressors: (channel, delay) pairs with delays 1 .. 3
% (more delays of the output when they run short) and a constant. The
% output depends on a random few. Returns the termselect inputs.
function P = problem(nc, N, seed)
  global DATA TIME
  rand('state', seed); randn('state', seed);
  nin = 1 + mod(seed, 3);
  cand = [];
  for ch = 1:nin + 1
    for del = 1:3
      cand = [cand, [ch; del]];
    end
  end
  cand = cand(:, randperm(columns(cand)));
  cand = cand(:, 1:min(nc - 1, columns(cand)));
  while columns(cand) < nc - 1
    cand = [cand, [1; 1 + max(cand(2, :))]];
  end
  cand = [cand, [0; 1]];
  maxd = max(cand(2, :));
  T = N + maxd;
  X = randn(nin, T);
  for ch = 2:nin   % correlated inputs make the choice harder
    X(ch, :) = 0.6 * X(ch - 1, :) + X(ch, :);
  end
  used = find(rand(1, nc) < 0.4);
  if isempty(used), used = randi(nc); end
  coef = (0.3 + rand(1, numel(used))) .* sign(randn(1, numel(used)));
  ar = cand(1, used) == 1;
  coef(ar) = coef(ar) / (2 * max(1, sum(ar)));   % a stable autoregression
  y = zeros(1, T);
  for t = maxd + 1:T
    y(t) = 0.3 * randn();
    for k = 1:numel(used)
      c = cand(:, used(k));
      if c(1) == 0
        v = c(2);
      elseif c(1) == 1
        v = y(t - c(2));
      else
        v = X(c(1) - 1, t - c(2));
      end
      y(t) = y(t) + coef(k) * v;
    end
  end
  DATA = [y; X];
  F0 = termcreate(1, cand);
  F = F0;
  for TIME = maxd + 1:T
    F = termlearn(F);
  end
  n = rows(F.LD);
  P.L = tril(F.LD, -1) + eye(n); P.d = diag(F.LD); P.nu = F.dfm + 2;
  P.L0 = tril(F0.LD, -1) + eye(n); P.d0 = diag(F0.LD); P.nu0 = F0.dfm + 2;
  P.n = n;
end

% Log-likelihood of the structure keeping the regressor entries R, from the
% definition: the normal-Wishart log-normaliser of the sub-matrix of V on
% the output and R, less that of V0. Also the sum of the magnitudes of its
% terms (the scale of its rounding error).
function [ll, scale] = loglikdef(P, R)
  V = P.L' * diag(P.d) * P.L;
  V0 = P.L0' * diag(P.d0) * P.L0;
  [a, sa] = lognormaliser(V, P.nu, R);
  [b, sb] = lognormaliser(V0, P.nu0, R);
  ll = a - b;
  scale = sa + sb;
end

function [v, scale] = lognormaliser(V, nu, R)
  idx = [1, R(:)'];
  W = V(idx, idx);
  if isempty(R)
    Dy = W(1, 1); lndet = 0; lnterms = 0;
  else
    C = chol(W(2:end, 2:end));
    z = C' \ W(2:end, 1);
    Dy = W(1, 1) - z' * z;
    lnd = 2 * log(diag(C));
    lndet = sum(lnd); lnterms = sum(abs(lnd));
  end
  t = [gammaln(nu / 2), -nu / 2 * log(Dy), -lndet / 2, -nu / 2 * log(pi)];
  v = sum(t);
  scale = sum(abs(t)) + lnterms / 2;
end

% Every structure's log-likelihood by enumeration; subsets as bit masks
% over the candidate regressors 2..n.
function [lls, scales, sets] = enumerate(P)
  m = P.n - 1;
  lls = zeros(1, 2 ^ m); scales = lls; sets = cell(1, 2 ^ m);
  for mask = 0:2 ^ m - 1
    R = 1 + find(bitand(mask, 2 .^ (0:m - 1)));
    [lls(mask + 1), scales(mask + 1)] = loglikdef(P, R);
    sets{mask + 1} = R;
  end
end

function mask = maskof(R)
  mask = sum(2 .^ (R - 2));
end

function [rgr, best, info] = sel(P, varargin)
  [rgr, best, info] = termselect(P.L, P.d, P.nu, P.L0, P.d0, P.nu0, varargin{:});
end

% ------------------------------------------------------------------ checks

function check_enumeration
  hits = 0; total = 0; worst = 0;
  for seed = 1:36
    nc = 4 + mod(seed, 9);              % 4 .. 12 candidate regressors
    P = problem(nc, 40 + 10 * mod(seed * 7, 30), seed);
    [lls, scales] = enumerate(P);
    [rgr, best] = sel(P, [], 50);
    [~, top] = max(lls);
    total = total + 1;
    hits = hits + (maskof(rgr) == top - 1);
    % The chosen structure is the list's first, and every reported loglik
    % is the definition's for its structure.
    assert(isequal(best(1).strRgr, rgr));
    for k = 1:numel(best)
      j = maskof(best(k).strRgr) + 1;
      err = abs(best(k).loglik - lls(j)) / scales(j);
      worst = max(worst, err);
      assert(err <= 1e-9, 'seed %d: structure %d off by %g of its terms', seed, k, err);
    end
    % The best list holds distinct structures, highest first; with the
    % list this long it holds the true best whenever the search met it.
    masks = arrayfun(@(b) maskof(b.strRgr), best);
    assert(numel(unique(masks)) == numel(masks));
    assert(all(diff([best.loglik]) <= 0));
  end
  printf('        best structure found in %d of %d problems; worst loglik error %.2g of its terms\n', ...
         hits, total, worst);
  assert(hits >= total - 2);
end

function check_best_records
  P = problem(8, 200, 5);
  [rgr, best, info] = sel(P, [], 20);
  V = P.L' * diag(P.d) * P.L;
  V0 = P.L0' * diag(P.d0) * P.L0;
  n = P.n;
  assert(numel(best) == 20);
  for k = 1:numel(best)
    b = best(k);
    p = b.posit1;
    assert(size(b.L), [n n]); assert(size(b.d), [n 1]); assert(size(b.strL), [1 n]);
    assert(b.nu == P.nu && b.nu0 == P.nu0);
    assert(isequal(triu(b.L, 1), zeros(n)) && all(diag(b.L) == 1));
    assert(p == numel(b.strMis));
    assert(b.strL(p + 1) == 1);
    assert(isequal(sort(b.strL(1:p)), b.strMis));
    assert(isequal(sort(b.strL(p + 2:end)), b.strRgr));
    assert(isequal(sort([1 b.strMis b.strRgr]), 1:n));
    o = b.strL;
    E = b.L' * diag(b.d) * b.L;
    S = sqrt(diag(V(o, o))) * sqrt(diag(V(o, o)))';
    assert(max(max(abs(E - V(o, o)) ./ S)) <= 1e-10);
    E0 = b.L0' * diag(b.d0) * b.L0;
    assert(max(max(abs(E0 - V0(o, o)))) <= 1e-12 * max(abs(V0(:))));
  end
  assert(info.to == info.nrand + 2);
  assert(info.unique == info.muto && info.unique >= 1 && info.unique <= info.to);
  assert(info.allstrs == 2 ^ (n - 1));
  assert(info.cputime_seconds >= 0);
  if info.cputime_seconds > 0
    assert(info.itemspeed, info.to / info.cputime_seconds, -1e-12);
  else
    assert(info.itemspeed == 0);
  end
  assert(fieldnames(info)', {'allstrs', 'nrand', 'to', 'unique', 'muto', ...
                             'cputime_seconds', 'itemspeed'});
  assert(fieldnames(best)', {'loglik', 'posit1', 'd0', 'nu0', 'L0', 'd', 'nu', 'L', ...
                             'strL', 'strRgr', 'strMis'});
  % One output: the same choice.
  assert(isequal(termselect(P.L, P.d, P.nu, P.L0, P.d0, P.nu0), rgr));
end

function check_ties_keep_full
  % Diagonal L, d = d0, nu = nu0: every structure scores 0, no removal is
  % strictly better, the full structure (less the belief-4 regressors) wins.
  n = 7; d = [2 3 5 7 11 13 17]';
  [rgr, best] = termselect(eye(n), d, 9, eye(n), d, 9, [], 10);
  assert(isequal(rgr, 2:n));
  assert(all([best.loglik] == 0));
  rgr = termselect(eye(n), d, 9, eye(n), d, 9, [0 4 0 0 4 2]);
  assert(isequal(rgr, [2 4 5 7]));
end

function check_single_optimum_stop
  % One regressor that the data do not need: every start ends without it,
  % one distinct optimum, and with the defaults the search stops at the
  % 15th restart.
  [rgr, best, info] = termselect(eye(2), [10; 100], 50, eye(2), [1; 1e-6], 3);
  assert(isempty(rgr) && isequal(size(rgr), [1 0]));
  assert([info.to, info.nrand, info.unique, info.muto], [15 13 1 1]);
  % loglik of the output alone: from the definition.
  ll = gammaln(25) - 25 * log(10) - 25 * log(pi) - gammaln(1.5) + 1.5 * log(pi);
  assert(best(1).loglik, ll, -1e-12);
  % maxiter 5 ends before the rule: nrand = maxiter + 1.
  [~, ~, info] = termselect(eye(2), [10; 100], 50, eye(2), [1; 1e-6], 3, [], 1, 5);
  assert([info.nrand, info.to], [6 8]);
end

function check_nbest_bounds
  P = problem(6, 100, 11);
  out = evalc('[~, best] = sel(P, [], 5000);');
  msg = 'termselect: nbest is bigger than 1000, setting to 1000';
  assert(numel(strfind(out, msg)) == 1, 'notice: "%s"', out);
  assert(numel(best) <= 1000 && numel(best) >= 10);
  [~, best] = sel(P, [], 0);
  assert(numel(best) == 1);
  [~, best] = sel(P, [], 1.9);
  assert(numel(best) == 1);
  [~, best] = sel(P, [], 3.7);
  assert(numel(best) == 3);
  [~, best] = sel(P);          % two or more outputs: 10 by default
  assert(numel(best) == 10);
  % With nbest 1 only the restarts' optima compete; the result is still
  % the list's structure.
  [rgr, best] = sel(P, [], 1);
  assert(isequal(best.strRgr, rgr));
end

function check_beliefs
  P = problem(9, 150, 4);
  belief = [1 0 4 0 0 4 0 2 0];
  [rgr, best, info] = sel(P, belief, 30);
  assert(info.allstrs == 2 ^ (P.n - 1 - 1 - 2));
  for k = 1:numel(best)
    assert(any(best(k).strRgr == 2));
    assert(! any(best(k).strRgr == 4) && ! any(best(k).strRgr == 7));
  end
  % The best under the beliefs, by enumeration.
  [lls, ~, sets] = enumerate(P);
  ok = cellfun(@(R) any(R == 2) && ! any(R == 4) && ! any(R == 7), sets);
  lls(! ok) = -Inf;
  [~, top] = max(lls);
  assert(isequal(rgr, sets{top}));
  % n = 6 with one belief 1 and one belief 4: 2^3 structures.
  [~, ~, info] = termselect(eye(6), (1:6)', 5, eye(6), ones(6, 1), 3, [1 0 4 0 0]);
  assert(info.allstrs == 8);
  % No candidate regressor at all.
  [rgr, best, info] = termselect(1, 4, 5, 1, 2, 3);
  assert(isequal(size(rgr), [1 0]) && numel(best) == 1 && info.allstrs == 1);
end

function check_seed
  P = problem(10, 80, 8);
  [r1, b1, i1] = sel(P, [], 10);
  [r2, b2, i2] = sel(P, [], 10);
  assert(isequal(r1, r2) && isequal([b1.loglik], [b2.loglik]) && i1.nrand == i2.nrand);
  [r3, b3, i3] = sel(P, [], 10, [], [], [], 5489);   % the default seed
  assert(isequal([b1.loglik], [b3.loglik]) && i1.nrand == i3.nrand);
  nr = zeros(1, 6);
  for s = 1:6
    [~, ~, i4] = sel(P, [], 10, [], [], [], s);
    nr(s) = i4.nrand;
  end
  assert(numel(unique([nr, i1.nrand])) > 1);   % other seeds, other restarts
  % The inputs are not changed.
  L = P.L; d = P.d;
  sel(P, [], 10);
  assert(isequal(L, P.L) && isequal(d, P.d));
end

function check_errors
  n = 4; L = eye(n); d = ones(n, 1);
  c = 'termselect';
  e = @(f, m) dyad_expect_error(f, c, m);
  e(@() termselect(L, d, 3, L, d), 'Incorrect number of input arguments in termselect');
  e(@() termselect(L, d, 3, L, d, 3, [], 1, 2, 3, 4, 5, 6), ...
    'Incorrect number of input arguments in termselect');
  e(@() termselect(), 'Incorrect number of input arguments in termselect');
  e(@four_outputs, 'Incorrect number of output arguments');
  dims = 'Incorrect dimension of matrices in termselect';
  e(@() termselect(eye(3), d, 3, L, d, 3), dims);
  e(@() termselect(ones(4, 3), d, 3, L, d, 3), dims);
  e(@() termselect(L, d, 3, eye(5), d, 3), dims);
  e(@() termselect(L, d, 3, L, ones(3, 1), 3), dims);
  e(@() termselect(L, d, [3 3], L, d, 3), dims);
  e(@() termselect(L, d, 3, L, d, []), dims);
  e(@() termselect([], [], 3, [], [], 3), dims);
  kind = 'L, d, nu, L0, d0 and nu0 must be real double arrays in termselect';
  e(@() termselect(int32(L), d, 3, L, d, 3), kind);
  e(@() termselect(L, d, 3, L, d, {3}), kind);
  e(@() termselect(L, d + 1i, 3, L, d, 3), kind);
  e(@() termselect(L, d, 3, sparse(L), d, 3), kind);
  e(@() termselect(L, d, 3, L, d, struct('a', 1)), kind);
  e(@() termselect(eye(500), ones(500, 1), 3, eye(500), ones(500, 1), 3), ...
    'Too many entries in termselect: at most MAXPSI - 1 = 499, see mexlib');
  nan = 'NaN or Inf in the statistics of termselect';
  Ln = L; Ln(3, 1) = NaN;
  e(@() termselect(Ln, d, 3, L, d, 3), nan);
  e(@() termselect(L, [1; NaN; 1; 1], 3, L, d, 3), nan);
  e(@() termselect(L, d, 3, L, [1; 1; Inf; 1], 3), nan);
  e(@() termselect(L, d, Inf, L, d, 3), nan);
  e(@() termselect(L, d, 3, L, d, NaN), nan);
  Lu = L; Lu(1, 2) = 0.5;
  e(@() termselect(Lu, d, 3, L, d, 3), 'L must be unit lower-triangular in termselect');
  e(@() termselect(L, d, 3, diag([2 1 1 1]), d, 3), 'L0 must be unit lower-triangular in termselect');
  pos = 'd and d0 must be positive in termselect';
  e(@() termselect(L, [1; 0; 1; 1], 3, L, d, 3), pos);
  e(@() termselect(L, d, 3, L, [1; 1; 1; -2], 3), pos);
  e(@() termselect(L, d, 0, L, d, 3), 'nu and nu0 must be positive in termselect');
  e(@() termselect(L, d, 3, L, d, -1), 'nu and nu0 must be positive in termselect');
  bel = 'Incorrect dimension of matrix belief in termselect';
  e(@() termselect(L, d, 3, L, d, 3, [1 0]), bel);
  e(@() termselect(L, d, 3, L, d, 3, [1 0 0 0]), bel);
  e(@() termselect(L, d, 3, L, d, 3, {1, 0, 0}), bel);
  e(@() termselect(L, d, 3, L, d, 3, [1 NaN 0]), 'NaN in belief of termselect');
  num = 'nbest, maxiter, stopratio, stopshift and seed must be real numbers in termselect';
  e(@() termselect(L, d, 3, L, d, 3, [], NaN), num);
  e(@() termselect(L, d, 3, L, d, 3, [], [1 2]), num);
  e(@() termselect(L, d, 3, L, d, 3, [], 1, 'a'), num);
  e(@() termselect(L, d, 3, L, d, 3, [], 1, 10, 0.75, Inf), num);
  e(@() termselect(L, d, 3, L, d, 3, [], 1, 10, 0), ...
    'stopratio must be a positive number in termselect');
  e(@() termselect(L, d, 3, L, d, 3, [], 1, 10, Inf), ...
    'stopratio must be a positive number in termselect');
  sd = 'seed must be an integer from 0 to 4294967295 in termselect';
  e(@() termselect(L, d, 3, L, d, 3, [], 1, 10, [], [], -1), sd);
  e(@() termselect(L, d, 3, L, d, 3, [], 1, 10, [], [], 2 ^ 32), sd);
  e(@() termselect(L, d, 3, L, d, 3, [], 1, 10, [], [], Inf), sd);
  % Extreme but valid settings end normally.
  % (nrand is the restart index after the last restart, to = nrand + 2.)
  [~, ~, info] = termselect(L, d, 3, L, d, 3, [], 1, -1e12);
  assert([info.nrand, info.to], [0 2]);
  [~, ~, info] = termselect(L, d, 3, L, d, 3, [], 1, 1e12, 1e-300);
  assert([info.nrand, info.to], [2 4]);   % C = 3 gives limit -2, C = 4 stops
  [~, ~, info] = termselect(L, d, 3, L, d, 3, [], 1, 40, 1e300, -1e300);
  assert(info.nrand == 41);
end

function four_outputs
  [a, b, c, d] = termselect(eye(2), [1; 1], 3, eye(2), [1; 1], 3);
end

function check_help_example
  h = evalc('help termselect');
  assert(! isempty(strfind(h, '[rgr, best, info] = termselect(L, d, nu, L0, d0, nu0')));
  assert(! isempty(strfind(h, 'Incorrect dimension of matrix belief in termselect')));
  % The example runs and picks what it says.
  lines = strsplit(h, "\n");
  from = find(! cellfun(@isempty, strfind(lines, 'Example')), 1);
  to = find(! cellfun(@isempty, strfind(lines, 'Messages')), 1);
  code = strjoin(cellfun(@strtrim, lines(from + 1:to - 1), 'UniformOutput', false), "\n");
  chosen = [];
  eval(code);
  assert(isequal(chosen, [1 2; 1 1]));
end
