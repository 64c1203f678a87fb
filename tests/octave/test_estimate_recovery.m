function checks = test_estimate_recovery
  % On 20 000 records simulated from a known two-component mixture of
  % two-channel ARX components, blendrefine from a broad prior recovers the
  % component weights, the regression coefficients and the noise variances.
  checks = {@check_recovery};
end

function check_recovery
  global DATA TIME DEBUG DYAD_RECOVERY_PASSES
  [DATA, labels, p] = estimate_simdata(20000, 17);
  TIME = 1;
  % broad prior: coefficient variance 1e6, one degree of freedom; the two
  % components differ only in their prior noise variance
  Prior = dyad_broadprior();
  % The estimate of every pass reaches the monitor; the result itself is
  % the last estimate flattened, with the prior's noise scale.
  dir = tempname(); mkdir(dir);
  fid = fopen(fullfile(dir, 'iterplot.m'), 'w');
  fprintf(fid, ['function iterplot(Mix, Prior, pass, itime)\n' ...
                '  global DYAD_RECOVERY_PASSES\n' ...
                '  DYAD_RECOVERY_PASSES{pass} = Mix;\n' ...
                'end\n']);
  fclose(fid);
  addpath(dir);
  unwind_protect
    DEBUG = 2; DYAD_RECOVERY_PASSES = {};
    [R, mll] = blendrefine(Prior, 1, [], 2);
  unwind_protect_cleanup
    DEBUG = [];
    rmpath(dir);
    confirm_recursive_rmdir(false, 'local');
    rmdir(dir, 's');
    clear iterplot;
  end_unwind_protect
  Est = DYAD_RECOVERY_PASSES{2};
  assert(mll(2), Est.states.mixll);
  % the log-likelihood of the second pass is within 1% of that of the true
  % mixture on the same data
  D = DATA;
  npdf = @(x, m, s) exp(-0.5 * ((x - m) / s) .^ 2) / (s * sqrt(2 * pi));
  t = 2:columns(D);
  dens = 0;
  for c = 1:2
    m1 = p.a1(c) * D(1, t - 1) + p.k1(c);
    m2 = p.b2(c) * D(1, t) + p.a2(c) * D(2, t - 1) + p.k2(c);
    dens = dens + p.w(c) * npdf(D(1, t), m1, p.s1(c)) .* npdf(D(2, t), m2, p.s2(c));
  end
  truell = sum(log(dens));
  assert(abs(mll(2) - truell) < 0.01 * abs(truell), sprintf('%g against %g', mll(2), truell));
  % match the estimated components to the true ones by the constant of y1
  th = @(F) (tril(F.LD(2:end, 2:end), -1) + eye(rows(F.LD) - 1)) \ F.LD(2:end, 1);
  k1 = [th(Est.Facs{1})(2), th(Est.Facs{3})(2)];
  order = [1 2];
  if abs(k1(1) - p.k1(1)) > abs(k1(2) - p.k1(1))
    order = [2 1];
  end
  w = Est.dfcs / sum(Est.dfcs);
  for c = 1:2
    e = order(c);
    f1 = Est.Facs{Est.coms(e, 1)}; f2 = Est.Facs{Est.coms(e, 2)};
    got = [w(e), th(f1)', th(f2)', f1.LD(1, 1) / f1.dfm, f2.LD(1, 1) / f2.dfm];
    want = [p.w(c), p.a1(c), p.k1(c), p.b2(c), p.a2(c), p.k2(c), p.s1(c) ^ 2, p.s2(c) ^ 2];
    % weights to 0.01, coefficients to 0.03, noise variances to 5%
    tol = [0.01, 0.03 * ones(1, 5), 0.05 * want(7:8)];
    if any(abs(got - want) > tol)
      error('component %d: got %s, want %s', c, mat2str(got, 4), mat2str(want, 4));
    end
    % the returned mixture keeps the coefficients of the pass
    assert(th(R.Facs{R.coms(e, 1)}), th(f1), 1e-10);
    assert(th(R.Facs{R.coms(e, 2)}), th(f2), 1e-10);
  end
end
