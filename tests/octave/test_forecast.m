function checks = test_forecast
  % Factor predictions and scores on the real host, against densities and
  % log-normalisers computed in Octave.
  checks = {@check_student_t, @check_used_factors_only, @check_forecast_errors, ...
            @check_termscore, @check_gammaln_through_termscore};
end

function Mix = mixture(Facs, facs, type)
  % A factor-based estimator mixture built by hand, one component per
  % used factor.
  if nargin < 3, type = 21; end
  m = max(cellfun(@(F) columns(F.str), Facs(facs)));
  states = struct('mapping', {cell(1, numel(Facs))}, 'sortcoms', facs', 'modelled', 2, ...
                  'notmodelled', 1, 'facs', facs, 'maxtd', 1, ...
                  'dfm0', zeros(1, numel(Facs)), 'dfcs0', ones(1, numel(facs)), ...
                  'comlls', zeros(1, numel(facs)), 'mixll', 0, 'comwgs', zeros(1, numel(facs)), ...
                  'facwgs', zeros(1, numel(Facs)), 'faceps', zeros(1, numel(Facs)), ...
                  'workspace', zeros(m + 1));
  Mix = struct('Facs', {Facs}, 'coms', facs', 'dfcs', ones(1, numel(facs)), 'type', type, ...
               'states', states);
end

function Facs = learnt
  global DATA TIME
  randn('state', 3);
  u = randn(1, 60); y = filter(1, [1 -0.5], 0.8 * [0 u(1:end-1)]) + 0.2 * randn(1, 60);
  DATA = [u; y];
  Facs = {termcreate(2, [2 1 0; 1 1 1]), termcreate(2, [1; 1]), termcreate(2, [])};
  for TIME = 2:50
    for k = 1:3
      Facs{k} = termlearn(Facs{k});
    end
  end
end

function v = tdensity(F)
  % ln of the Student t density of the output at TIME, plus ln sqrt(pi).
  L = tril(F.LD, -1) + eye(rows(F.LD));
  V = L' * diag(diag(F.LD)) * L;
  psi = feedsample(F);
  n = F.dfm;
  if rows(V) > 1
    Vpp = V(2:end, 2:end);
    mu = psi(2:end) * (Vpp \ V(2:end, 1));
    zeta = psi(2:end) * (Vpp \ psi(2:end)');
  else
    mu = 0; zeta = 0;
  end
  s2 = F.LD(1, 1) * (1 + zeta) / n;
  v = gammaln((n + 1) / 2) - gammaln(n / 2) - 0.5 * log(n * pi * s2) ...
      - (n + 1) / 2 * log(1 + (psi(1) - mu)^2 / (n * s2)) + 0.5 * log(pi);
end

function check_student_t
  global DATA TIME
  Facs = learnt();
  Mix = mixture(Facs, [1 2 3]);
  M0 = Mix; t0 = TIME; B = DATA;
  for TIME = [51 55 60]
    lls = termforecast(Mix);
    want = cellfun(@tdensity, Facs);
    assert(lls, want, 1e-10);
  end
  assert(Mix, M0); assert(DATA, B);
end

function check_used_factors_only
  global TIME
  Facs = learnt();
  TIME = 52;
  lls = termforecast(mixture(Facs, 2));
  assert(lls, [0 tdensity(Facs{2}) 0], 1e-10);
  lls = termforecast(mixture(Facs, 2, 121));
  assert(lls, [0 tdensity(Facs{2}) 0], 1e-10);
end

function check_forecast_errors
  global TIME
  Facs = learnt();
  e = @(f, msg) dyad_expect_error(f, 'termforecast', msg);
  notmix = ['a factor-based estimator mixture (type 21 or 121) with fields Facs, coms, ' ...
            'dfcs, type, states is expected'];
  TIME = 52;
  e(@() termforecast(), 'use: lls = termforecast(Mix)');
  e(@() termforecast(Facs{1}), notmix);
  e(@() termforecast(mixture(Facs, 2, 22)), notmix);
  e(@() termforecast(struct('Facs', 1)), notmix);
  M = mixture(Facs, 2); M.states.facs = 4;
  e(@() termforecast(M), 'invalid mixture: states.facs names a factor outside Facs');
  M.states.facs = NaN;
  e(@() termforecast(M), 'invalid mixture: states.facs names a factor outside Facs');
  M = mixture(Facs, 2); M.Facs{2}.LD = 1;
  e(@() termforecast(M), ...
    'invalid factor: LD must be square with one row more than str has columns');
  TIME = 1;
  e(@() termforecast(mixture(Facs, 2)), 'data pointer outside limits: regressor 1 (str(:,1): channel 1, delay 1) at TIME = 1 reaches sample 0, DATA has samples 1 to 60');
end

function check_termscore
  Facs = learnt();
  F = Facs{1}; F0 = termcreate(2, [2 1 0; 1 1 1]);
  nu = F.dfm + 2; d = diag(F.LD);
  % a log-normaliser is a difference of larger terms: the bounds are
  % relative to the size of those terms
  N = gammaln(nu / 2) - nu / 2 * log(d(1)) - 0.5 * sum(log(d(2:end) + 1e-16));
  Ns = abs(gammaln(nu / 2)) + abs(nu / 2 * log(d(1))) + 0.5 * sum(abs(log(d(2:end) + 1e-16)));
  assert(termscore(F), N, 1e-13 * Ns);
  nu0 = F0.dfm + 2; d0 = diag(F0.LD);
  N0 = gammaln(nu0 / 2) - nu0 / 2 * log(d0(1)) - 0.5 * sum(log(d0(2:end) + 1e-16));
  N0s = abs(gammaln(nu0 / 2)) + abs(nu0 / 2 * log(d0(1))) ...
        + 0.5 * sum(abs(log(d0(2:end) + 1e-16)));
  assert(termscore(F, F0), N - N0 - 0.572365, 1e-13 * (Ns + N0s + 0.572365));
  assert(termscore(F, F), -0.572365);
  Fc = F; F0c = F0;
  termscore(F, F0);
  assert(F, Fc); assert(F0, F0c);
  G = Facs{3};  % a single row
  assert(termscore(G), gammaln((G.dfm + 2) / 2) - (G.dfm + 2) / 2 * log(G.LD), ...
         1e-13 * (abs(gammaln((G.dfm + 2) / 2)) + abs((G.dfm + 2) / 2 * log(G.LD))));
  e = @(f, msg) dyad_expect_error(f, 'termscore', msg);
  e(@() termscore(), 'use: vll = termscore(Fac,Fac0)');
  e(@() termscore(F, F, F), 'use: vll = termscore(Fac,Fac0)');
  e(@() termscore({F}), 'invalid factor: a structure with fields ychn, str, dfm, type, LD is expected');
end

function check_gammaln_through_termscore
  % A single-row factor with D_0 = 1 scores gammaln((dfm + 2) / 2).
  x = logspace(-15, 6, 500);
  got = arrayfun(@(x) termscore(struct('ychn', 1, 'str', [], 'dfm', 2 * x - 2, ...
                                       'type', 1, 'LD', 1)), x);
  ref = gammaln(((2 * x - 2) + 2) / 2);
  err = abs(got - ref);
  assert(all(err <= 1e-14 * abs(ref) | err <= 1e-15));
end
