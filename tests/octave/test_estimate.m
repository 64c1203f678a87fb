function checks = test_estimate
  % Estimation over data as a user calls it: blendlearn, blendrefine,
  % blendtally, blendcounts, blendfork and blenddivergence.
  checks = {@check_learn_errors, @check_learn_onestep, @check_learn_runs, ...
            @check_learn_inputs_unchanged_and_inplace, @check_learn_converts, ...
            @check_refine_errors, @check_refine_passes, @check_refine_iterplot, ...
            @check_tally, @check_counts, @check_fork, @check_divergence, @check_help};
end

function setdata(n)
  global DATA TIME
  DATA = estimate_simdata(n, 11);
  TIME = 1;
end

function M = onecomp()
  M = blendbuild({termcreate(1, [1 0; 1 1])}, 1, 1);
end

function M = pointmix()
  s1 = [1 0; 1 1]; s2 = [1 2 0; 0 1 1];
  M = blendbuild({termcreatepoint(1, s1), termcreatepoint(2, s2)}, [1 2], 1);
end

function check_learn_errors
  global DATA TIME
  setdata(50);
  M = dyad_twocomp();
  e = @(f, msg) dyad_expect_error(f, 'blendlearn', msg);
  e(@() blendlearn(), 'blendlearn(Mix,frg[,ndat])');
  e(@() blendlearn(M), 'blendlearn(Mix,frg[,ndat])');
  e(@() blendlearn(5, 1), 'blendlearn(Mix,frg[,ndat])');
  e(@() blendlearn({M}, 1), 'blendlearn(Mix,frg[,ndat])');
  P = M; P.type = 121.7;
  e(@() blendlearn(P, 1), 'predictor cannot be estimated');
  e(@() assert(isstruct(blendlearn(P, 1))), 'predictor cannot be estimated');
  for frg = {0, 1.5, -1, NaN, [], 'a', {1}}
    e(@() assert(isstruct(blendlearn(M, frg{1}))), 'invalid forgetting');
    e(@() assert(isstruct(blendlearn(M, frg{1}, []))), 'invalid forgetting');
  end
  e(@() blendlearn(pointmix(), 1), 'by in place, mix must by of type 21');
  e(@() assert(isstruct(blendlearn(M, 1, 51))), 'invalid sample size: ndat = 51, DATA has 50 samples');
  e(@() assert(isstruct(blendlearn(M, 1, {'x'}))), 'ndat must have 2 cells: ndat is a 1 x 1 cell; give {filename, []}');
  e(@() assert(isstruct(blendlearn(M, 1, {tempname(), []}))), 'file not found');
  % a failed run leaves TIME and the input as they were
  TIME = 7;
  e(@() assert(isstruct(blendlearn(M, 1, 51))), 'invalid sample size: ndat = 51, DATA has 50 samples');
  assert(TIME, 7);
  assert(isequal(M, dyad_twocomp()));
  % the bindings
  T = TIME; clear -global TIME;
  e(@() assert(isstruct(blendlearn(M, 1))), 'global matrix TIME is not defined');
  global TIME
  TIME = [];
  e(@() assert(isstruct(blendlearn(M, 1))), 'the global matrix TIME is empty');
  TIME = 3;
  D = DATA; clear -global DATA;
  e(@() assert(isstruct(blendlearn(M, 1, []))), 'the global matrix DATA is not defined');
  global DATA
  DATA = D;
  % a record outside DATA
  TIME = 1;
  e(@() assert(isstruct(blendlearn(M, 1))), 'data pointer outside limits: regressor 1 (str(:,1): channel 1, delay 1) at TIME = 1 reaches sample 0, DATA has samples 1 to 50');
  TIME = 51;
  e(@() assert(isstruct(blendlearn(M, 1))), 'data pointer outside limits: TIME = 51, DATA has 50 samples');
end

function check_learn_onestep
  global DATA TIME
  setdata(40);
  M = onecomp();
  TIME = 5.9;    % truncated to 5
  A = blendlearn(M, 1);
  B = blendlearn(M, 1, 1.7);
  assert(TIME, 5.9);
  assert(isequal(A, B));
  % one component: weight 1, comlls = mixll, dfcs and dfm grow by 1
  s = A.states;
  assert([s.comwgs s.facwgs A.dfcs A.Facs{1}.dfm], [1 1 2 2]);
  assert(s.comlls, s.mixll);
  % the factor learnt the record of column 5 with weight 1: V + d*d'
  d = [DATA(1, 5); DATA(1, 4); 1];
  V0 = ldexpand(M.Facs{1}.LD); V1 = ldexpand(A.Facs{1}.LD);
  assert(V1, V0 + d * d', 1e-12 * norm(V1));
  % the prediction: Student-t of the record under the prior
  [ehat, zeta, D0] = regression(V0, d);
  nu = 1 + 2; s2 = D0 * (1 + zeta);
  lp = gammaln((nu + 1) / 2) - gammaln(nu / 2) - 0.572365 - 0.5 * log(s2) ...
       - (nu + 1) / 2 * log(1 + ehat ^ 2 / s2);
  % bounds relative to the size of the terms each value is made of: the
  % log-density's summands, the prediction error's value and prediction
  lpsize = abs(gammaln((nu + 1) / 2)) + abs(gammaln(nu / 2)) + 0.572365 ...
           + abs(0.5 * log(s2)) + (nu + 1) / 2 * log(1 + ehat ^ 2 / s2);
  th = V0(2:end, 2:end) \ V0(2:end, 1);
  esize = abs(d(1)) + abs(th') * abs(d(2:end));
  assert(s.mixll, lp, 1e-10 * lpsize);
  assert(abs(s.faceps), abs(ehat) / sqrt(1 + zeta), 1e-10 * esize / sqrt(1 + zeta));
  % frg = 1 applies no forgetting at all; frg < 1 forgets
  C = blendlearn(M, 0.9);
  assert(C.dfcs, 0.9 * 2 + 0.1 * 0.1, 1e-15);
  assert(C.Facs{1}.dfm, 0.9 * 2 + 0.1 * 0.1, 1e-15);
  assert(diag(C.Facs{1}.LD), 0.9 * diag(A.Facs{1}.LD) + 1e-10, 1e-15);
end

function check_learn_runs
  global DATA TIME
  setdata(60);
  M = dyad_twocomp();            % maxtd 1
  % ndat = 0 runs no record: totals 0, TIME = maxtd + 1, statistics unchanged
  TIME = 30;
  Z = blendlearn(M, 1, 0);
  assert(TIME, 2);
  assert(isequal(Z.Facs, M.Facs) && isequal(Z.dfcs, M.dfcs));
  s = Z.states;
  assert({s.comlls, s.comwgs, s.facwgs, s.faceps, s.mixll}, ...
         {[0 0], [0 0], [0 0 0 0], [0 0 0 0], 0});
  % an empty ndat runs from maxtd + 1 to the last column; TIME is left one past it
  TIME = 17;
  A = blendlearn(M, 1, []);
  assert(TIME, 61);
  B = blendlearn(M, 1, 60);
  assert(isequal(A, B));
  % the run is the one-step recursion from maxtd + 1 on, with the totals
  S = M; tot = zeros(1, 2); ll = 0; llsize = 0; fw = zeros(1, 4); fe = zeros(1, 4);
  for t = 2:60
    TIME = t;
    S = blendlearn(S, 1);
    tot += S.states.comwgs; ll += S.states.mixll; llsize += abs(S.states.mixll);
    fw += S.states.facwgs; fe += S.states.faceps .^ 2;
  end
  assert(isequal(A.Facs, S.Facs) && isequal(A.dfcs, S.dfcs));
  assert(A.states.comwgs, tot, 1e-12 * 59);
  assert(A.states.mixll, ll, 1e-12 * llsize);
  assert(A.states.facwgs, fw, 1e-12 * 59);
  assert(A.states.faceps, fe, 1e-12 * max(fe));
  % one component: comwgs is the number of records
  TIME = 1;
  O = blendlearn(onecomp(), 1, 45);
  assert(O.states.comwgs, 44, 1e-12);
  assert(O.dfcs, 45, 1e-12);
end

function check_learn_inputs_unchanged_and_inplace
  global TIME
  setdata(50);
  M = dyad_twocomp(); Alt = dyad_twocomp(); Alt.dfcs = [5 5];
  for args = {{1}, {0.95, []}, {0.95, [], Alt}, {0.95, 20, Alt, 'ignored'}}
    TIME = 4;
    R = blendlearn(M, args{1}{:});
    assert(isequal(M, dyad_twocomp()));
    assert(! isequal(R.Facs, M.Facs));
  end
  assert(isequal(Alt.Facs, dyad_twocomp().Facs));
  % a fifth input is ignored, and then no alternative is used
  TIME = 1; A = blendlearn(M, 0.95, 20, Alt, 1);
  TIME = 1; B = blendlearn(M, 0.95, 20);
  TIME = 1; C = blendlearn(M, 0.95, 20, Alt);
  assert(isequal(A, B) && ! isequal(A, C));
  % with no output a type-21 mixture changes in place, with the caller's copies
  TIME = 1; E = blendlearn(M, 0.95, []);
  X = dyad_twocomp(); Y = X;
  TIME = 1; blendlearn(X, 0.95, []);
  assert(isequal(X, E));
  assert(isequal(Y, E));
  assert(TIME, 51);
  X = dyad_twocomp();
  TIME = 9; blendlearn(X, 1);
  TIME = 9; assert(isequal(X, blendlearn(dyad_twocomp(), 1)));
end

function check_learn_converts
  global TIME
  setdata(50);
  % a point-form mixture is converted to statistics first: its estimate is
  % that of the same model built in statistics form
  P = pointmix();
  TIME = 1;
  R = blendlearn(P, 1, []);
  assert(R.type, 21);
  s1 = [1 0; 1 1]; s2 = [1 2 0; 0 1 1];
  S = blendbuild({termcreate(1, s1), termcreate(2, s2)}, [1 2], 1);
  TIME = 1;
  E = blendlearn(S, 1, []);
  for f = 1:2
    assert(R.Facs{f}.LD, E.Facs{f}.LD, 1e-9 * norm(E.Facs{f}.LD));
    assert(R.Facs{f}.dfm, E.Facs{f}.dfm, 1e-12);
  end
  % the total of 49 log-densities, each with terms of at least 0.572365
  assert(R.states.mixll, E.states.mixll, 1e-9 * max(abs(E.states.mixll), 49 * 0.572365));
  assert(isequal(P, pointmix()));
end

function check_refine_errors
  setdata(50);
  M = dyad_twocomp();
  e = @(f, msg) dyad_expect_error(f, 'blendrefine', msg);
  e(@() blendrefine(), 'use: [Mix, mll] = blendrefine(Mix, frg, ndat, niter)');
  for n = {0, -3, 0.5}
    e(@() assert(isstruct(blendrefine(M, 1, [], n{1}))), 'niter must be at least 1');
  end
  e(@() assert(isstruct(blendrefine(M, 1, [], 'x'))), 'niter must be a number');
  e(@() assert(isstruct(blendrefine(M, 1, 51, 2))), 'invalid sample size: ndat = 51, DATA has 50 samples');
  e(@() assert(isstruct(blendrefine(M, 2, [], 2))), 'invalid forgetting');
  % a type other than 21 goes through the conversion, whose messages pass
  P = M; P.type = 121;
  e(@() assert(isstruct(blendrefine(P, 1, [], 2))), ...
    'conversion between estimator and predictor not supported');
  assert(isequal(M, dyad_twocomp()));
end

function check_refine_passes
  global TIME DEBUG
  DEBUG = [];
  setdata(80);
  M = dyad_twocomp();
  % niter = 1 is blendlearn with one output; default frg and ndat
  TIME = 1; L = blendlearn(M, 0.999999, []);
  [R, mll] = blendrefine(M);
  assert(isequal(R, L));
  assert(mll, L.states.mixll);
  assert(TIME, 81);
  % niter passes: each starts from the previous estimate flattened by the
  % schedule, with the noise scale LD(1,1)/dfm of the prior
  for niter = 2:3
    frg = 0.99; N = 80;
    Q = M; Pr = {};
    ratio = cellfun(@(F) F.LD(1, 1) / F.dfm, M.Facs);
    ll = zeros(1, niter);
    for k = 1:niter
      P = blendlearn(Q, frg, []);
      ll(k) = P.states.mixll;
      if k == 1
        [Q, S] = blendwidenset(P, niter, N, frg);
      else
        [Q, S] = blendwidenset(P, S);
      end
      for i = 1:numel(Q.Facs)
        Q.Facs{i}.LD(1, 1) = Q.Facs{i}.dfm * ratio(i);
      end
    end
    Q.states.dfcs0 = M.states.dfcs0; Q.states.dfm0 = M.states.dfm0;
    [R, mll] = blendrefine(M, frg, [], niter);
    assert(isequal(R, Q));
    assert(mll, ll);
    assert(cellfun(@(F) F.LD(1, 1) / F.dfm, R.Facs), ratio, 1e-14);
    R1 = blendrefine(M, frg, [], niter);   % one output: the same mixture
    assert(isequal(R1, R));
  end
  assert(isequal(M, dyad_twocomp()));
end

function check_refine_iterplot
  global DEBUG DYAD_ITERPLOT_CALLS
  setdata(40);
  M = dyad_twocomp();
  % a replacement iterplot that records its calls
  dir = tempname(); mkdir(dir);
  fid = fopen(fullfile(dir, 'iterplot.m'), 'w');
  fprintf(fid, ['function iterplot(Mix, Prior, pass, itime)\n' ...
                '  global DYAD_ITERPLOT_CALLS TIME\n' ...
                '  DYAD_ITERPLOT_CALLS{end + 1} = {Mix, Prior, pass, itime, nargout, TIME};\n' ...
                'end\n']);
  fclose(fid);
  addpath(dir);
  unwind_protect
    for lvl = {[], 1, 1.9}
      DEBUG = lvl{1}; DYAD_ITERPLOT_CALLS = {};
      blendrefine(M, 1, [], 3);
      assert(isempty(DYAD_ITERPLOT_CALLS));
    end
    clear -global DEBUG;
    DYAD_ITERPLOT_CALLS = {};
    blendrefine(M, 1, [], 3);
    assert(isempty(DYAD_ITERPLOT_CALLS));
    global DEBUG
    DEBUG = 2.5; DYAD_ITERPLOT_CALLS = {};
    [R, mll] = blendrefine(M, 1, [], 3);
    c = DYAD_ITERPLOT_CALLS;
    assert(numel(c), 3);
    assert(cellfun(@(x) x{3}, c), [1 2 3]);
    assert(cellfun(@(x) x{1}.states.mixll, c), mll);
    assert(isequal(c{1}{2}, M));                 % pass 1 starts from the input
    assert(cellfun(@(x) x{5}, c), [0 0 0]);      % called with no output
    assert(c{3}{4}, 40);                         % itime: the last record of a pass
    assert(cellfun(@(x) x{6}, c), [41 41 41]);   % TIME as published after the pass
    DYAD_ITERPLOT_CALLS = {};
    blendrefine(M, 1, [], 1);                    % one pass: no monitoring
    assert(isempty(DYAD_ITERPLOT_CALLS));
    % a monitor that changes the globals: the next pass binds them afresh
    fid = fopen(fullfile(dir, 'iterplot.m'), 'w');
    fprintf(fid, ['function iterplot(varargin)\n  global TIME DATA\n' ...
                  '  DATA = zeros(2, 3); TIME = [];\nend\n']);
    fclose(fid);
    clear iterplot;
    dyad_expect_error(@() blendrefine(M, 1, [], 2), 'blendrefine', 'the global matrix TIME is empty');
    setdata(40);
    % a failing monitor ends the command with a clear message
    fid = fopen(fullfile(dir, 'iterplot.m'), 'w');
    fprintf(fid, 'function iterplot(varargin)\n  error(''broken'');\nend\n');
    fclose(fid);
    clear iterplot;
    dyad_expect_error(@() blendrefine(M, 1, [], 2), 'blendrefine', 'iterplot failed: broken');
  unwind_protect_cleanup
    rmpath(dir);
    confirm_recursive_rmdir(false, 'local');
    rmdir(dir, 's');
    clear iterplot;
    DEBUG = [];
  end_unwind_protect
  % the shipped monitor runs headless and keeps the history of the passes
  DEBUG = 2;
  out = evalc('[R, mll] = blendrefine(M, 1, [], 2);');
  DEBUG = [];
  assert(! isempty(strfind(out, 'iterplot: pass 2')));
end

function check_tally
  global DATA TIME
  setdata(50);
  M = dyad_twocomp();
  e = @(f, msg) dyad_expect_error(f, 'blendtally', msg);
  e(@() blendtally(pointmix()), 'blendtally for estimator only');
  e(@() assert(isstruct(blendtally(pointmix(), []))), 'blendtally for estimator only');
  e(@() assert(isstruct(blendtally(7))), 'blendtally for estimator only');
  e(@() assert(isstruct(blendtally())), 'use: Mix = blendtally(Mix[, ndat])');
  e(@() assert(isstruct(blendtally(M, 51))), 'invalid sample size: ndat = 51, DATA has 50 samples');
  % one record: the predictions of blendlearn's step, nothing learnt
  TIME = 10;
  A = blendtally(M); B = blendtally(A);
  assert(isequal(A, B));
  L = blendlearn(M, 1);
  for f = {'comlls', 'mixll', 'comwgs', 'facwgs'}
    assert(A.states.(f{1}), L.states.(f{1}));
  end
  assert(isequal(A.Facs, M.Facs) && isequal(A.dfcs, M.dfcs));
  assert(A.states.faceps, M.states.faceps);
  assert(TIME, 10);
  % the prior weights are normalised by every entry of dfcs, also one past
  % the components
  O = onecomp(); O.dfcs = 2;
  P = O; P.dfcs = [2 6];
  X = blendtally(O); Y = blendtally(P);
  assert(Y.states.comlls, X.states.comlls - log(4), 1e-12);
  assert(Y.states.mixll, X.states.mixll - log(4), 1e-12);
  assert(blendlearn(P, 1).dfcs, [3 6]);
  % over all data: the totals of the one-record evaluations
  L = blendlearn(M, 1, []);           % some non-zero faceps to keep
  TIME = 33;
  R = blendtally(L, []);
  assert(TIME, 51);
  assert(isequal(R.Facs, L.Facs) && isequal(R.dfcs, L.dfcs));
  assert(R.states.faceps, L.states.faceps);
  ll = 0; llsize = 0; cw = 0; fw = 0;
  for t = 2:50
    TIME = t; X = blendtally(L);
    ll += X.states.mixll; llsize += abs(X.states.mixll);
    cw += X.states.comwgs; fw += X.states.facwgs;
  end
  assert(R.states.mixll, ll, 1e-12 * llsize);
  assert(R.states.comwgs, cw, 1e-12 * 49);
  assert(R.states.facwgs, fw, 1e-12 * 49);
  assert(sum(R.states.comwgs), 49, 1e-10);
  % in place: no output, the caller's array changes
  X = L; TIME = 1;
  blendtally(X, []);
  assert(isequal(X, R));
  X = L; TIME = 10;
  blendtally(X);
  TIME = 10; assert(isequal(X, blendtally(L)));
end

function check_counts
  setdata(40);
  M = dyad_twocomp();
  [s, s0] = blendcounts(M);
  assert([s s0], [4 4]);
  L = blendlearn(M, 1, []);
  [s, s0] = blendcounts(L);
  assert(s, sum(cellfun(@(F) F.dfm, L.Facs)), 1e-12);
  assert(s0, 4);
  % factors named by no component do not count
  F = {termcreate(1, [1; 1]), termcreate(1, [1; 1])};
  F{2}.dfm = 50;
  [s, s0] = blendcounts(blendbuild(F, 1, 1));
  assert([s s0], [1 1]);
  s = blendcounts(M);
  assert(s, 4);
  dyad_expect_error(@() blendcounts(), 'blendcounts', 'use: [s, s0] = blendcounts(Mix)');
  dyad_expect_error(@() blendcounts(3), 'blendcounts', 'use: [s, s0] = blendcounts(Mix)');
end

function check_fork
  global DATA TIME
  setdata(40);
  M = dyad_twocomp();
  % candidates: copies of the factors of component 2 and of factor 1
  Sub = blendbuild({M.Facs{3}, M.Facs{4}, M.Facs{1}}, [1 2; 3 2], [1 1]);
  comps = [2 1; 0 0];
  facsel = [1 2; 3 3];
  e = @(f, msg) dyad_expect_error(f, 'blendfork', msg);
  e(@() blendfork(M, 1, Sub, comps), 'blendfork: invalid use');
  e(@() blendfork(M, 1, Sub, comps, facsel, 1), 'blendfork: invalid use');
  e(@() blendfork(M, 1, Sub, [3; 0], [1 2]), 'invalid component index in comps');
  e(@() blendfork(M, 1, Sub, comps, [1 4; 3 3]), 'invalid factor index in facsel');
  e(@() blendfork(M, 1, Sub, comps, [1 2]), 'facsel must have a row for every column of comps');
  for frg = [1 0.97]
    TIME = 25;
    [A, B] = blendfork(M, frg, Sub, comps, facsel);
    assert(TIME, 41);
    % the same run by one-step commands: Mix learns and is forgotten on
    % every record (also at rate 1); Sub's factors learn with the weights
    % of the chosen components and are forgotten only when frg < 1
    X = M; Y = Sub; tot = 0; ll = 0; llsize = 0;
    for t = 2:40
      TIME = t;
      X = blendlearn(X, 1);
      w = X.states.comwgs;
      X = blendfade(X, frg);
      tot += X.states.comwgs; ll += X.states.mixll; llsize += abs(X.states.mixll);
      for j = 1:2
        for f = facsel(j, :)
          Y.Facs{f} = termlearn(Y.Facs{f}, w(comps(1, j)));
        end
      end
      if frg < 1
        Y = blendfade(Y, frg);
      end
    end
    assert(isequal(A.Facs, X.Facs) && isequal(A.dfcs, X.dfcs));
    assert(isequal(B.Facs, Y.Facs) && isequal(B.dfcs, Y.dfcs));
    assert(isequal(B.states, Sub.states));
    assert(A.states.comwgs, tot, 1e-12 * 39);
    assert(A.states.mixll, ll, 1e-12 * llsize);
  end
  assert(isequal(Sub.dfcs, [1 1]) && isequal(M, dyad_twocomp()));
end

function check_divergence
  global DATA TIME
  setdata(40);
  M = dyad_twocomp();
  % nothing to process when n is not above TIME
  TIME = 30;
  assert(blenddivergence(M, 30), zeros(2));
  assert(blenddivergence(M, 12.5), zeros(2));
  % n - TIME records from maxtd + 1 on, factor predictions in the plain
  % convention (dfm degrees of freedom, no constant)
  TIME = 30.7;
  D = blenddivergence(M, 36);
  assert(TIME, 30.7);
  q = zeros(6, 2);
  for k = 1:6
    t = 1 + k;
    for c = 1:2
      for f = M.coms(c, :)
        F = M.Facs{f};
        d = datavec(F, t);
        [ehat, zeta, D0] = regression(ldexpand(F.LD), d);
        nu = F.dfm;
        q(k, c) += gammaln((nu + 1) / 2) - gammaln(nu / 2) - 0.5 * log(D0 * (1 + zeta)) ...
                   - (nu + 1) / 2 * log(1 + ehat ^ 2 / (D0 * (1 + zeta)));
      end
    end
  end
  X = [0, sum(exp(q(:, 1)) .* (q(:, 1) - q(:, 2))); sum(exp(q(:, 2)) .* (q(:, 2) - q(:, 1))), 0];
  assert(D, X, 1e-9 * norm(X));
  assert(isequal(M, dyad_twocomp()));
  % two identical components: every entry 0
  F = {termcreate(1, [1 0; 1 1]), termcreate(1, [1 0; 1 1])};
  TIME = 1;
  assert(blenddivergence(blendbuild(F, [1; 2], [1 1]), 20), zeros(2));
  e = @(f, msg) dyad_expect_error(f, 'blenddivergence', msg);
  e(@() blenddivergence(M), 'use: D = blenddivergence(Mix, n)');
  e(@() blenddivergence(M, 'x'), 'use: D = blenddivergence(Mix, n)');
  TIME = 1;
  e(@() blenddivergence(M, 200), 'data pointer outside limits: TIME = 41, DATA has 40 samples');
end

function check_help
  for c = {'blendlearn', 'blendrefine', 'blendtally', 'blendcounts', 'blendfork', ...
           'blenddivergence', 'iterplot'}
    h = evalc(['help ' c{1}]);
    assert(! isempty(strfind(h, [c{1} '('])), c{1});
  end
end

% ------------------------------------------------------------ helpers

function V = ldexpand(LD)
  L = tril(LD, -1) + eye(rows(LD));
  V = L' * diag(diag(LD)) * L;
end

function [ehat, zeta, D0] = regression(V, d)
  Vpp = V(2:end, 2:end); Vpy = V(2:end, 1); psi = d(2:end);
  th = Vpp \ Vpy;
  ehat = d(1) - th' * psi;
  zeta = psi' * (Vpp \ psi);
  D0 = V(1, 1) - Vpy' * th;
end

function d = datavec(F, t)
  global DATA
  d = zeros(1 + columns(F.str), 1);
  d(1) = DATA(F.ychn, t);
  for k = 1:columns(F.str)
    if F.str(1, k) == 0
      d(k + 1) = F.str(2, k);
    else
      d(k + 1) = DATA(F.str(1, k), t - F.str(2, k));
    end
  end
end
