% Estimation over 10^6 records: blendlearn in memory and streamed from a
% file, against an idiomatic m-code implementation of the same recursion
% (recursive least squares per factor, vectorised over the factors, Student-t
% predictives, log-sum-exp). Mixture: 3 components x 2 factors, 5
% regressors per factor. The m-code runs a shorter stretch of the same data
% (its cost per record does not depend on the length); records per second
% are compared. A second m-code row keeps the statistics as the plug-in does
% (LD factors updated by dyadic reduction, row operations vectorised).
1;

function [Mix, S] = bench_mixture()
  s1 = [1 1 2 2 0; 1 2 1 2 1];   % y1 on y1(t-1), y1(t-2), y2(t-1), y2(t-2), 1
  s2 = [1 1 2 2 0; 0 1 1 2 1];   % y2 on y1(t), y1(t-1), y2(t-1), y2(t-2), 1
  F = {};
  for c = 1:3
    a = termcreate(1, s1); b = termcreate(2, s2);
    a.LD(1, 1) = 0.01 * c ^ 2; b.LD(1, 1) = 0.02 * c ^ 2;
    F = [F {a b}];
  end
  Mix = blendbuild(F, [1 2; 3 4; 5 6], [1 1 1]);
  S = {s1, s2};
end

function D = bench_data(n)
  rs = randn('state'); randn('state', 3);
  e = randn(2, n);
  randn('state', rs);
  D = zeros(2, n);
  g = [0.1 0.4 1.0];
  for t = 3:n
    c = 1 + mod(floor(t / 97), 3);
    D(1, t) = 0.6 * D(1, t-1) - 0.2 * D(1, t-2) + 0.1 * D(2, t-1) + g(c) * e(1, t);
    D(2, t) = 0.3 * D(1, t) + 0.5 * D(2, t-1) + 0.2 + g(4 - c) * e(2, t);
  end
end

function [tot, st] = mcode_learn(Mix, S, D, T)
  % The quasi-Bayes recursion in m-code. Each factor keeps its estimate th,
  % the covariance P = inv(Vpsipsi), the least-squares remainder D0 and the
  % degrees of freedom nu; the six factors are updated together.
  coms = Mix.coms; [ncom, nf] = size(coms); nfac = numel(Mix.Facs);
  n = columns(S{1}); m = rows(D);
  th = zeros(n, nfac); P = zeros(n, n, nfac); D0 = zeros(1, nfac); nu = zeros(1, nfac);
  rowch = zeros(n, nfac); rowdl = zeros(n, nfac); isc = false(n, nfac); ych = zeros(1, nfac);
  for f = 1:nfac
    F = Mix.Facs{f};
    LD = F.LD; L = tril(LD, -1) + eye(n + 1); V = L' * diag(diag(LD)) * L;
    P(:, :, f) = inv(V(2:end, 2:end));
    th(:, f) = P(:, :, f) * V(2:end, 1);
    D0(f) = V(1, 1) - V(1, 2:end) * th(:, f);
    nu(f) = F.dfm;
    rowch(:, f) = F.str(1, :)'; rowdl(:, f) = F.str(2, :)'; isc(:, f) = F.str(1, :)' == 0;
    ych(f) = F.ychn;
  end
  inc = zeros(ncom, nfac);   % component-factor incidence
  for c = 1:ncom
    inc(c, unique(coms(c, :))) = 1;
  end
  cst = rowdl .* isc;
  rowch(isc) = 1; rowdl(isc) = 0;
  dfcs = Mix.dfcs;
  tot = struct('comlls', zeros(1, ncom), 'comwgs', zeros(1, ncom), ...
               'facwgs', zeros(1, nfac), 'faceps', zeros(1, nfac), 'mixll', 0);
  maxtd = Mix.states.maxtd;
  for t = maxtd + 1:T
    Psi = D(rowch + (t - rowdl - 1) * m);
    Psi(isc) = cst(isc);
    y = D(ych + (t - 1) * m);
    e = y - sum(th .* Psi, 1);
    PPsi = reshape(sum(P .* reshape(Psi, 1, n, nfac), 2), n, nfac);
    zeta = sum(Psi .* PPsi, 1);
    s2 = D0 .* (1 + zeta);
    v = nu + 2;
    lp = gammaln((v + 1) / 2) - gammaln(v / 2) - 0.572365 - 0.5 * log(s2) ...
         - (v + 1) / 2 .* log(1 + e .^ 2 ./ s2);
    comlls = sum(reshape(lp(coms), ncom, nf), 2)' + log(dfcs) - log(sum(dfcs));
    mx = max(comlls);
    mixll = mx + log(sum(exp(comlls - mx)));
    comwgs = exp(comlls - mx); comwgs = comwgs / sum(comwgs);
    w = comwgs * inc;
    g = w ./ (1 + w .* zeta);
    faceps = sqrt(g) .* e;
    th = th + PPsi .* (g .* e);
    P = P - reshape(PPsi, n, 1, nfac) .* reshape(PPsi, 1, n, nfac) .* reshape(g, 1, 1, nfac);
    D0 = D0 + g .* e .^ 2;
    nu = nu + w;
    dfcs = dfcs + comwgs;
    tot.comlls += comlls; tot.comwgs += comwgs; tot.facwgs += w;
    tot.faceps += faceps .^ 2; tot.mixll += mixll;
  end
  st = struct('D0', D0, 'nu', nu, 'dfcs', dfcs);
end

function [LD, r] = mcode_ldupdt(LD, d, w)
  % LD := LD + w*d*d' by dyadic reduction, rows from the last to the first;
  % r is the normalised prediction error sqrt(w)*d(1) as reduced.
  if abs(w) < 2.2e-16
    w = 0;
  end
  for i = numel(d):-1:1
    p = d(i);
    if i == 1
      r = sqrt(w) * p;
    end
    if abs(p) > 2.22045e-16
      dl = LD(i, i); dln = dl + w * p ^ 2;
      j = 1:i - 1;
      d(j) = d(j) - p * LD(i, j)';
      LD(i, j) = LD(i, j) + (w * p / dln) * d(j)';
      w = w * dl / dln;
      LD(i, i) = dln;
    end
  end
end

function ll = mcode_lognorm(LD, nu)
  dg = diag(LD);
  ll = gammaln(nu / 2) - nu / 2 * log(dg(1)) - 0.5 * sum(log(dg(2:end) + 1e-16));
end

function tot = mcode_learn_ld(Mix, D, T)
  % The same recursion on LD factors, as the plug-in computes it.
  coms = Mix.coms; [ncom, nf] = size(coms); nfac = numel(Mix.Facs);
  LDs = cellfun(@(F) F.LD, Mix.Facs, 'UniformOutput', false);
  nu = cellfun(@(F) F.dfm, Mix.Facs);
  strs = cellfun(@(F) F.str, Mix.Facs, 'UniformOutput', false);
  ych = cellfun(@(F) F.ychn, Mix.Facs);
  inc = zeros(ncom, nfac);
  for c = 1:ncom
    inc(c, unique(coms(c, :))) = 1;
  end
  dfcs = Mix.dfcs;
  tot = struct('comwgs', zeros(1, ncom), 'mixll', 0);
  lp = zeros(1, nfac); dv = cell(1, nfac);
  for t = Mix.states.maxtd + 1:T
    for f = 1:nfac
      s = strs{f};
      psi = s(2, :)';
      c = s(1, :) != 0;
      psi(c) = D(s(1, c) + (t - s(2, c) - 1) * rows(D));
      dv{f} = [D(ych(f), t); psi];
      lp(f) = mcode_lognorm(mcode_ldupdt(LDs{f}, dv{f}, 1), nu(f) + 3) ...
              - mcode_lognorm(LDs{f}, nu(f) + 2) - 0.572365;
    end
    comlls = sum(reshape(lp(coms), ncom, nf), 2)' + log(dfcs) - log(sum(dfcs));
    mx = max(comlls);
    mixll = mx + log(sum(exp(comlls - mx)));
    comwgs = exp(comlls - mx); comwgs = comwgs / sum(comwgs);
    w = comwgs * inc;
    for f = 1:nfac
      LDs{f} = mcode_ldupdt(LDs{f}, dv{f}, w(f));
    end
    nu = nu + w;
    dfcs = dfcs + comwgs;
    tot.comwgs += comwgs; tot.mixll += mixll;
  end
end

global DATA TIME
N = 1e6;
Nm = 5000;
[Mix, S] = bench_mixture();
DATA = bench_data(N);
Full = DATA;
file = [tempname() '.bin'];
fid = fopen(file, 'wb'); fwrite(fid, Full, 'double'); fclose(fid);

% The machine's speed varies from second to second (a shared host), so the
% m-code recursion (over the first Nm records: its cost per record does not
% depend on the length), blendlearn in memory and blendlearn streamed from
% the file (through a window of 1000 columns) run in turn, five times each
% (about half a second per run), and the fastest run of each is compared.
reps = 5;
tms = zeros(1, reps); tcs = zeros(1, reps); tfs = zeros(1, reps);
for k = 1:reps
  DATA = Full;
  tic; [tot, st] = mcode_learn(Mix, S, DATA, Nm); tms(k) = toc;
  TIME = 1;
  tic; Est = blendlearn(Mix, 1, N); tcs(k) = toc;
  DATA = zeros(2, 1000);
  TIME = 1;
  tic; Est2 = blendlearn(Mix, 1, {file, []}); tfs(k) = toc;
end
delete(file);
DATA = Full;
tm = min(tms); tc = min(tcs); tf = min(tfs);
same = isequal(Est2.states.mixll, Est.states.mixll) && isequal(Est2.Facs, Est.Facs);

% a check that the m-code computes what blendlearn does
TIME = 1;
Short = blendlearn(Mix, 1, Nm);
rel = abs(Short.states.mixll - tot.mixll) / abs(tot.mixll);
printf('m-code and blendlearn over %d records: mixll %.10g and %.10g (relative difference %.1e)\n', ...
       Nm, tot.mixll, Short.states.mixll, rel);

Nl = 3000;
tic; totl = mcode_learn_ld(Mix, DATA, Nl); tl = toc;
TIME = 1;
Shortl = blendlearn(Mix, 1, Nl);
printf('m-code on LD factors and blendlearn over %d records: relative difference of mixll %.1e\n', ...
       Nl, abs(Shortl.states.mixll - totl.mixll) / abs(totl.mixll));

printf('\n%-32s %9s %s\n', 'run', 'records', 'records/s, run by run');
printf('%-32s %9d %s\n', 'm-code recursion', Nm - 2, sprintf(' %8.0f', (Nm - 2) ./ tms));
printf('%-32s %9d %s\n', 'blendlearn, in memory', N - 2, sprintf(' %8.0f', (N - 2) ./ tcs));
printf('%-32s %9d %s\n', 'blendlearn, streamed from file', N - 2, sprintf(' %8.0f', (N - 2) ./ tfs));
printf('%-32s %9d  %8.0f\n', 'm-code recursion on LD factors', Nl - 2, (Nl - 2) / tl);
printf('\nfastest runs, records/s: m-code %.0f, in memory %.0f, streamed %.0f\n', ...
       (Nm - 2) / tm, (N - 2) / tc, (N - 2) / tf);
printf('blendlearn in memory / m-code: %.0fx faster (target: at least 200x)\n', ...
       ((N - 2) / tc) / ((Nm - 2) / tm));
printf('blendlearn in memory / m-code on LD factors: %.0fx faster\n', ((N - 2) / tc) / ((Nl - 2) / tl));
printf('streamed / in memory: %.2f, fastest runs (target: within 1.2); run by run: %s\n', ...
       tf / tc, sprintf(' %.2f', tfs ./ tcs));
printf('streamed run identical to the in-memory run: %d\n', same);
