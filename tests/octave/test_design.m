function checks = test_design
  % The loss kernels, the weight proposal and the stopping statistic of the
  % advisory design, checked against dense m-code forms of the same
  % definitions: the UD kernel expanded to its full quadratic form,
  % expectations and divergences by dense algebra, Octave's gammaln and a
  % dense least-squares fit.
  checks = {@check_ricmean_dense, @check_ricdiverge_dense, @check_ricinput_dense, ...
            @check_ricdelay_dense, @check_kernel_edge_cases, @check_kernel_outputs, ...
            @check_kernel_errors, @check_planweights_dense, @check_planweights_edges, ...
            @check_planweights_divergence, @check_planweights_errors, ...
            @check_planhalt_examples, @check_planhalt_dense, @check_planhalt_data, ...
            @check_planhalt_errors, @check_digammaseries, @check_help};
end

% ---------------------------------------------------------------- helpers

% The value of the kernel of component c at the state Psi (column, last
% entry 1), from the full matrix Q = U'DU of the UD array (the strict lower
% triangle is not part of it).
function [w, scale] = omega(LD, lin, cst, c, Psi)
  d = rows(LD);
  U = triu(LD, 1) + eye(d);
  Q = U' * diag(diag(LD)) * U;
  w = Psi' * Q * Psi + lin(c, :) * Psi(1:d-1) + cst(c);
  scale = abs(Psi)' * abs(U)' * abs(diag(diag(LD))) * abs(U) * abs(Psi) + ...
          abs(lin(c, :)) * abs(Psi(1:d-1)) + abs(cst(c));
end

function Q = fullform(LD)
  d = rows(LD);
  U = triu(LD, 1) + eye(d);
  Q = U' * diag(diag(LD)) * U;
end

% A random UD kernel of d positions for ldlin components, with garbage
% below the diagonal (never read) and rows 1..z cleared.
function [LD, lin, cst] = randkernel(d, ldlin, z)
  LD = triu(randn(d), 1) + diag(0.2 + rand(d, 1)) + 100 * tril(randn(d), -1);
  LD(1:z, :) = 0;
  LD = LD + 100 * tril(randn(d), -1) .* (LD == 0 & tril(ones(d), -1));
  lin = randn(ldlin, d - 1);
  cst = randn(ldlin, 1);
  if rand() < 0.5, cst = cst'; end
end

% A point-form factor at position i of d, regressing on a random non-empty
% subset of the positions i+1..d in random order.
function [F, theta] = randfactor(d, i)
  pos = i + randperm(d - i);
  pos = pos(1:randi(numel(pos)));
  Eth = randn(1, numel(pos));
  F = struct('ychn', 1, 'str', zeros(2, numel(pos)), 'dfm', 10, 'type', 2, ...
             'cove', 0.1 + rand(), 'Eth', Eth, 'Cth', eye(numel(pos)), ...
             'states', struct('reserved', 'reserved', 'pEth', pos + 0.5 * rand(size(pos))));
  theta = zeros(d, 1);
  theta(pos) = Eth;
end

% A mixture of ncom components over npos positions whose component c has
% the factor F at position i; the other entries of coms name other factors.
function Mix = mixwith(F, c, i, d, ncom, npos)
  Facs = cell(1, 4);
  for k = 1:4
    Facs{k} = randfactor(d, min(k, d - 1));
  end
  at = randi(5);
  Facs = [Facs(1:at-1), {F}, Facs(at:end)];
  coms = randi(5, ncom, npos);
  coms(coms == at) = 1 + mod(at, 5);
  coms(c, i) = at;
  Mix = struct('Facs', {Facs}, 'coms', coms, 'dfcs', ones(1, ncom), 'type', 21, 'states', []);
end

function ideal = idealwith(I, i)
  Facs = cell(1, i + 1);   % entries other than i are never read
  Facs{i} = I;
  ideal = struct('Facs', {Facs}, 'coms', [], 'dfcs', [], 'type', 21, 'states', []);
end

function assert_close(a, b, scale, what)
  tol = 1e-11 * max(1, scale);
  assert(abs(a - b) <= tol, '%s: %.17g against %.17g (tolerance %g)', what, a, b, tol);
end

function assert_unchanged(before, after)
  for k = 1:numel(before)
    assert(isequaln(before{k}, after{k}), 'input %d was changed', k);
  end
end

% ---------------------------------------------------------------- kernels

function check_ricmean_dense
  randn('state', 11); rand('state', 11);
  for trial = 1:60
    d = 2 + mod(trial - 1, 11);
    i = randi(d - 1); ldlin = randi(3); c = randi(ldlin);
    [LD, lin, cst] = randkernel(d, ldlin, i - 1);
    lin(c, 1:i-1) = 0;
    [F, theta] = randfactor(d, i);
    Mix = mixwith(F, c, i, d, ldlin + 1, d - 1);
    args = {LD, lin, cst, c, i, Mix, d};
    [LD2, lin2, cst2] = plancostmean(args{:});
    assert_unchanged(args, {LD, lin, cst, c, i, Mix, d});
    Q = fullform(LD);
    for t = 1:5
      Psi = [randn(d - 1, 1); 1];
      % E over Psi_i = theta'Psi + e of a quadratic form in Psi_i: the form
      % at the mean plus the variance times its coefficient of Psi_i^2.
      Pm = Psi; Pm(i) = theta' * Psi;
      [w0, s0] = omega(LD, lin, cst, c, Pm);
      expect = w0 + F.cove * Q(i, i);
      [got, s1] = omega(LD2, lin2, cst2, c, Psi);
      assert_close(got, expect, s0 + s1 + F.cove * abs(Q(i, i)), sprintf('ricmean d=%d i=%d', d, i));
    end
    assert(all(LD2(i, :) == 0));
    assert(isequal(tril(LD2(setdiff(1:d, i), :), -1), tril(LD(setdiff(1:d, i), :), -1)));
    assert(all(lin2(c, 1:i) == 0));
    other = setdiff(1:ldlin, c);
    assert(isequal(lin2(other, :), lin(other, :)) && isequal(cst2(other), cst(other)));
  end
end

function check_ricdiverge_dense
  randn('state', 12); rand('state', 12);
  for trial = 1:60
    d = 2 + mod(trial - 1, 11);
    i = randi(d - 1); ldlin = randi(3); c = randi(ldlin);
    [LD, lin, cst] = randkernel(d, ldlin, randi(d) - 1);
    [S, thS] = randfactor(d, i);
    [I, thI] = randfactor(d, i);
    Mix = mixwith(S, c, i, d, ldlin, d - 1);
    aMixu = idealwith(I, i);
    args = {LD, lin, cst, c, i, Mix, aMixu, d};
    [LD2, lin2, cst2] = plancost(args{:});
    assert_unchanged(args, {LD, lin, cst, c, i, Mix, aMixu, d});
    for t = 1:5
      Psi = [randn(d - 1, 1); 1];
      mS = thS' * Psi; mI = thI' * Psi; rS = S.cove; rI = I.cove;
      kl = 0.5 * (log(rI / rS) + rS / rI + (mS - mI)^2 / rI - 1);
      [w0, s0] = omega(LD, lin, cst, c, Psi);
      [w1, s1] = omega(LD2, lin2, cst2, c, Psi);
      assert_close(w1 - w0, 2 * kl + 1, s0 + s1, sprintf('ricdiverge d=%d i=%d', d, i));
    end
    other = setdiff(1:ldlin, c);
    assert(isequal(lin2(other, :), lin(other, :)) && isequal(cst2(other), cst(other)));
    assert(isequal(lin2(c, 1:i), lin(c, 1:i)));
  end
end

function check_ricinput_dense
  randn('state', 13); rand('state', 13);
  for trial = 1:60
    d = 2 + mod(trial - 1, 11);
    i = randi(d - 1); ldlin = randi(3); c = randi(ldlin);
    [LD, lin, cst] = randkernel(d, ldlin, 0);
    [I, thI] = randfactor(d, i);
    Mix = mixwith(randfactor(d, i), c, i, d, ldlin, d - 1);
    aMixu = idealwith(I, i);
    args = {LD, lin, cst, c, i, Mix, aMixu, d};
    [LD2, lin2, cst2] = plancostinput(args{:});
    assert_unchanged(args, {LD, lin, cst, c, i, Mix, aMixu, d});
    % D_i of the new kernel from its full form: the Schur complement of
    % the leading block 1..i-1 in entry (i, i).
    b = -thI; b(i) = 1;
    Q2 = fullform(LD) + b * b' / I.cove;
    k = 1:i-1;
    Di = Q2(i, i) - Q2(i, k) * (Q2(k, k) \ Q2(k, i));
    assert(abs(Di - LD2(i, i)) <= 1e-10 * abs(Q2(i, i)));
    for t = 1:5
      Psi = [randn(d - 1, 1); 1];
      [w0, s0] = omega(LD, lin, cst, c, Psi);
      [w1, s1] = omega(LD2, lin2, cst2, c, Psi);
      add = (Psi(i) - thI' * Psi)^2 / I.cove + log(Di * I.cove);
      assert_close(w1 - w0, add, s0 + s1, sprintf('ricinput d=%d i=%d', d, i));
    end
  end
end

function check_ricdelay_dense
  probe = designprobe_handle();
  randn('state', 14); rand('state', 14);
  for trial = 1:40
    d = 2 + mod(trial - 1, 11);
    s = randi(d) - 1;  % 0..d-1
    m = d - s;
    [src, lin] = randkernel(d, 1, 0);
    [dst, lin2] = probe('ricdelay', src, lin, s);
    % The kernel of rows s+1..d-1 and the linear terms of positions
    % s+1..d-1 of the old state, at the old state whose positions s+1..d-1
    % hold the new positions 1..m-1.
    U = triu(src, 1) + eye(d);
    rowsk = s+1:d-1;
    for t = 1:4
      z = [randn(d - 1, 1); 1];
      old = [randn(s, 1); z(1:m-1); 1];
      want = sum(diag(src)(rowsk) .* (U(rowsk, :) * old).^2) + lin(rowsk) * old(rowsk);
      got = sum(diag(dst) .* ((triu(dst, 1) + eye(d)) * z).^2) + lin2 * z(1:d-1);
      assert_close(got, want, sum(abs(src(:))) * sum(abs(old))^2, 'ricdelay');
    end
    assert(all(all(dst(m:d, :) == 0)) && all(all(dst(:, m:d-1) == 0)));
    assert(all(lin2(m:d-1) == 0));
  end
  % s = d-1: nothing is left; s = 0: src without row d, linear terms kept.
  src = randn(5); lin = randn(1, 4);
  [dst, lin2] = probe('ricdelay', src, lin, 4);
  assert(isequal(dst, zeros(5)) && isequal(lin2, zeros(1, 4)));
  [dst, lin2] = probe('ricdelay', src, lin, 0);
  want = src; want(5, :) = 0;
  assert(isequal(dst, want) && isequal(lin2, lin));
end

function p = designprobe_handle
  addpath(fullfile(getenv('DYAD_BINARY_DIR'), 'testmex'));
  p = @designprobe;
end

function check_kernel_edge_cases
  randn('state', 15); rand('state', 15);
  d = 6; i = 3; c = 2;
  % ricmean on a zero row i with lin(c, i) = 0: LD and cst unchanged,
  % lin(c, 1..i) zero, the rest of lin kept.
  [LD, lin, cst] = randkernel(d, 3, 0);
  LD(i, :) = 0; lin(c, i) = 0;
  [F, theta] = randfactor(d, i);
  Mix = mixwith(F, c, i, d, 3, d - 1);
  [LD2, lin2, cst2] = plancostmean(LD, lin, cst, c, i, Mix, d);
  assert(isequal(LD2, LD) && isequal(cst2, cst));
  assert(all(lin2(c, 1:i) == 0) && isequal(lin2(c, i+1:end), lin(c, i+1:end)));
  % ricdiverge of a factor from itself: LD and lin unchanged, cst + 1.
  [LD, lin, cst] = randkernel(d, 3, 0);
  Mix = mixwith(F, c, i, d, 3, d - 1);
  [LD2, lin2, cst2] = plancost(LD, lin, cst, c, i, Mix, idealwith(F, i), d);
  assert(isequal(LD2, LD) && isequal(lin2, lin));
  assert(cst2(c) == cst(c) + 1 && isequal(cst2([1 3]), cst([1 3])));
  % ricinput on a zero kernel with theta_I = 0, r_I = 1.
  I = struct('Eth', zeros(1, 2), 'cove', 1, 'states', struct('pEth', [4 6]));
  [LD2, lin2, cst2] = plancostinput(zeros(d), zeros(3, d - 1), [5 6 7], c, i, Mix, ...
                                    idealwith(I, i), d);
  want = zeros(d); want(i, i) = 1;
  assert(isequal(LD2, want) && isequal(lin2, zeros(3, d - 1)) && isequal(cst2, [5 6 7]));
  % The constant through theta(d) and the linear term lin(c, i).
  G = struct('Eth', [2 3], 'cove', 0.5, 'states', struct('pEth', [2 3]));
  M1 = struct('Facs', {{G}}, 'coms', 1);
  [LD2, lin2, cst2] = plancostmean(diag([2 0 0]), [4 0], 1, 1, 1, M1, 3);
  % E[2*(2 Psi_2 + 3 + e)^2 + 4*(2 Psi_2 + 3 + e)] + 1
  assert(isequal(LD2, diag([0 8 0])) && isequal(lin2, [0 2*2*3*2 + 4*2]));
  assert(cst2 == 1 + 2 * 9 + 0.5 * 2 + 4 * 3);
end

function check_kernel_outputs
  randn('state', 16); rand('state', 16);
  [LD, lin, cst] = randkernel(4, 2, 0);
  [F, ~] = randfactor(4, 1);
  Mix = mixwith(F, 1, 1, 4, 2, 3);
  aMixu = idealwith(F, 1);
  % No output: plancost and plancostinput return at once (nothing is
  % made), plancostmean refuses before it counts the inputs.
  clear ans;
  out = evalc('plancost(LD, lin, cst, 1, 1, Mix, aMixu, 4);');
  assert(isempty(out) && ! exist('ans', 'var'));
  out = evalc('plancostinput(LD, lin, cst, 1, 1, Mix, aMixu, 4);');
  assert(isempty(out) && ! exist('ans', 'var'));
  dyad_expect_error(@() nooutput_mean(), 'plancostmean', 'In place change is not allowed. Write [LD, lin, cst] = plancostmean(LD, lin, cst, c, i, Mix, d)');
  % One or two outputs: the first of LD, lin, cst.
  [LD1] = plancost(LD, lin, cst, 1, 1, Mix, aMixu, 4);
  [LD2, lin2] = plancost(LD, lin, cst, 1, 1, Mix, aMixu, 4);
  [LD3, lin3, cst3] = plancost(LD, lin, cst, 1, 1, Mix, aMixu, 4);
  assert(isequal(LD1, LD2, LD3) && isequal(lin2, lin3));
  for cmd = {'plancost', 'plancostinput'}
    f = str2func(cmd{1});
    dyad_expect_error(@() four(f, {LD, lin, cst, 1, 1, Mix, aMixu, 4}), cmd{1}, ...
                      'at most three outputs: LD, lin, cst');
  end
  dyad_expect_error(@() four(@plancostmean, {LD, lin, cst, 1, 1, Mix, 4}), 'plancostmean', ...
                    'at most three outputs: LD, lin, cst');
  % Inputs beyond the eighth (seventh) are ignored.
  A = plancost(LD, lin, cst, 1, 1, Mix, aMixu, 4, 'extra');
  assert(isequal(A, LD1));
  B = plancostmean(LD, lin, cst, 1, 1, Mix, 4, 'extra');
  assert(isequal(B, plancostmean(LD, lin, cst, 1, 1, Mix, 4)));
end

function nooutput_mean
  plancostmean();
end

function four(f, args)
  [a, b, c, e] = f(args{:});
end

function check_kernel_errors
  randn('state', 17); rand('state', 17);
  d = 4;
  [LD, lin, cst] = randkernel(d, 2, 0);
  [F, ~] = randfactor(d, 2);
  Mix = struct('Facs', {{F, F}}, 'coms', [1 2 1; 2 1 2]);
  aMixu = idealwith(F, 2);
  base = {LD, lin, cst, 2, 2, Mix, aMixu, d};
  noeth = rmfield(F, 'Eth');
  nopeth = F; nopeth.states = struct('reserved', 'reserved');
  nostates = rmfield(F, 'states');
  txtcove = F; txtcove.cove = 'big';
  nancove = F; nancove.cove = NaN;
  badpos = F; badpos.states.pEth(end) = 5;
  zeropos = F; zeropos.states.pEth(1) = 0.5;
  shortpeth = F; shortpeth.states.pEth = [F.states.pEth 3];
  % {input index, new value, message}
  cases = {
    4, 3, 'c = 3 lies outside 1..2 (the rows of lin)'
    4, 0, 'c = 0 lies outside 1..2 (the rows of lin)'
    4, NaN, 'c must be a number'
    4, [], 'c must be a number'
    4, 'x', 'c must be a number'
    5, 4, 'i = 4 lies outside 1..d-1 = 1..3'
    5, 0, 'i = 0 lies outside 1..d-1 = 1..3'
    8, 1, 'd = 1: a kernel needs at least 2 state positions'
    8, 5, 'LD must be a real 5 x 5 matrix (d = 5)'
    8, Inf, 'd must be a number'
    1, LD(1:3, :), 'LD must be a real 4 x 4 matrix (d = 4)'
    1, single(LD), 'LD must be a real 4 x 4 matrix (d = 4)'
    2, lin(:, 1:2), 'lin must be a real matrix of one row per component and d-1 = 3 columns'
    2, zeros(0, 3), 'lin must be a real matrix of one row per component and d-1 = 3 columns'
    3, 1, 'cst has 1 elements: no constant for component c = 2'
    3, {1, 2}, 'cst must be a real array'
    6, 7, 'Mix must be a structure'
    6, rmfield(Mix, 'coms'), 'Mix has no field coms'
    6, rmfield(Mix, 'Facs'), 'Mix has no field Facs'
    6, setfield(Mix, 'Facs', F), 'Mix.Facs must be a cell row of factors'
    6, setfield(Mix, 'coms', [1 2]), 'Mix.coms has no entry (2, 2): it is 1 x 2'
    6, setfield(Mix, 'coms', [1 2 1; 2 3 2]), 'Mix.coms(2, 2) = 3 is not a factor of Mix.Facs (1..2)'
    6, setfield(Mix, 'coms', [1 2 1; 2 NaN 2]), 'Mix.coms(2, 2) = NaN is not a factor of Mix.Facs (1..2)'
    6, setfield(Mix, 'Facs', {3, F}), 'Mix.Facs{1} must be a structure'
    6, setfield(Mix, 'Facs', {noeth, F}), 'Mix.Facs{1} has no field Eth'
    6, setfield(Mix, 'Facs', {nopeth, F}), 'Mix.Facs{1} has no states.pEth: the factor is not laid out over the design state'
    6, setfield(Mix, 'Facs', {nostates, F}), 'Mix.Facs{1} has no states.pEth: the factor is not laid out over the design state'
    6, setfield(Mix, 'Facs', {txtcove, F}), 'Mix.Facs{1}.cove must be a number'
    6, setfield(Mix, 'Facs', {nancove, F}), 'Mix.Facs{1}.cove must be a number'
    6, setfield(Mix, 'Facs', {badpos, F}), sprintf('Mix.Facs{1}.states.pEth(%d) = 5 is not a state position (1..4)', numel(F.Eth))
    6, setfield(Mix, 'Facs', {zeropos, F}), 'Mix.Facs{1}.states.pEth(1) = 0.5 is not a state position (1..4)'
    6, setfield(Mix, 'Facs', {shortpeth, F}), sprintf('Mix.Facs{1}.states.pEth must have one entry per element of Eth (%d)', numel(F.Eth))
    7, idealwith(F, 1), 'aMixu.Facs{2} must be a structure'
    7, struct('Facs', {{F}}), 'aMixu.Facs has no ideal factor for position 2 (it holds 1)'
    7, struct('x', 1), 'aMixu has no field Facs'
    7, idealwith(txtcove, 2), 'aMixu.Facs{2}.cove must be a number'
    7, idealwith(badpos, 2), sprintf('aMixu.Facs{2}.states.pEth(%d) = 5 is not a state position (1..4)', numel(F.Eth))
  };
  for k = 1:rows(cases)
    args = base;
    args{cases{k, 1}} = cases{k, 2};
    snapshot = args;
    cmds = {'plancost'};
    if cases{k, 1} != 7
      cmds{end + 1} = 'plancostmean';
    end
    if cases{k, 1} != 6 || isempty(strfind(cases{k, 3}, 'Mix.Facs{'))
      cmds{end + 1} = 'plancostinput';
    end
    for cc = cmds
      a = args;
      if strcmp(cc{1}, 'plancostmean')
        a(7) = [];
      end
      f = str2func(cc{1});
      dyad_expect_error(@() one(f, a), cc{1}, cases{k, 3});
    end
    assert_unchanged(snapshot, args);
  end
  dyad_expect_error(@() one(@plancost, base(1:7)), 'plancost', ...
    'not enough inputs in call to plancost: use [LD, lin, cst] = plancost(LD, lin, cst, c, i, Mix, aMixu, d)');
  dyad_expect_error(@() one(@plancostinput, base(1:7)), 'plancostinput', ...
    'not enough inputs in call to plancostinput: use [LD, lin, cst] = plancostinput(LD, lin, cst, c, i, Mix, aMixu, d)');
  dyad_expect_error(@() one(@plancostmean, base(1:6)), 'plancostmean', ...
    'not enough inputs in call to plancostmean: use [LD, lin, cst] = plancostmean(LD, lin, cst, c, i, Mix, d)');
  % plancostinput does not read the system factor, only its index.
  [L2] = plancostinput(LD, lin, cst, 2, 2, setfield(Mix, 'Facs', {nopeth, nopeth}), aMixu, d);
  assert(isequal(L2, plancostinput(LD, lin, cst, 2, 2, Mix, aMixu, d)));
end

function one(f, args)
  x = f(args{:});
end

% ---------------------------------------------------------------- planweights

% An advisory mixture and its ideal for planweights: ncom components over d
% state positions whose data record has s entries (channels 1..s in order).
% The starting kernels have rows 1..s and column d cleared, as the design
% leaves them.
function [aMix, aMixu, facs, ideals] = weightsproblem(ncom, d, s, idealchns, scale)
  nf = ncom * s;
  facs = cell(1, nf);
  coms = zeros(ncom, s);
  for c = 1:ncom
    for i = 1:s
      F = randfactor(d, i);
      F.Eth = scale * F.Eth;
      facs{(c - 1) * s + i} = F;
      coms(c, i) = (c - 1) * s + i;
    end
  end
  perm = randperm(nf);
  Facs(perm) = facs;
  coms = reshape(perm(coms), size(coms));
  strc = [1:s, randi(9, 1, d - s - 1), 0; zeros(1, s), ones(1, d - s - 1), 1];
  st = struct('modelled', 1:s, 'notmodelled', [], 'xxx', 1:s, 'sortcoms', [], 'facs', [], ...
              'maxtd', 1, 'strc', strc, 'outs', 1:s, 'comconst', [], 'x10', [], 'comkern', {{}}, ...
              'kern', [], 'kernconst', [], 'x14', [], 'idealchns', idealchns);
  aMix = struct('Facs', {Facs}, 'coms', coms, 'dfcs', ones(1, ncom), 'type', 21, 'states', st);
  ideals = cell(1, s);
  for i = 1:s
    ideals{i} = randfactor(d, i);
  end
  kern = cell(1, ncom);
  for c = 1:ncom
    K = triu(randn(d), 1) * 0.3 + diag(rand(d, 1));
    K(1:s, :) = 0; K(1:d-1, d) = 0;
    kern{c} = K;
  end
  ust = struct('modelled', [], 'notmodelled', [], 'xxx', [], 'sortcoms', [], 'facs', [], ...
               'maxtd', [], 'strc', [], 'outs', [], 'comconst', randn(1, ncom), ...
               'x10', zeros(1, ncom), 'comkern', {kern}, 'kern', [], 'kernconst', [], ...
               'x14', [], 'idealchns', []);
  aMixu = struct('Facs', {ideals}, 'coms', [], 'dfcs', [], 'type', 21, 'states', ust);
end

function th = thetaof(F, d)
  th = zeros(d, 1);
  th(fix(F.states.pEth)) = F.Eth;
end

% planweights in dense m-code: each component's kernel as the full form
% z'Qz + l'z + q over z = Psi(1:d-1) (the constant entry handled
% explicitly), expectations by substitution, divergences by dense algebra.
function [ufc, q, iter, diverged] = denseweights(aMix, aMixu)
  st = aMix.states; ust = aMixu.states;
  ncom = numel(aMix.dfcs); d = columns(st.strc); s = numel(st.xxx); m = d - s; n = d - 1;
  flags = zeros(1, s); flags(fix(st.idealchns)) = 1;
  Q = cell(1, ncom); l = zeros(ncom, n); q = zeros(1, ncom); qold = ust.comconst(1:ncom);
  for c = 1:ncom
    Q{c} = fullform(ust.comkern{c})(1:n, 1:n);
  end
  diverged = false;
  for iter = 1:1000
    for c = 1:ncom
      W = zeros(n); W(1:m-1, 1:m-1) = Q{c}(s+1:n, s+1:n);
      lc = zeros(1, n); lc(1:m-1) = l(c, s+1:n);
      for i = 1:s
        F = aMix.Facs{aMix.coms(c, i)};
        th = thetaof(F, d); th(1:i) = 0;
        a = th(1:n); a0 = th(d);
        T = eye(n); T(i, :) = a';
        Wi = W(:, i);
        q(c) += (a0^2 + F.cove) * W(i, i) + a0 * lc(i);
        lc = (T' * (lc' + 2 * a0 * Wi))';
        W = T' * W * T;
        if flags(fix(st.strc(1, i)))
          I = aMixu.Facs{i};
          del = thetaof(F, d) - thetaof(I, d); del(1:i) = 0;
          W += del(1:n) * del(1:n)' / I.cove;
          lc += 2 * del(d) * del(1:n)' / I.cove;
          q(c) += del(d)^2 / I.cove + log(I.cove / F.cove) + F.cove / I.cove;
        end
      end
      Q{c} = W; l(c, :) = lc;
    end
    qmax = max(q); delta = max(abs(qold - q));
    stop = delta < abs(qmax) * 1e-5 && iter > 10;
    if qmax > 1e30
      diverged = true; stop = true;
    end
    qold = q;
    if stop, break; end
  end
  ufc = zeros(1, columns(ust.x10));
  ufc(1:ncom) = 1;
  ufc(q - min(q) > 100 * min(q)) = 0;
end

function check_planweights_dense
  probe = designprobe_handle();
  randn('state', 21); rand('state', 21);
  for trial = 1:12
    ncom = randi(3); d = 3 + randi(5); s = randi(d - 2);
    ic = find(rand(1, s) < 0.5);
    [aMix, aMixu] = weightsproblem(ncom, d, s, ic, 0.4);
    snapshot = {aMix, aMixu};
    [ufc, q, iter, div] = probe('weights', aMix, aMixu);
    [ufc2, q2, iter2, div2] = denseweights(aMix, aMixu);
    assert(iter == iter2 && div == div2, 'steps %d against %d', iter, iter2);
    assert(max(abs(q - q2) ./ max(1, abs(q2))) <= 1e-9, 'constants differ by %g', max(abs(q - q2)));
    assert(isequal(ufc, ufc2) && isequal(planweights(aMix, aMixu), ufc));
    assert_unchanged(snapshot, {aMix, aMixu});
  end
end

function check_planweights_edges
  probe = designprobe_handle();
  randn('state', 22); rand('state', 22);
  % The constants settle after the first step (the factor takes nothing
  % from the delayed entry that carries the starting kernel): at least 11
  % steps still run, whatever comconst says.
  [aMix, aMixu] = weightsproblem(2, 3, 1, [], 1);
  for c = 1:2
    aMix.Facs{aMix.coms(c, 1)}.Eth(:) = 0;
  end
  for cc = {[0 0], [1e6 -1e6]}
    aMixu.states.comconst = cc{1};
    [ufc, q, iter] = probe('weights', aMix, aMixu);
    assert(iter == 11 && all(q > 0));
  end
  % Only the expectation terms without idealchns: the dense form agrees.
  [aMix, aMixu] = weightsproblem(3, 5, 2, [], 0.4);
  [~, q] = probe('weights', aMix, aMixu);
  [~, q2] = denseweights(aMix, aMixu);
  assert(max(abs(q - q2) ./ max(1, abs(q2))) <= 1e-9);
  % One component: weight 1.
  [aMix, aMixu] = weightsproblem(1, 4, 2, [1 2], 0.4);
  assert(isequal(planweights(aMix, aMixu), 1));
  % Equal components keep weight 1 each; ufc beyond ncom is 0.
  [aMix, aMixu] = weightsproblem(1, 4, 2, 1, 0.4);
  aMix.coms = [aMix.coms; aMix.coms]; aMix.dfcs = [1 1];
  aMixu.states.comkern = [aMixu.states.comkern, aMixu.states.comkern];
  aMixu.states.comconst = [0 0]; aMixu.states.x10 = zeros(1, 4);
  assert(isequal(planweights(aMix, aMixu), [1 1 0 0]));
  % qmin = 0: a component with a positive constant gets 0.
  aMixu.states.comkern{1} = zeros(4);
  aMix.states.idealchns = [];
  [ufc, q] = probe('weights', aMix, aMixu);
  assert(q(1) == 0 && q(2) > 0 && isequal(ufc, [1 0 0 0]));
  % qmin < 0 (a negative noise variance, as computed): every weight is 0.
  aMixu.states.comkern{1} = aMixu.states.comkern{2};
  for k = 1:numel(aMix.Facs)
    aMix.Facs{k}.cove = -1;
    aMix.Facs{k}.Eth(:) = 0;
  end
  [ufc, q] = probe('weights', aMix, aMixu);
  assert(all(q < 0) && isequal(ufc, [0 0 0 0]));
  % Within and beyond the factor 101 of the best constant.
  [aMix, aMixu] = weightsproblem(2, 3, 1, 1, 0);
  for c = 1:2
    F = aMix.Facs{aMix.coms(c, 1)};
    F.Eth(:) = 0; F.states.pEth(:) = 3; F.cove = 1;
    aMix.Facs{aMix.coms(c, 1)} = F;
  end
  I = aMixu.Facs{1}; I.Eth(:) = 0; I.cove = 1; aMixu.Facs{1} = I;
  aMixu.states.comkern = {zeros(3), zeros(3)};
  % Component 1 is its own ideal: 1 per step; component 2 adds the square
  % of its offset b: (1 + b^2) per step.
  for b = [9.9 10.1]
    aMix.Facs{aMix.coms(2, 1)}.Eth(:) = b;
    [ufc, q] = probe('weights', aMix, aMixu);
    assert(abs(q(2) / q(1) - (1 + b^2)) < 1e-12 * (1 + b^2));
    assert(isequal(ufc, [1, b < 10]));
  end
end

function check_planweights_divergence
  probe = designprobe_handle();
  randn('state', 23); rand('state', 23);
  % An unstable component (its output grows tenfold a step) against an
  % ideal of zero: its constant passes 1e30 after a few steps.
  [aMix, aMixu] = weightsproblem(2, 3, 1, 1, 0.1);
  F = aMix.Facs{aMix.coms(2, 1)};
  F.Eth = [a_unstable(), 1]; F.states.pEth = [2 3];
  aMix.Facs{aMix.coms(2, 1)} = F;
  [ufc, q, iter, div] = probe('weights', aMix, aMixu);
  [ufc2, q2, iter2, div2] = denseweights(aMix, aMixu);
  assert(div && div2 && iter == iter2 && iter == 7, 'stopped after %d (dense %d)', iter, iter2);
  assert(max(q) > 1e30 && isequal(ufc, ufc2));
  % A warning, not a printed line, whose identifier says what 7 counts.
  lastwarn('');
  out = evalc('u = planweights(aMix, aMixu);');
  [msg, id] = lastwarn();
  assert(strcmp(id, 'dyad:planweights:iterationsuntildivergence'), id);
  assert(strcmp(msg, ['planweights: iter: 7 (the iterations run until a kernel constant passed 1e30; ' ...
                      'the weights come from the constants reached)']), msg);
  assert(isequal(u, ufc));
  warning('off', id);
  assert(isempty(evalc('planweights(aMix, aMixu);')));
  warning('on', id);
end

function a = a_unstable
  a = 3e2;
end

function check_planweights_errors
  randn('state', 24); rand('state', 24);
  [aMix, aMixu] = weightsproblem(2, 5, 2, [1 2], 0.4);
  assert(isequal(size(planweights(aMix, aMixu)), [1 2]));
  % The modelled channels may come under their second name.
  st = aMix.states; st.predicted = st.xxx; st = rmfield(st, 'xxx');
  assert(isequal(planweights(setfield(aMix, 'states', st), aMixu), planweights(aMix, aMixu)));
  ust9 = rmfield(aMixu.states, {'outs', 'kern', 'kernconst', 'x14', 'idealchns', 'x10', 'comkern'});
  ust9.comkern = aMixu.states.comkern;
  cases = {
    1, 5, 'aMix must be a structure'
    1, rmfield(aMix, 'dfcs'), 'aMix has no field dfcs'
    1, setfield(aMix, 'dfcs', []), 'aMix.dfcs is empty: the mixture has no components'
    1, setfield(aMix, 'states', 1), 'aMix.states must be a structure'
    1, setfield(aMix, 'states', rmfield(aMix.states, 'xxx')), 'aMix.states has no field xxx'
    1, setfield(aMix, 'states', setfield(aMix.states, 'xxx', 1:5)), 'aMix.states.xxx has 5 entries: a data record needs fewer than the 5 state positions of strc'
    1, setfield(aMix, 'states', setfield(aMix.states, 'strc', aMix.states.strc')), 'aMix.states.strc must be a real matrix of 2 rows, one column per state position'
    1, setfield(aMix, 'states', setfield(aMix.states, 'idealchns', [1 3])), 'aMix.states.idealchns(2) = 3 is not a channel of the data record (1..2)'
    1, setfield(aMix, 'states', setfield(aMix.states, 'idealchns', 0.5)), 'aMix.states.idealchns(1) = 0.5 is not a channel of the data record (1..2)'
    1, setfield(aMix, 'states', setfield(aMix.states, 'strc', [1 7 1 1 0; 0 0 1 1 1])), 'aMix.states.strc(1, 2) = 7 is not a channel of the data record (1..2)'
    1, setfield(aMix, 'coms', aMix.coms(:, 1)), 'aMix.coms has no entry (1, 2): it is 2 x 1'
    1, setfield(aMix, 'coms', aMix.coms(1, :)), 'aMix.coms has no entry (2, 1): it is 1 x 2'
    1, setfield(aMix, 'coms', [1 2; 3 5]), 'aMix.coms(2, 2) = 5 is not a factor of aMix.Facs (1..4)'
    2, rmfield(aMixu, 'states'), 'aMixu has no field states'
    2, setfield(aMixu, 'states', setfield(aMixu.states, 'comconst', 1)), 'aMixu.states.comconst has 1 elements, fewer than the 2 components'
    2, setfield(aMixu, 'states', setfield(aMixu.states, 'comkern', zeros(5))), 'aMixu.states.comkern must be a cell of at least 2 kernels'
    2, setfield(aMixu, 'states', setfield(aMixu.states, 'comkern', {zeros(5), zeros(4)})), 'aMixu.states.comkern{2} must be a real 5 x 5 matrix'
    2, setfield(aMixu, 'states', setfield(aMixu.states, 'x10', 1)), 'the tenth field of aMixu.states has 1 columns, fewer than the 2 components'
    2, setfield(aMixu, 'Facs', aMixu.Facs(1)), 'aMixu.Facs has no ideal factor for position 2 (it holds 1)'
  };
  for k = 1:rows(cases)
    args = {aMix, aMixu};
    args{cases{k, 1}} = cases{k, 2};
    snapshot = args;
    dyad_expect_error(@() one(@planweights, args), 'planweights', cases{k, 3});
    assert_unchanged(snapshot, args);
  end
  % Without a tenth field (nor ufc): one weight per component.
  assert(isequal(size(planweights(aMix, setfield(aMixu, 'states', ust9))), [1 2]));
  dyad_expect_error(@() one(@planweights, {aMix}), 'planweights', 'not enough arguments');
  dyad_expect_error(@() two(@planweights, {aMix, aMixu}), 'planweights', 'planweights gives one output, ufc');
  % Without idealchns no ideal factor is read.
  st = aMix.states; st.idealchns = [];
  u = planweights(setfield(aMix, 'states', st), struct('Facs', {{}}, 'states', aMixu.states));
  assert(isequal(size(u), [1 2]));
end

function two(f, args)
  [a, b] = f(args{:});
end

% ---------------------------------------------------------------- planhalt

function setglobals(D, T)
  global DATA TIME
  DATA = D; TIME = T;
end

function check_planhalt_examples
  setglobals([], 1);
  F = struct('ychn', 1, 'str', zeros(2, 0), 'dfm', 0, 'type', 1, 'LD', 1);
  [G, h] = planhalt(F, 2);
  assert(G.LD == 5 && G.dfm == 1);
  assert(abs(h - 3.408658908) < 1e-9);
  assert(abs(h - (2 * log(17) - 48 / 17 + 2 * gammaln(0.5) + dgseries(1))) < 1e-12);
  F = struct('ychn', 1, 'str', [1; 1], 'dfm', 3, 'type', 1, 'LD', [1 0; 0.5 2]);
  [G, h] = planhalt(F, [2 2]);
  assert(max(abs(G.LD(:) - [4/3; 5/6; 0; 6])) < 1e-14 && G.dfm == 4);
  assert(abs(h - 1.504144721) < 1e-9);
  assert(isequal(F.LD, [1 0; 0.5 2]) && F.dfm == 3);
  % Both outputs are made for one output too.
  G1 = planhalt(F, [2 2]);
  assert(isequal(G1, G));
end

function y = dgseries(x)
  a = max(x, 1e-4);
  a(isnan(x)) = 1e-4;
  y = log(a) - 0.5 ./ a - 1 ./ (12 * a.^2) + 1 ./ (120 * a.^4) - 1 ./ (252 * a.^6);
end

% The LD factor of V (V = L'DL, L unit lower), pivoting from the last
% variable as the factor layout does.
function R = ldfactor(A)
  n = rows(A);
  R = zeros(n);
  for i = n:-1:1
    d = A(i, i);
    l = A(i, 1:i-1) / d;
    R(i, i) = d;
    R(i, 1:i-1) = l;
    A(1:i-1, 1:i-1) -= d * (l' * l);
  end
end

function h = haltformula(V, dfm, x)
  n = rows(V);
  k = 2:n;
  Vpp = V(k, k);
  theta = Vpp \ V(k, 1);
  D = V(1, 1) - V(1, k) * theta;
  e = x(1) - x(k) * theta;
  zeta = x(k) * (Vpp \ x(k)');
  nu = dfm + 1;
  q = e^4 / (D * (1 + zeta));
  h = (nu + 1) * log(1 + q) - (nu + 2) * q / ((1 + q) * (1 + zeta)) + ...
      2 * gammaln(nu / 2) - 2 * gammaln((nu + 1) / 2) + dgseries((nu + 1) / 2) + ...
      log(1 + zeta) - zeta / (1 + zeta);
end

function check_planhalt_dense
  setglobals(zeros(2, 3), 2);
  randn('state', 31); rand('state', 31);
  for trial = 1:30
    n = 1 + mod(trial - 1, 6);
    Z = randn(n + 3, n);
    V = Z' * Z + 0.1 * eye(n);
    F = struct('ychn', 1, 'str', [ones(1, n - 1); 1:n-1], 'dfm', 2 + 10 * rand(), ...
               'type', 1, 'LD', ldfactor(V));
    x = randn(1, n) * 2;
    if trial > 24
      x = zeros(1, n);   % a record of zeros: e2 = 0, zeta = 0, LD unchanged
    end
    snapshot = {F, x};
    [G, h] = planhalt(F, x);
    assert_unchanged(snapshot, {F, x});
    want = haltformula(V, F.dfm, x);
    assert(abs(h - want) <= 1e-9 * max(1, abs(want)), 'n = %d: %.15g against %.15g', n, h, want);
    L = tril(G.LD, -1) + eye(n);
    Vn = L' * diag(diag(G.LD)) * L;
    assert(norm(Vn - (V + x' * x), 'fro') <= 1e-11 * norm(V + x' * x, 'fro'));
    assert(G.dfm == F.dfm + 1);
    if ! any(x)
      assert(isequal(G.LD, F.LD));
      nu = F.dfm + 1;
      assert(abs(h - (2 * gammaln(nu / 2) - 2 * gammaln((nu + 1) / 2) + dgseries((nu + 1) / 2))) < 1e-12);
    end
  end
end

function check_planhalt_data
  % Without x the record comes from DATA at TIME, as feedsample gives it.
  randn('state', 32);
  D = randn(2, 10);
  setglobals(D, 5);
  str = [2 1 0; 1 2 1];
  Z = randn(8, 4);
  F = struct('ychn', 1, 'str', str, 'dfm', 6, 'type', 1, 'LD', ldfactor(Z' * Z + eye(4)));
  x = [D(1, 5), D(2, 4), D(1, 3), 1];
  [G1, h1] = planhalt(F);
  [G2, h2] = planhalt(F, x);
  assert(isequal(G1, G2) && h1 == h2);
  global TIME
  assert(TIME == 5);
  % A column x is the same record.
  [G3, h3] = planhalt(F, x');
  assert(isequal(G3, G2) && h3 == h2);
end

function check_planhalt_errors
  F = struct('ychn', 1, 'str', [1; 1], 'dfm', 3, 'type', 1, 'LD', [1 0; 0.5 2]);
  setglobals(zeros(1, 4), 3);
  dyad_expect_error(@() planhalt(), 'planhalt', 'incorect number of arguments');
  dyad_expect_error(@() planhalt(F, [1 2], 3), 'planhalt', 'incorect number of arguments');
  dyad_expect_error(@() three(@planhalt, {F, [1 2]}), 'planhalt', ...
                    'planhalt gives two outputs, the factor and the statistic');
  bad = F; bad.LD = [1 0; 0 -5];
  dyad_expect_error(@() planhalt(bad, [1 1]), 'planhalt', 'the update by ldupdt gives indefinite result');
  % A given record that is not finite (which would leave the statistics
  % infinite and the statistic NaN) is refused before the update.
  for x = {[NaN 1], [1 NaN], [Inf 1], [1 -Inf]}
    dyad_expect_error(@() planhalt(F, x{1}), 'planhalt', 'x contains NaN or Inf');
  end
  cases = {
    F, [1 2 3], 'x must be a real vector of 2 values, one per row of Fac.LD'
    F, 1, 'x must be a real vector of 2 values, one per row of Fac.LD'
    F, {1, 2}, 'x must be a real vector of 2 values, one per row of Fac.LD'
    F, [1 2; 3 4], 'x must be a real vector of 2 values, one per row of Fac.LD'
    rmfield(F, 'LD'), [1 2], 'Fac has no field LD'
    rmfield(F, 'dfm'), [1 2], 'Fac has no field dfm'
    setfield(F, 'dfm', []), [1 2], 'Fac.dfm must be a number'
    setfield(F, 'dfm', 'a'), [1 2], 'Fac.dfm must be a real matrix'
    setfield(F, 'LD', [1 2 3]), [1 2], 'Fac.LD must be a square LD factor of 1 to MAXPSI rows'
    setfield(F, 'LD', []), [1 2], 'Fac.LD must be a square LD factor of 1 to MAXPSI rows'
    setfield(F, 'LD', [0 0; 0.5 2]), [1 2], 'Fac.LD(1, 1), the remainder of the statistics, must be positive'
    setfield(F, 'LD', [NaN 0; 0.5 2]), [1 2], 'Fac.LD(1, 1), the remainder of the statistics, must be positive'
    5, [1 2], 'Fac must be a structure'
  };
  for k = 1:rows(cases)
    a = cases(k, 1:2);
    snapshot = a;
    dyad_expect_error(@() planhalt(a{:}), 'planhalt', cases{k, 3});
    assert_unchanged(snapshot, a);
  end
  % Without x: the record must lie inside DATA and match the statistics.
  setglobals(zeros(1, 4), 1);
  dyad_expect_error(@() planhalt(F), 'planhalt', 'data pointer outside limits: regressor 1 (str(:,1): channel 1, delay 1) at TIME = 1 reaches sample 0, DATA has samples 1 to 4');
  setglobals(zeros(1, 4), 3);
  dyad_expect_error(@() planhalt(setfield(F, 'str', [1 1; 1 2])), 'planhalt', ...
                    'Fac.str must have 2 rows and one column less than Fac.LD has rows');
  dyad_expect_error(@() planhalt(rmfield(F, 'ychn')), 'planhalt', 'Fac has no field ychn');
  % The globals are needed in both call forms.
  clear -global TIME
  dyad_expect_error(@() planhalt(F, [1 2]), 'planhalt', 'global matrix TIME is not defined');
  setglobals(zeros(1, 4), []);
  dyad_expect_error(@() planhalt(F, [1 2]), 'planhalt', 'the global matrix TIME is empty');
  clear -global DATA
  global TIME
  TIME = 2;
  dyad_expect_error(@() planhalt(F, [1 2]), 'planhalt', 'the global matrix DATA is not defined');
  assert(isequal(F.LD, [1 0; 0.5 2]) && F.dfm == 3);
end

function three(f, args)
  [a, b, c] = f(args{:});
end

function check_digammaseries
  probe = designprobe_handle();
  x = [logspace(-3, 3, 200), 1, 2, 0.5];
  assert(max(abs(probe('digammaseries', x) - dgseries(x)) ./ max(1, abs(dgseries(x)))) < 1e-14);
  assert(abs(probe('digammaseries', 1) - (-0.578968253968254)) < 1e-15);
  at = probe('digammaseries', 1e-4);
  assert(isequal(probe('digammaseries', [0 -3 1e-5 NaN -Inf]), at * ones(1, 5)));
  % Rough below 2, close to psi above 10.
  assert(abs(probe('digammaseries', 20) - psi(20)) < 1e-12);
end

% ---------------------------------------------------------------- help

function check_help
  global DATA TIME
  for c = {'plancost', 'plancostinput', 'plancostmean', 'planweights', 'planhalt'}
    h = help(c{1});
    assert(! isempty(strfind(h, [c{1} '('])), 'help of %s has no usage', c{1});
    assert(! isempty(strfind(h, 'Messages')), 'help of %s lists no messages', c{1});
    % Run the example.
    lines = strsplit(h, "\n");
    at = find(! cellfun(@isempty, regexp(lines, '^\s*Example')), 1);
    stop = find(! cellfun(@isempty, regexp(lines, '^\s*Messages')), 1);
    code = strjoin(lines(at+1:stop-1), "\n");
    evalc(code);
  end
end
