function checks = test_estimate_crosscheck
  % blendlearn against an independent m-code recursion written from the
  % definitions: dense information matrices V = L'DL, Student-t predictive
  % densities, log-sum-exp for the mixture, the quasi-Bayes weights, and
  % forgetting as the convex combination of dense matrices. Record for
  % record (one-step calls) and for whole runs (totals), to 1e-9 relative.
  % A log-density is a sum of larger terms (ln Gamma, logarithms of scales
  % and counts) and may lie near zero; its bound is relative to the size of
  % those terms, which the reference adds up beside each value, so that the
  % last bits of the C library's exp and log on another processor cannot
  % make it fail, while values much larger than their rounding keep the
  % plain relative bound.
  checks = {@check_record_for_record_and_runs};
end

function check_record_for_record_and_runs
  global DATA TIME
  T = 300;
  DATA = estimate_simdata(T, 7);
  % name, coms, frg, with an alternative mixture
  cases = {
    'two components, no forgetting',      [1 2; 3 4],      1,    false
    'forgetting toward flat statistics',  [1 2; 3 4],      0.99, false
    'shared factor, toward alternative',  [1 5; 3 5],      0.98, true
    'three components',                   [1 2; 3 4; 1 4], 1,    false
  };
  for k = 1:rows(cases)
    [name, coms, frg, usealt] = cases{k, :};
    [M0, Alt] = fixture(coms);
    R = ref_init(M0);
    RA = [];
    if usealt
      RA = ref_init(Alt);
    end
    % record for record through the one-step form
    Mix = M0;
    tot = struct('comlls', 0, 'comwgs', 0, 'facwgs', 0, 'faceps', 0, 'mixll', 0);
    tot.scale = struct('comlls', 0, 'mixll', 0, 'faceps', 0);
    for t = 2:T
      TIME = t;
      if usealt
        Mix = blendlearn(Mix, frg, 1, Alt);
      else
        Mix = blendlearn(Mix, frg);
      end
      assert(TIME, t);
      [R, o] = ref_step(R, DATA, t, frg, RA);
      where = sprintf('%s, record %d', name, t);
      compare(Mix, R, o, where);
      tot.comlls += o.comlls; tot.comwgs += o.comwgs; tot.mixll += o.mixll;
      tot.facwgs += o.facwgs; tot.faceps += o.faceps .^ 2;
      tot.scale.comlls += o.scale.comlls; tot.scale.mixll += o.scale.mixll;
      tot.scale.faceps += o.scale.faceps .^ 2;
    end
    % the same records as one run over many records
    TIME = 123;
    if usealt
      Run = blendlearn(M0, frg, T, Alt);
    else
      Run = blendlearn(M0, frg, T);
    end
    assert(TIME, T + 1);
    % (factors named by no component total 0)
    compare(Run, R, tot, [name ', run']);
  end
end

function [M0, Alt] = fixture(coms)
  % Factors of channel 1 on y1(t-1) and a constant (1, 3), of channel 2 on
  % y1(t), y2(t-1) and a constant (2, 4, 5); priors made different so that
  % the components get different weights.
  s1 = [1 0; 1 1]; s2 = [1 2 0; 0 1 1];
  F = {termcreate(1, s1), termcreate(2, s2), termcreate(1, s1), termcreate(2, s2), ...
       termcreate(2, s2)};
  F{1}.LD(2, 1) = 0.5;   F{1}.LD(1, 1) = 0.04;
  F{3}.LD(3, 1) = -0.4;  F{3}.LD(1, 1) = 0.3;
  F{2}.LD(4, 1) = -0.8;  F{2}.LD(1, 1) = 0.09;
  F{4}.LD(2, 1) = 0.2;   F{4}.LD(1, 1) = 0.01;  F{4}.LD(3, 2) = 0.1;
  F{5}.LD(1, 1) = 0.02;  F{5}.dfm = 3;
  dfcs = 1 + (1:rows(coms));
  M0 = blendbuild(F, coms, dfcs);
  % an alternative of the same shape: its k-th factor is the target of the
  % k-th used factor of M0 (for coms [1 5; 3 5]: factors 1, 3, 5 move
  % toward its factors 1, 2, 3)
  G = {termcreate(1, s1, 's'), termcreate(1, s1, 'e'), termcreate(2, s2, 'e'), ...
       termcreate(2, s2, 's'), termcreate(1, s1)};
  G{3}.LD(2, 1) = 0.3; G{2}.LD(3, 2) = -0.2;
  Alt = blendbuild(G, [1 3; 2 4; 1 4](1:rows(coms), :), 2 * dfcs);
end

function compare(Mix, R, o, where)
  tol = 1e-9;
  for f = 1:numel(Mix.Facs)
    LD = Mix.Facs{f}.LD;
    L = tril(LD, -1) + eye(rows(LD));
    V = L' * diag(diag(LD)) * L;
    check(V, R.V{f}, tol, sprintf('%s: V of factor %d', where, f));
    check(Mix.Facs{f}.dfm, R.nu(f), tol, sprintf('%s: dfm of factor %d', where, f));
  end
  check(Mix.dfcs, R.dfcs, tol, [where ': dfcs']);
  s = Mix.states;
  for name = {'comlls', 'comwgs', 'facwgs', 'faceps', 'mixll'}
    if isfield(o.scale, name{1})
      check(s.(name{1}), o.(name{1}), tol, [where ': ' name{1}], o.scale.(name{1}));
    else
      check(s.(name{1}), o.(name{1}), tol, [where ': ' name{1}]);
    end
  end
end

function check(a, b, tol, what, scale)
  % Relative error in norm; with `scale` (the size of the terms that make
  % up each element), element by element relative to the larger of the
  % value and its terms.
  if ! isequal(size(a), size(b))
    error('%s: size %s, expected %s', what, mat2str(size(a)), mat2str(size(b)));
  end
  if nargin < 5
    err = norm(a(:) - b(:)) / max(norm(b(:)), realmin);
  else
    err = max(abs(a(:) - b(:)) ./ max(max(abs(b(:)), abs(scale(:))), realmin));
  end
  if !(err <= tol)
    error('%s: relative error %g\n%s\n%s', what, err, mat2str(a(:)', 17), mat2str(b(:)', 17));
  end
end

% ------------------------------------------------------------ the reference

function R = ref_init(Mix)
  % The recursion's state in dense form: V = L'DL of every factor.
  n = numel(Mix.Facs);
  R.V = cell(1, n); R.nu = zeros(1, n);
  for f = 1:n
    F = Mix.Facs{f};
    L = tril(F.LD, -1) + eye(rows(F.LD));
    R.V{f} = L' * diag(diag(F.LD)) * L;
    R.nu(f) = F.dfm;
    R.ychn(f) = F.ychn;
    R.str{f} = F.str;
  end
  R.coms = Mix.coms;
  R.dfcs = Mix.dfcs;
  R.facs = unique(Mix.coms(:))';
  R.facwgs = Mix.states.facwgs;
  R.faceps = Mix.states.faceps;
end

function d = ref_datavec(R, f, D, t)
  s = R.str{f};
  d = zeros(1 + columns(s), 1);
  d(1) = D(R.ychn(f), t);
  for k = 1:columns(s)
    if s(1, k) == 0
      d(k + 1) = s(2, k);
    else
      d(k + 1) = D(s(1, k), t - s(2, k));
    end
  end
end

function [e, zeta, D0] = ref_regression(V, d)
  % Prediction error, zeta = psi' inv(Vpsipsi) psi and the least-squares
  % remainder of the regression of d(1) on d(2:end) under V.
  Vpp = V(2:end, 2:end); Vpy = V(2:end, 1); psi = d(2:end);
  th = Vpp \ Vpy;
  e = d(1) - th' * psi;
  zeta = psi' * (Vpp \ psi);
  D0 = V(1, 1) - Vpy' * th;
end

function [R, o] = ref_step(R, D, t, frg, RA)
  nfac = numel(R.V);
  lp = zeros(1, nfac);
  lpscale = zeros(1, nfac);   % the size of the terms that make up lp
  epsscale = zeros(1, nfac);  % the size of the terms of the prediction error
  for f = R.facs
    d = ref_datavec(R, f, D, t);
    [e, zeta, D0] = ref_regression(R.V{f}, d);
    nu = R.nu(f) + 2;
    s2 = D0 * (1 + zeta);
    % Student-t log density with nu degrees of freedom and scale^2 s2/nu,
    % with the system's constant 0.572365 for log(pi)/2
    lp(f) = gammaln((nu + 1) / 2) - gammaln(nu / 2) - 0.572365 - 0.5 * log(s2) ...
            - (nu + 1) / 2 * log(1 + e ^ 2 / s2);
    lpscale(f) = abs(gammaln((nu + 1) / 2)) + abs(gammaln(nu / 2)) + 0.572365 ...
                 + abs(0.5 * log(s2)) + (nu + 1) / 2 * log(1 + e ^ 2 / s2);
  end
  ncom = rows(R.coms);
  comlls = sum(reshape(lp(R.coms), size(R.coms)), 2)' + log(R.dfcs) - log(sum(R.dfcs));
  comscale = sum(reshape(lpscale(R.coms), size(R.coms)), 2)' + abs(log(R.dfcs)) ...
             + abs(log(sum(R.dfcs)));
  m = max(comlls);
  mixll = m + log(sum(exp(comlls - m)));
  mixscale = max(comscale) + abs(log(sum(exp(comlls - m))));
  comwgs = exp(comlls - m);
  comwgs = comwgs / sum(comwgs);
  facwgs = R.facwgs; faceps = R.faceps;
  for f = R.facs
    facwgs(f) = sum(comwgs(any(R.coms == f, 2)));
  end
  for f = R.facs
    d = ref_datavec(R, f, D, t);
    [e, zeta] = ref_regression(R.V{f}, d);
    w = facwgs(f);
    % the dyadic reduction treats a weight below 2.2e-16 as 0 (the
    % record is not added); dfm still grows by the weight
    wu = w * (w >= 2.2e-16);
    faceps(f) = sqrt(wu / (1 + wu * zeta)) * e;
    % e is the difference of the value and its prediction
    Vpp = R.V{f}(2:end, 2:end); th = Vpp \ R.V{f}(2:end, 1);
    epsscale(f) = sqrt(wu / (1 + wu * zeta)) * (abs(d(1)) + abs(th') * abs(d(2:end)));
    R.V{f} = R.V{f} + wu * (d * d');
    R.nu(f) = R.nu(f) + w;
  end
  R.dfcs = R.dfcs + comwgs;
  if frg < 1
    if isempty(RA)
      R.dfcs = (1 - frg) * 0.1 + frg * R.dfcs;
    else
      R.dfcs = (1 - frg) * RA.dfcs + frg * R.dfcs;
    end
    for k = 1:numel(R.facs)
      f = R.facs(k);
      if isempty(RA)
        % D := frg*D + 1e-10 on the factorisation V = L'DL, L unchanged:
        % V := frg*V + 1e-10*L'L
        L = ref_unitlower(R.V{f});
        R.V{f} = frg * R.V{f} + 1e-10 * (L' * L);
        R.nu(f) = frg * R.nu(f) + (1 - frg) * 0.1;
      else
        % the k-th used factor moves toward the alternative's k-th factor
        R.V{f} = frg * R.V{f} + (1 - frg) * RA.V{k};
        R.nu(f) = frg * R.nu(f) + (1 - frg) * RA.nu(k);
      end
    end
  end
  R.facwgs = facwgs; R.faceps = faceps;
  o = struct('comlls', comlls, 'comwgs', comwgs, 'facwgs', facwgs, 'faceps', faceps, ...
             'mixll', mixll);
  o.scale = struct('comlls', comscale, 'mixll', mixscale, 'faceps', epsscale);
  assert(numel(comlls), ncom);
end

function L = ref_unitlower(V)
  % The unit lower-triangular L of V = L'DL, from the Cholesky factor of V
  % with its order reversed.
  n = rows(V);
  J = fliplr(eye(n));
  Rc = chol(J * V * J);           % J V J = Rc' Rc
  M = Rc' / diag(diag(Rc));       % unit lower: J V J = M S^2 M'
  L = J * M' * J;
end
