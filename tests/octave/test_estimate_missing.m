function checks = test_estimate_missing
  % Estimation with missing values ('Missing', 'skip'): a factor whose data
  % vector holds NaN or Inf is left out of the record. A skipping run must
  % give, bit for bit, the statistics of the same run in which those factor
  % updates are removed by hand (the literal updates made here by termlearn
  % and one-step calls, with the weights of the run), its weights must be
  % those of the dense definition over the complete factors only, and data
  % streamed from a file must give what the data in memory give. Without
  % the option (or with 'error') a gap is refused as before.
  checks = {@check_refused_by_default, @check_option_refusals, @check_one_factor, ...
            @check_mixture, @check_file, @check_tally, @check_refine, ...
            @check_no_evidence_record, @check_complete_data_unchanged, @check_blendfit};
end

% ------------------------------------------------------------ fixtures

function D = gapdata(T)
  % Two channels of the simulated mixture with gaps: channel 2 alone, channel
  % 1 alone (channel 2's factors read y1(t) too), both channels, an Inf,
  % and two gaps in a row.
  D = estimate_simdata(T, 5);
  D(2, 10) = NaN; D(1, 20) = NaN; D(:, 30) = NaN; D(2, 41) = Inf;
  D(1, 55:56) = NaN; D(2, T) = NaN;
end

function ok = complete(F, D, t)
  % Whether factor F's data vector at t is finite (the dense definition).
  s = F.str;
  v = D(F.ychn, t);
  for k = 1:columns(s)
    if s(1, k) != 0
      v(end + 1) = D(s(1, k), t - s(2, k));
    end
  end
  ok = all(isfinite(v));
end

function n = gapcount(M, D, t1, t2)
  % The factor records a run over t1 .. t2 skips.
  n = 0;
  for t = t1:t2
    for f = M.states.facs
      n += ! complete(M.Facs{f}, D, t);
    end
  end
end

function lp = predictive(F, D, t)
  % Student-t predictive log-density of factor F for record t, from the dense
  % statistics V = L'DL, with the system's constant 0.572365.
  L = tril(F.LD, -1) + eye(rows(F.LD));
  V = L' * diag(diag(F.LD)) * L;
  s = F.str;
  d = zeros(1 + columns(s), 1);
  d(1) = D(F.ychn, t);
  for k = 1:columns(s)
    if s(1, k) == 0
      d(k + 1) = s(2, k);
    else
      d(k + 1) = D(s(1, k), t - s(2, k));
    end
  end
  Vpp = V(2:end, 2:end); th = Vpp \ V(2:end, 1); psi = d(2:end);
  e = d(1) - th' * psi;
  zeta = psi' * (Vpp \ psi);
  D0 = V(1, 1) - V(2:end, 1)' * th;
  nu = F.dfm + 2; s2 = D0 * (1 + zeta);
  lp = gammaln((nu + 1) / 2) - gammaln(nu / 2) - 0.572365 - 0.5 * log(s2) ...
       - (nu + 1) / 2 * log(1 + e ^ 2 / s2);
end

function [w, ll] = denseweights(M, D, t)
  % The component weights and log-density of record t under M with only the
  % complete factors' evidence; w = 0 and ll = 0 when no factor is complete.
  ncom = rows(M.coms);
  comlls = log(M.dfcs) - log(sum(M.dfcs));
  any_ = false;
  for c = 1:ncom
    for f = M.coms(c, :)
      if complete(M.Facs{f}, D, t)
        comlls(c) += predictive(M.Facs{f}, D, t);
        any_ = true;
      end
    end
  end
  if ! any_
    w = zeros(1, ncom); ll = 0;
    return;
  end
  m = max(comlls);
  w = exp(comlls - m); w = w / sum(w);
  ll = m + log(sum(exp(comlls - m)));
end

function X = byhand(M, D, W, frg)
  % The run with the skipped updates removed by hand: at record t every
  % complete factor learns by termlearn with the weight of its components
  % in W, dfcs grows by W, and the mixture is forgotten (blendfade) when
  % frg < 1, also after a record from which nothing was learnt.
  global TIME
  X = M;
  t0 = M.states.maxtd + 1;
  for t = t0:columns(D)
    w = W(:, t - t0 + 1)';
    TIME = t;
    for f = M.states.facs
      if complete(M.Facs{f}, D, t)
        X.Facs{f} = termlearn(X.Facs{f}, sum(w(any(M.coms == f, 2))));
      end
    end
    X.dfcs = X.dfcs + w;
    if frg < 1
      X = blendfade(X, frg);
    end
  end
end

function expect_warning(f, command, n, what)
  % f() warns once per call with the total count n (called with an output:
  % an in-place call would change the caller's record).
  lastwarn('');
  out = f();
  [msg, id] = lastwarn();
  if n == 1
    text = sprintf('%s: 1 factor %s skipped: its data vector holds NaN or Inf', command, what);
  else
    text = sprintf('%s: %d factor %ss skipped: their data vectors hold NaN or Inf', command, n, what);
  end
  assert(msg, text);
  assert(id, 'dyad:missing');
end

function x = one(x)
  % Calls a command with one output (with none, most refuse to run).
end

function name = writefile(D)
  name = [tempname() '.bin'];
  fid = fopen(name, 'wb');
  fwrite(fid, D, 'double');
  fclose(fid);
end

% ------------------------------------------------------------ checks

function check_refused_by_default
  global DATA TIME
  DATA = gapdata(80);
  M = dyad_twocomp();
  msg = 'data vector contains NaN or Inf: DATA must be cleaned first';
  calls = {
    'blendlearn',    @(o) one(blendlearn(M, 1, [], o{:}))
    'blendlearn',    @(o) one(blendlearn(M, 0.9, 40, M, o{:}))
    'blendtally',    @(o) one(blendtally(M, [], o{:}))
    'blendrefine',   @(o) one(blendrefine(M, 1, [], 2, o{:}))
    'termlearn',     @(o) one(termlearn(M.Facs{2}, 1, o{:}))
    'termlearnplus', @(o) one(termlearnplus(M.Facs{2}, 0.5, 1, 2, o{:}))
  };
  for k = 1:rows(calls)
    for o = {{}, {'Missing', 'error'}, {'missing', 'ERROR'}, {'Missing', 'skip', 'Missing', 'error'}}
      TIME = 10;
      dyad_expect_error(@() calls{k, 2}(o{1}), calls{k, 1}, msg);
    end
  end
  % one step at a gap
  TIME = 10;
  dyad_expect_error(@() one(blendlearn(M, 1)), 'blendlearn', msg);
  dyad_expect_error(@() one(blendtally(M)), 'blendtally', msg);
  assert(isequal(M, dyad_twocomp()));
end

function check_option_refusals
  global DATA TIME
  DATA = gapdata(80); TIME = 1;
  M = dyad_twocomp();
  F = M.Facs{1};
  cases = {
    {'Missing'},                 "the option 'Missing' needs a value: 'error' or 'skip'"
    {'Missing', 1},              "the option 'Missing' must be 'error' or 'skip'"
    {'Missing', 'skipped'},      "the option 'Missing' must be 'error' or 'skip'"
    {'Missing', ''},             "the option 'Missing' must be 'error' or 'skip'"
    {'MISSING', 'skip', 'Missin', 'skip'}, "unknown option 'Missin': the only option is 'Missing'"
    {'Missing', 'skip', 2},      "options must be name-value pairs, e.g. 'Missing', 'skip'"
    {'Missing', 'skip', 'Seed'}, "unknown option 'Seed': the only option is 'Missing'"
  };
  calls = {
    'blendlearn',    @(o) one(blendlearn(M, 1, [], o{:}))
    'blendtally',    @(o) one(blendtally(M, o{:}))
    'blendrefine',   @(o) one(blendrefine(M, 1, [], 1, o{:}))
    'termlearn',     @(o) one(termlearn(F, o{:}))
    'termlearnplus', @(o) one(termlearnplus(F, 1, 1, 2, o{:}))
  };
  for k = 1:rows(calls)
    for j = 1:rows(cases)
      dyad_expect_error(@() calls{k, 2}(cases{j, 1}), calls{k, 1}, cases{j, 2});
    end
  end
  % the options follow the positional inputs: blendlearn needs frg first;
  % other text where a positional input belongs is that input, as before
  dyad_expect_error(@() one(blendlearn(M, 'Missing', 'skip')), 'blendlearn', ...
                    'blendlearn(Mix,frg[,ndat])');
  dyad_expect_error(@() one(termlearn(F, 'Missin', 'skip')), 'termlearn', ...
                    'invalid weight: a finite number is expected');
  % a long name is cut in the message
  long = repmat('x', 1, 100);
  dyad_expect_error(@() one(termlearn(F, 'Missing', 'skip', long, 'skip')), 'termlearn', ...
                    ["unknown option '" repmat('x', 1, 40) "...': the only option is 'Missing'"]);
  assert(TIME, 1);   % refused before any record
  % (a mistyped name taken for Alt, unused at frg 1: the gap is refused)
  dyad_expect_error(@() one(blendlearn(M, 1, [], 'Missin', 'skip')), 'blendlearn', ...
                    'data vector contains NaN or Inf: DATA must be cleaned first');
end

function check_one_factor
  % One component of one factor: a record with a gap is no evidence at all.
  % The skipping run equals the one-step calls made at the complete records
  % only (with forgetting alone at the others), and termlearn over the
  % complete records; the statistics equal the dense sum of the complete
  % records' dyads.
  global DATA TIME
  T = 120;
  DATA = gapdata(T);
  F0 = termcreate(1, [1 0; 1 1]);
  M = blendbuild({F0}, [1], 1);
  gaps = gapcount(M, DATA, 2, T);
  assert(gaps, 7);   % 20, 21, 30, 31, 55, 56, 57
  for frg = [1 0.98]
    TIME = 1;
    expect_warning(@() blendlearn(M, frg, [], 'Missing', 'skip'), 'blendlearn', gaps, 'update');
    TIME = 1;
    R = blendlearn(M, frg, [], 'Missing', 'skip');
    assert(TIME, T + 1);
    X = M; F = F0; V = zeros(3); tot = 0; n = 0;
    for t = 2:T
      TIME = t;
      if complete(F0, DATA, t)
        X = blendlearn(X, frg);
        tot += X.states.mixll;
        F = termlearn(F, 1);
        d = [DATA(1, t); DATA(1, t - 1); 1];
        V += d * d';
        n += 1;
      elseif frg < 1
        X = blendfade(X, frg);
      end
    end
    assert(isequal(R.Facs, X.Facs) && isequal(R.dfcs, X.dfcs), 'frg %g', frg);
    assert(isequal(R.states.mixll, tot));
    assert(isequal(R.states.comwgs, n) && isequal(R.states.facwgs, n));
    if frg == 1
      assert(isequal(R.Facs{1}, F));
      assert(R.dfcs, 1 + n);
      L = tril(R.Facs{1}.LD, -1) + eye(3);
      V0 = tril(F0.LD, -1) + eye(3); V0 = V0' * diag(diag(F0.LD)) * V0;
      Vr = L' * diag(diag(R.Facs{1}.LD)) * L;
      assert(norm(Vr - V0 - V) <= 1e-12 * norm(V));
    end
  end
  % termlearn and termlearnplus leave the factor unchanged at a gap
  TIME = 21;
  [G, err] = termlearn(F0, 0.7, 'Missing', 'skip');
  assert(isequal(G, F0) && err == 0);
  expect_warning(@() termlearn(F0, 0.7, 'Missing', 'skip'), 'termlearn', 1, 'update');
  [G, e2] = termlearnplus(F0, 0.4, 3, 2, 'Missing', 'skip');
  assert(isequal(G, F0) && e2 == 9);
  expect_warning(@() termlearnplus(F0, 0.4, 3, 2, 'Missing', 'skip'), 'termlearnplus', 1, 'update');
  % and learn as before at a complete record, without a warning
  TIME = 22;
  lastwarn('');
  assert(isequal(termlearn(F0, 0.7, 'Missing', 'skip'), termlearn(F0, 0.7)));
  assert(isequal(termlearnplus(F0, 0.4, 3, 2, 'Missing', 'skip'), termlearnplus(F0, 0.4, 3, 2)));
  assert(lastwarn(), '');
end

function check_mixture
  % Two components of two factors each: at a record with a gap in one
  % channel, the other channel's factors still learn with weights from
  % their own evidence.
  global DATA TIME
  T = 150;
  D = gapdata(T);
  DATA = D;
  M = dyad_twocomp();
  gaps = gapcount(M, D, 2, T);
  for frg = [1 0.97]
    TIME = 1;
    [R, W] = blendlearn(M, frg, [], 'Missing', 'skip');
    assert(size(W), [2 T - 1]);
    % the weights: the dense definition over the complete factors, 0 for a
    % record with none, and every statistic the literal updates by hand
    X = byhand(M, D, W, frg);
    assert(isequal(R.Facs, X.Facs) && isequal(R.dfcs, X.dfcs), 'frg %g', frg);
    Y = M; ll = 0; llsize = 0; none = 0;
    for t = 2:T
      [w, l] = denseweights(Y, D, t);
      assert(max(abs(W(:, t - 1)' - w)) <= 1e-9, 'weights of record %d', t);
      ll += l; llsize += abs(l);
      none += ! any(w);
      TIME = t;
      Y = blendlearn(Y, frg, 1, 'Missing', 'skip');   % one step at t
      assert(isequal(Y.states.comwgs, W(:, t - 1)'));
    end
    assert(none, 5);   % records 20, 30, 31, 55, 56 carry no evidence
    assert(isequal(Y.Facs, R.Facs) && isequal(Y.dfcs, R.dfcs));
    assert(abs(R.states.mixll - ll) <= 1e-9 * llsize);
    assert(isequal(R.states.comwgs, sum(W, 2)'));
    % and a skipping run warns once with the total count
    TIME = 1;
    expect_warning(@() blendlearn(M, frg, [], 'Missing', 'skip'), 'blendlearn', gaps, 'update');
  end
  % in place: the same record
  TIME = 1;
  P = dyad_twocomp();
  warning('off', 'dyad:inplace', 'local');
  blendlearn(P, 1, [], 'Missing', 'skip');
  TIME = 1;
  assert(isequal(P, blendlearn(M, 1, [], 'Missing', 'skip')));
end

function check_file
  % Data streamed from a file through a window of DATA give the run on the
  % data in memory, bit for bit, and so the updates by hand.
  global DATA TIME
  T = 150;
  D = gapdata(T);
  file = writefile(D);
  unwind_protect
    M = dyad_twocomp();
    for frg = [1 0.97]
      DATA = D; TIME = 1;
      [A, W] = blendlearn(M, frg, [], 'Missing', 'skip');
      for w = [23 T]
        DATA = zeros(2, w); TIME = 1;
        [B, WB] = blendlearn(M, frg, {file, []}, 'Missing', 'skip');
        assert(isequal(A, B) && isequal(W, WB), 'window %d, frg %g', w, frg);
        assert(TIME, T + 1);
        DATA = zeros(2, w); TIME = 1;
        expect_warning(@() blendlearn(M, frg, {file, []}, 'Missing', 'skip'), 'blendlearn', ...
                       gapcount(M, D, 2, T), 'update');
        DATA = D; TIME = 1;
        TA = blendtally(M, [], 'Missing', 'skip');
        DATA = zeros(2, w); TIME = 1;
        TB = blendtally(M, {file, []}, 'Missing', 'skip');
        assert(isequal(TA, TB));
      end
      X = byhand(M, D, W, frg);
      assert(isequal(B.Facs, X.Facs) && isequal(B.dfcs, X.dfcs));
    end
  unwind_protect_cleanup
    delete(file);
  end_unwind_protect
end

function check_tally
  % A fixed mixture evaluated with gaps: weights from the complete factors,
  % nothing learnt, faceps kept; one step at a record with no evidence
  % writes zeros.
  global DATA TIME
  T = 100;
  D = gapdata(T);
  DATA = D; TIME = 1;
  M = dyad_twocomp();
  M.states.faceps = [1 2 3 4];
  [R, W] = blendtally(M, [], 'Missing', 'skip');
  assert(isequal(R.Facs, M.Facs) && isequal(R.dfcs, M.dfcs));
  assert(isequal(R.states.faceps, M.states.faceps));
  ll = 0; llsize = 0;
  for t = 2:T
    [w, l] = denseweights(M, D, t);
    assert(max(abs(W(:, t - 1)' - w)) <= 1e-9, 'weights of record %d', t);
    ll += l; llsize += abs(l);
  end
  assert(abs(R.states.mixll - ll) <= 1e-9 * llsize);
  assert(isequal(R.states.comwgs, sum(W, 2)'));
  TIME = 1;
  expect_warning(@() blendtally(M, [], 'Missing', 'skip'), 'blendtally', gapcount(M, D, 2, T), ...
                 'prediction');
  TIME = 30;
  S = blendtally(M, 'Missing', 'skip');
  assert(isequal([S.states.comlls S.states.comwgs S.states.facwgs S.states.mixll], zeros(1, 9)));
  assert(isequal(S.states.faceps, [1 2 3 4]) && isequal(S.Facs, M.Facs) && TIME == 30);
  TIME = 10;    % channel 2 missing: the components weigh channel 1 alone
  S = blendtally(M, 'Missing', 'skip');
  assert(S.states.comwgs, denseweights(M, D, 10), 1e-9);
  assert(S.states.facwgs([2 4]), [0 0]);
  assert(S.states.facwgs([1 3]), S.states.comwgs);
end

function check_refine
  % blendrefine passes the option to every pass; one pass is blendlearn's
  % run; the warning counts the skipped updates of all passes.
  global DATA TIME
  T = 120;
  DATA = gapdata(T); TIME = 1;
  M = dyad_twocomp();
  [R1, l1] = blendrefine(M, 1, [], 1, 'Missing', 'skip');
  L = blendlearn(M, 1, [], 'Missing', 'skip');
  assert(isequal(R1, L) && isequal(l1, L.states.mixll));
  n = gapcount(M, DATA, 2, T);
  [R3, l3] = blendrefine(M, 1, [], 3, 'Missing', 'skip');
  assert(all(isfinite(l3)) && numel(l3) == 3 && isequal(l3(1), l1));
  assert(all(isfinite(R3.Facs{2}.LD(:))));
  expect_warning(@() blendrefine(M, 1, [], 3, 'Missing', 'skip'), 'blendrefine', 3 * n, 'update');
end

function check_no_evidence_record
  % One step at a record with every channel missing learns nothing; the
  % forgetting still applies (the time of the record passes).
  global DATA TIME
  DATA = gapdata(80);
  M = dyad_twocomp();
  TIME = 30;
  A = blendlearn(M, 1, 'Missing', 'skip');
  assert(isequal(A.Facs, M.Facs) && isequal(A.dfcs, M.dfcs));
  s = A.states;
  assert(isequal([s.comlls s.comwgs s.facwgs s.faceps s.mixll], zeros(1, 13)));
  B = blendlearn(M, 0.9, 1, 'Missing', 'skip');
  F = blendfade(M, 0.9);
  assert(isequal(B.Facs, F.Facs) && isequal(B.dfcs, F.dfcs));
  assert(TIME, 30);
end

function check_complete_data_unchanged
  % With no gap, 'skip' is the plain estimation, bit for bit, and says
  % nothing.
  global DATA TIME
  DATA = estimate_simdata(200, 8);
  M = dyad_twocomp();
  lastwarn('');
  TIME = 1; [A, WA] = blendlearn(M, 0.99, [], 'Missing', 'skip');
  TIME = 1; [B, WB] = blendlearn(M, 0.99, []);
  assert(isequal(A, B) && isequal(WA, WB));
  TIME = 1; A = blendtally(M, [], 'Missing', 'skip');
  TIME = 1; B = blendtally(M, []);
  assert(isequal(A, B));
  assert(lastwarn(), '');
end

function check_blendfit
  % blendfit skips as the plug-ins do: with no delays a gap only removes
  % its record, so the fit equals the fit of the data without those
  % samples; with one component the statistics are those of blendlearn's
  % skipping run (but for the noise statistic, which blendfit sets from
  % its estimate); info.skipped is the count blendtally gives the result.
  global DATA TIME
  randn('state', 5);
  D = [randn(1, 150), 4 + randn(1, 150)];
  D([7 40 41 200]) = NaN; D(250) = -Inf;
  T1 = {termcreate(1, [0; 1])};
  DATA = D; TIME = 1;
  dyad_expect_error(@() one(blendfit(T1, 2)), 'blendfit', 'the data hold NaN or Inf in the records used');
  dyad_expect_error(@() one(blendfit(T1, 2, 'Missing', 'error')), 'blendfit', ...
                    'the data hold NaN or Inf in the records used');
  dyad_expect_error(@() one(blendfit(T1, 2, 'missing', 'drop')), 'blendfit', ...
                    '''Missing'' must be ''error'' or ''skip''');
  DATA = NaN(1, 20);
  dyad_expect_error(@() one(blendfit(T1, 1, 'Missing', 'skip')), 'blendfit', ...
                    'no record holds a finite data vector of any factor');
  DATA = D; TIME = 1;
  lastwarn('');
  [A, ia] = blendfit(T1, 2, 'Missing', 'SKIP', 'Tol', 1e-12);
  [msg, id] = lastwarn();
  assert(msg, 'blendfit: 10 factor updates skipped: their data vectors hold NaN or Inf');
  assert(id, 'dyad:missing');
  assert(ia.skipped, 10);      % 5 records, 2 components
  assert(TIME, 301);
  DATA = D(isfinite(D)); TIME = 1;
  [B, ib] = blendfit(T1, 2, 'Tol', 1e-12);
  assert(ib.skipped, 0);
  SA = blendsummary(A); SB = blendsummary(B);
  ca = arrayfun(@(s) s.factors.coefficients, SA); cb = arrayfun(@(s) s.factors.coefficients, SB);
  assert(sort(ca), sort(cb), 1e-6);
  assert(sort([SA.weight]), sort([SB.weight]), 1e-6);
  [s, s0] = blendcounts(A);
  assert(s - s0, 295, 1e-9);    % every complete record once
  assert(sum(A.dfcs), 2 + 295, 1e-9);
  assert(A.states.mixll, B.states.mixll, 1e-6 * abs(B.states.mixll));
  % two channels with delays, gaps in either: the count and the states
  % are blendtally's on the result
  D2 = gapdata(200);
  DATA = D2; TIME = 1;
  T2 = {termcreate(1, [1 0; 1 1]), termcreate(2, [1 2 0; 0 1 1])};
  w = warning('off', 'dyad:missing');
  [C, ic] = blendfit(T2, 2, 'Missing', 'skip', 'Replicates', 2);
  warning(w);
  TIME = 1;
  expect_warning(@() blendtally(C, [], 'Missing', 'skip'), 'blendtally', ic.skipped, 'prediction');
  assert(ic.skipped, 2 * gapcount(blendbuild(T2, [1 2], 1), D2, 2, 200));
  TIME = 1;
  assert(isequal(C.states, blendtally(C, [], 'Missing', 'skip').states));
  % one component: blendlearn's skipping run from the template
  w = warning('off', 'dyad:missing');
  TIME = 1;
  F = blendfit(T2, 1, 'Missing', 'skip');
  TIME = 1;
  L = blendlearn(blendbuild(T2, [1 2], 1), 1, [], 'Missing', 'skip');
  warning(w);
  for f = 1:2
    VF = triexpand(F.Facs{f}.LD); VL = triexpand(L.Facs{f}.LD);
    assert(norm(VF(2:end, :) - VL(2:end, :)) <= 1e-9 * norm(VL));
    assert(F.Facs{f}.dfm, L.Facs{f}.dfm);
  end
  assert(F.dfcs, L.dfcs, 1e-12 * L.dfcs);
end
