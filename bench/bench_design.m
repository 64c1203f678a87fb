% Cost of the advisory design's kernel commands and of planweights on the
% plug-ins against dense m-code doing the same work on the full quadratic
% form (the expectation by substitution, the divergence by a rank-one
% update). Prints microseconds per call and the ratio m-code / plug-in.
% Then planjoint and planbasic against octave-control's dlqr and dlyap,
% plantarget and the cost per horizon step (bench_design_control).
function bench_design
  randn('state', 1); rand('state', 1);
  % ---- one ricmean + ricdiverge step of a 20-position kernel
  d = 20; i = 1;
  LD = triu(randn(d), 1) * 0.3 + diag(0.5 + rand(d, 1));
  lin = randn(1, d - 1); cst = 0;
  S = factor(d, i, 0.3); I = factor(d, i, 0.1);
  Mix = struct('Facs', {{S}}, 'coms', 1);
  aMixu = struct('Facs', {{I}});
  reps = 2000;
  % The dense form keeps Q = U'DU over the positions 1..d-1, the linear
  % terms and the constant, the constant entry's coefficients folded in.
  [Q, l, c] = denseform(LD, lin, cst);
  for warm = 1:2
    tic;
    for r = 1:reps
      [L2, n2, c2] = plancostmean(LD, lin, cst, 1, i, Mix, d);
      [L2, n2, c2] = plancost(L2, n2, c2, 1, i, Mix, aMixu, d);
    end
    tp = toc / reps;
    tic;
    for r = 1:reps
      [Q2, l2, cc2] = densemean(Q, l, c, i, S, d);
      [Q2, l2, cc2] = densediverge(Q2, l2, cc2, i, S, I, d);
    end
    tm = toc / reps;
  end
  [Qp, lp, cp] = denseform(L2, n2, c2);
  assert(norm(Qp - Q2, 'fro') <= 1e-9 * norm(Q2, 'fro') && abs(cp - cc2) <= 1e-9 * abs(cc2));
  assert(norm(lp - l2) <= 1e-9 * norm(l2));
  printf('%-34s %10.2f us %10.2f us %8.2f\n', 'ricmean + ricdiverge, d = 20', 1e6 * tp, 1e6 * tm, tm / tp);
  % ---- planweights, 5 components x 20 positions
  [aMix, aMixu] = weightsproblem(5, 20, 4);
  tic; u = planweights(aMix, aMixu); tp = toc;
  tic; u2 = denseweights(aMix, aMixu); tm = toc;
  tic; u = planweights(aMix, aMixu); tp = min(tp, toc);
  assert(isequal(u, u2));
  printf('%-34s %10.0f us %10.0f us %8.2f\n', 'planweights, 5 x 20', 1e6 * tp, 1e6 * tm, tm / tp);
  % ---- the strategy design against octave-control (dlqr, dlyap)
  bench_design_control();
end

function F = factor(d, i, scale)
  pos = i+1:d;
  F = struct('ychn', 1, 'str', [], 'dfm', 10, 'type', 2, 'cove', 0.5 + rand(), ...
             'Eth', scale * randn(1, numel(pos)), 'Cth', [], ...
             'states', struct('reserved', 'reserved', 'pEth', pos));
end

function th = thetaof(F, d)
  th = zeros(d, 1);
  th(fix(F.states.pEth)) = F.Eth;
end

function [Q, l, c] = denseform(LD, lin, cst)
  d = rows(LD); n = d - 1;
  U = triu(LD, 1) + eye(d);
  V = U' * diag(diag(LD)) * U;
  Q = V(1:n, 1:n); l = lin + 2 * V(d, 1:n); c = cst + V(d, d);
end

function [W, lc, q] = densemean(W, lc, q, i, F, d)
  n = d - 1;
  th = thetaof(F, d); th(1:i) = 0;
  a = th(1:n); a0 = th(d);
  T = eye(n); T(i, :) = a';
  q += (a0^2 + F.cove) * W(i, i) + a0 * lc(i);
  lc = (T' * (lc' + 2 * a0 * W(:, i)))';
  W = T' * W * T;
end

function [W, lc, q] = densediverge(W, lc, q, i, F, I, d)
  n = d - 1;
  del = thetaof(F, d) - thetaof(I, d); del(1:i) = 0;
  W += del(1:n) * del(1:n)' / I.cove;
  lc += 2 * del(d) * del(1:n)' / I.cove;
  q += del(d)^2 / I.cove + log(I.cove / F.cove) + F.cove / I.cove;
end

function [aMix, aMixu] = weightsproblem(ncom, d, s)
  Facs = {}; coms = zeros(ncom, s);
  for c = 1:ncom
    for i = 1:s
      Facs{end + 1} = factor(d, i, 0.2);
      coms(c, i) = numel(Facs);
    end
  end
  strc = [1:s, ones(1, d - s - 1), 0; zeros(1, s), ones(1, d - s - 1), 1];
  st = struct('xxx', 1:s, 'strc', strc, 'idealchns', 1:2);
  aMix = struct('Facs', {Facs}, 'coms', coms, 'dfcs', ones(1, ncom), 'type', 21, 'states', st);
  ideals = cell(1, s);
  for i = 1:s
    ideals{i} = factor(d, i, 0.1);
  end
  kern = cell(1, ncom);
  for c = 1:ncom
    K = triu(randn(d), 1) * 0.3 + diag(rand(d, 1));
    K(1:s, :) = 0; K(1:d-1, d) = 0;
    kern{c} = K;
  end
  v = {[], [], [], [], [], [], [], [], zeros(1, ncom), zeros(1, ncom), kern};
  f = {'f1', 'f2', 'f3', 'f4', 'f5', 'f6', 'f7', 'f8', 'comconst', 'f10', 'comkern'};
  aMixu = struct('Facs', {ideals}, 'states', cell2struct(v, f, 2));
end

% planweights in dense m-code (see the command's help for the recursion).
function ufc = denseweights(aMix, aMixu)
  st = aMix.states; ust = aMixu.states;
  ncom = numel(aMix.dfcs); d = columns(st.strc); s = numel(st.xxx); m = d - s; n = d - 1;
  flags = zeros(1, s); flags(fix(st.idealchns)) = 1;
  Q = cell(1, ncom); l = zeros(ncom, n); q = zeros(1, ncom); qold = ust.comconst(1:ncom);
  for c = 1:ncom
    U = triu(ust.comkern{c}, 1) + eye(d);
    V = U' * diag(diag(ust.comkern{c})) * U;
    Q{c} = V(1:n, 1:n);
  end
  for iter = 1:1000
    for c = 1:ncom
      W = zeros(n); W(1:m-1, 1:m-1) = Q{c}(s+1:n, s+1:n);
      lc = zeros(1, n); lc(1:m-1) = l(c, s+1:n);
      qc = q(c);
      for i = 1:s
        F = aMix.Facs{aMix.coms(c, i)};
        [W, lc, qc] = densemean(W, lc, qc, i, F, d);
        if flags(fix(st.strc(1, i)))
          [W, lc, qc] = densediverge(W, lc, qc, i, F, aMixu.Facs{i}, d);
        end
      end
      Q{c} = W; l(c, :) = lc; q(c) = qc;
    end
    qmax = max(q); delta = max(abs(qold - q));
    stop = (delta < abs(qmax) * 1e-5 && iter > 10) || qmax > 1e30;
    qold = q;
    if stop, break; end
  end
  ufc = zeros(1, columns(ust.f10));
  ufc(1:ncom) = 1;
  ufc(q - min(q) > 100 * min(q)) = 0;
end
