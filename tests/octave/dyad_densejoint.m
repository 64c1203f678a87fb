function R = dyad_densejoint(aMix, aMixu, ufc, horizon, basic)
  % The strategy recursion of planjoint (basic false) or planbasic (basic
  % true) in dense m-code, on the full quadratic forms: every kernel is
  % z'Qz + l'z + q over z = Psi(1:d-1) (the constant entry written out),
  % an expectation over a system factor is a substitution, a divergence
  % and an input's ideal are rank-one updates, and the minimum over an
  % input is its elimination (a Schur complement) right away. The mixed
  % kernel is the weighted sum of the components' eliminated forms.
  % Handles problems with delayed positions (s < d-1) whose starting
  % kernels aMixu.states.comkern have a zero last row and column.
  % R.q (constants), R.K (mixed form, d-1 x d-1), R.D (ncom x s pivots of
  % the inputs), R.G{c} (s x d gain rows: input i is -G(i, i+1:d)*Psi),
  % R.Q{c}, R.l (final forms).
  if nargin < 4 || isempty(horizon), horizon = [200 1]; end
  if nargin < 5, basic = false; end
  st = aMix.states; ust = aMixu.states;
  ncom = numel(aMix.dfcs); d = columns(st.strc); n = d - 1;
  if isfield(st, 'xxx'), s = numel(st.xxx); else, s = numel(st.predicted); end
  if basic, no = s; else, no = numel(st.outs); end
  if numel(horizon) == 2
    periods = fix(horizon(1)); spp = fix(horizon(2));
  else
    periods = fix(horizon(1)); spp = 1;
  end
  ufc = ufc(:)' / sum(ufc(:)); ufc = ufc(1:ncom);
  nid = numel(st.idealchns);
  flags = zeros(1, s);
  for k = 1:s
    if basic
      flags(k) = any(fix(st.idealchns) == k);
    else
      flags(k) = any(fix(st.idealchns) == fix(st.strc(1, k)));
    end
  end
  m = d - s;
  Kq = zeros(n); p0 = zeros(1, n);
  Q = repmat({zeros(n)}, 1, ncom); l = zeros(ncom, n); q = zeros(1, ncom);
  D = ones(ncom, s); G = repmat({zeros(s, d)}, 1, ncom); x = zeros(ncom, s);
  for t = 1:periods * spp
    r = mod(t - 1, spp);
    if r == 0
      [Kq, p0] = shift(Kq, p0, s, m, n);
    end
    for c = 1:ncom
      if r == 0
        if ! basic && ufc(c) == 0
          q(c) = 1e30;
          continue;
        end
        W = Kq; lc = p0;
        q(c) = ust.comconst(c) - nid;
        A = ust.comkern{c};
        for j = 1:d-s
          a = [zeros(1, j - 1), 1, A(j, j+1:d)];
          W += A(j, j) * ufc(c) * a(1:n)' * a(1:n);
        end
      else
        [W, lc] = shift(Q{c}, l(c, :), s, m, n);
      end
      for i = 1:no
        F = aMix.Facs{aMix.coms(c, i)};
        th = thetaof(F, d); th(1:i) = 0;
        a = th(1:n); a0 = th(d);
        T = eye(n); T(i, :) = a';
        q(c) += (a0^2 + F.cove) * W(i, i) + a0 * lc(i);
        lc = (T' * (lc' + 2 * a0 * W(:, i)))';
        W = T' * W * T;
        if flags(i)
          I = aMixu.Facs{i};
          del = thetaof(F, d) - thetaof(I, d); del(1:i) = 0;
          W += del(1:n) * del(1:n)' / I.cove;
          lc += 2 * del(d) * del(1:n)' / I.cove;
          q(c) += del(d)^2 / I.cove + log(I.cove / F.cove) + F.cove / I.cove;
        end
      end
      for i = no+1:s
        I = aMixu.Facs{i};
        b = -thetaof(I, d); b(1:i-1) = 0; b(i) = 1; bd = b(d); b = b(1:n);
        W += b * b' / I.cove; lc += 2 * bd * b' / I.cove; q(c) += bd^2 / I.cove;
        Dii = W(i, i);
        q(c) += log(Dii * I.cove);
        xi = lc(i);
        q(c) -= xi^2 / (4 * Dii);
        g = W(i, :) / Dii;
        G{c}(i, :) = [zeros(1, i), g(i+1:n), xi / (2 * Dii)];
        lc = lc - xi * g; lc(i) = 0;
        W = W - W(:, i) * W(i, :) / Dii;
        W(i, :) = 0; W(:, i) = 0;
        D(c, i) = Dii; x(c, i) = xi;
      end
      Q{c} = W; l(c, :) = lc;
    end
    if mod(t, spp) == 0
      cmin = min(q);
      if basic
        gs = ones(1, ncom);
      else
        gs = sqrt(prod(D(:, no+1:s), 2))';
      end
      pc = exp(-0.5 * (q - cmin)) .* gs .* ufc;
      if all(pc == 0)
        pc = exp(-0.5 * (q - cmin)) .* gs;
      end
      pc = pc / sum(pc);
      Kq = zeros(n); p0 = zeros(1, n);
      for c = 1:ncom
        Kq += pc(c) * Q{c}; p0 += pc(c) * l(c, :);
      end
    end
  end
  R = struct('q', q, 'K', Kq, 'D', D, 'G', {G}, 'Q', {Q}, 'l', l);
end

function [W, lc] = shift(Q, l, s, m, n)
  W = zeros(n); lc = zeros(1, n);
  W(1:m-1, 1:m-1) = Q(s+1:n, s+1:n);
  lc(1:m-1) = l(s+1:n);
end

function th = thetaof(F, d)
  th = zeros(d, 1);
  th(fix(F.states.pEth)) = F.Eth;
end
