function [Mix, info] = blendfit(Template, K, varargin)
  % BLENDFIT  Fit a mixture of ARX factors to data, started from the data.
  %
  %   Mix = blendfit(Template, K)
  %   [Mix, info] = blendfit(Template, K, 'Name', value, ...)
  %
  %   Fits a mixture of K components, each a product of the factors of
  %   Template, to the records of the global DATA, without a hand-made
  %   prior. Every replicate starts from the data: the data vectors of the
  %   records (the modelled values and their regressors, each scaled to unit
  %   spread) are seeded by k-means++, every record goes to its nearest seed,
  %   and each component's first statistics are those of its records. Passes
  %   over the data then alternate the component weights of every record
  %   (their posterior probabilities under the current estimates) and the
  %   weighted least-squares statistics with the weights of the components,
  %   until the log-likelihood per record changes by less than 'Tol'. Of
  %   the replicates, the one with the highest log-likelihood is kept. On
  %   more than 20000 records the replicates run on 10000 of them drawn at
  %   random (by the seed), and the kept one then runs on all records from
  %   where it ended; info's passes and loglik are those of that run.
  %
  %   The noise scale of the prior of every factor is the estimate itself
  %   (taken anew at every pass), unless a mixture given as Template sets
  %   it (LD(1,1)/dfm other than the 1e-4 of termcreate's default): then it
  %   is used as given. The prior carries the template's dfm per factor and
  %   a count of 1 per component (a mixture template: its dfcs(1)).
  %
  %   The result counts each record once: it is the prior plus every record
  %   added with its weight for each component, so blendcounts(Mix) gives
  %   the prior's dfm total plus the number of records (times the number of
  %   factors per component), sum(Mix.dfcs) the prior's count plus the
  %   number of records. The information of every factor's coefficients
  %   is the observed information of the fit (the information of the
  %   weighted records less what is lost by not knowing which component
  %   made each record), so blendsummary(Mix) gives the standard errors of
  %   maximum likelihood; the coefficients, noise variances and counts are
  %   those of the weighted records.
  %   Mix can be passed on to blendlearn for more data, to blendtopoint,
  %   blendsummary, blendproject and the design commands. Its states hold
  %   the totals of blendtally over the data (mixll: the log-likelihood of
  %   the data under the fixed Mix, with its predictive densities).
  %
  %   Inputs
  %     Template  the structure of one component: a cell of factors in
  %               statistics form, one per modelled channel (termcreate
  %               makes them; their str says which regressors), or a
  %               mixture (types 21 to 24) whose first component's factors
  %               give the structure
  %     K         number of components, or a row of candidates (1:4): each
  %               is fitted and the best by 'Criterion' is kept
  %
  %   Options (name-value pairs, names in any case)
  %     'Replicates'  starts from different seedings, the best kept (5)
  %     'MaxPasses'   most passes of a replicate (100)
  %     'Tol'         convergence: change of the log-likelihood per record
  %                   between passes (1e-6)
  %     'Forget'      forgetting factor, 0 < Forget <= 1 (1): record t of N
  %                   weighs Forget^(N-t) in every pass
  %     'Data'        data selection as for blendlearn: [] (all of DATA),
  %                   a last sample n, or {file, x} (a file of raw doubles,
  %                   rows(DATA) values a sample: the passes read it whole
  %                   into memory, the closing blendtally run streams it
  %                   through DATA); records maxtd+1 to the end
  %     'Seed'        seed of the starts, an integer >= 0 (0): the same seed
  %                   gives the same result bit for bit; the caller's rand
  %                   state is left as it was
  %     'Criterion'   for several K: 'evidence' (default), higher is
  %                   better: an approximation of the log marginal
  %                   likelihood of the data, the marginal likelihood of
  %                   the records weighted by their final component weights
  %                   (termscore of every factor over its prior, and the
  %                   Dirichlet counts) plus the entropy of those weights
  %                   and log K!; or 'bic', lower is better: -2*loglik +
  %                   (free parameters)*log(records), with K*(coefficients
  %                   + noise variances) + K - 1 free parameters
  %     'Display'     'off' (default), 'final' (one line per K) or 'iter'
  %                   (one line per pass and replicate: pass, log-likelihood
  %                   and its change)
  %     'Missing'     'error' (default): a record whose data vector holds
  %                   NaN or Inf ends the call; 'skip': a factor whose data
  %                   vector at a record is not finite is left out of that
  %                   record, as blendlearn(..., 'Missing', 'skip') does:
  %                   its statistics take nothing from the record, and the
  %                   record's component weights use only the factors whose
  %                   data vectors are complete (the others are marginalised
  %                   out). A record with no complete factor changes
  %                   nothing (no count, no statistic, no log-likelihood).
  %                   The seeding fills a missing value with the mean of
  %                   its column. The skipped factor updates of the result
  %                   (each of its factors at each record it leaves out:
  %                   K per factor of the template and record) are counted
  %                   in info.skipped and given in the warning dyad:missing,
  %                   "blendfit: N factor updates skipped: their data vectors
  %                   hold NaN or Inf"; the states of the result are those
  %                   of blendtally(Mix, Data, 'Missing', 'skip')
  %
  %   Outputs
  %     Mix   type-21 estimate with the chosen number of components
  %     info  structure with fields
  %       K           the number of components chosen
  %       candidates  the K tried (a row)
  %       criterion   the criterion of every candidate, in that order
  %       loglik      row: log-likelihood of the data after every pass of
  %                   the kept replicate of the chosen K (Gaussian densities
  %                   at the current estimates; weighted by the forgetting)
  %       passes      number of passes of that replicate
  %       converged   true when it met 'Tol' within 'MaxPasses' (otherwise
  %                   the warning dyad:blendfit:maxpasses)
  %       replicates  number of replicates of every K
  %       seed        the seed used
  %       skipped     factor updates skipped for missing values (0 unless
  %                   'Missing' is 'skip')
  %       time        seconds taken
  %
  %   TIME is left one past the last record, as after a blendlearn run; an
  %   error or Ctrl-C leaves it as it was before the call. Ctrl-C stops the
  %   fit between two statements of a pass, within a fraction of a second.
  %
  %   Example
  %     global DATA TIME
  %     randn('state', 5); DATA = [randn(1, 300), 4 + randn(1, 300)]; TIME = 1;
  %     [Mix, info] = blendfit({termcreate(1, [0; 1])}, 2);
  %     blendsummary(Mix)          % levels near 0 and 4, weights 0.5 each
  %     [Mix, info] = blendfit({termcreate(1, [0; 1])}, 1:3);
  %     info.K                     % 2
  %     % a switching AR(1) with a constant: y(t) on y(t-1) and 1
  %     Mix = blendfit({termcreate(1, [1 0; 1 1])}, 2, 'Replicates', 10);
  %
  %   Errors ("blendfit: " and one of; identifier dyad:blendfit)
  %     "use: [Mix, info] = blendfit(Template, K, 'Name', value, ...)"
  %     "K must be a row of positive integers"
  %     "the template is empty"
  %     "the template must be a cell of factors or a mixture"
  %     "factor <k> of the template: a factor in statistics form is expected"
  %     "the template models channel <c> twice"
  %     "options must be given as name-value pairs"
  %     "option names must be text"
  %     "unknown option '<name>'"
  %     "'<name>' must be <what>"
  %     "the global DATA must be a real matrix"
  %     "channel <c> is not a row of DATA"
  %     "the data (<n> samples) are shorter than the structure's delays (<d>) plus a record"
  %     "the data hold NaN or Inf in the records used"
  %     "no record holds a finite data vector of any factor"
  %     "K = <k> is more than the <n> records"
  %     "ndat must have 2 cells", "file not found" and the data messages
  %     of blendlearn; the warnings dyad:blendfit:maxpasses and
  %     dyad:missing ('Missing', 'skip')
  %
  %   See also blendlearn, blendrefine, blendsummary, blendcounts, blendtally.

  t0 = tic;
  if nargin < 2 || nargout > 2
    fail('use: [Mix, info] = blendfit(Template, K, ''Name'', value, ...)');
  end
  opt = options(varargin);
  if ! (isnumeric(K) && isreal(K) && ! isempty(K) && isvector(K) && all(isfinite(K(:))) ...
        && all(K(:) >= 1) && all(K(:) == fix(K(:))))
    fail('K must be a row of positive integers');
  end
  cand = unique(double(K(:)'), 'stable');
  [prior, count0] = template(Template);
  nf = numel(prior);

  global DATA TIME
  time0 = TIME;
  [X, last, ndat] = dataof(opt.Data, DATA);
  maxtd = 0;
  for f = 1:nf
    s = prior{f}.str;
    for k = 1:columns(s)
      if s(1, k) != 0
        maxtd = max(maxtd, fix(s(2, k)));
      end
    end
    chans = [fix(prior{f}.ychn), fix(s(1, s(1, :) != 0))];
    bad = chans(chans > rows(X));
    if ! isempty(bad)
      fail(sprintf('channel %d is not a row of DATA', bad(1)));
    end
  end
  N = last - maxtd;
  if N < 1
    fail(sprintf('the data (%d samples) are shorter than the structure''s delays (%d) plus a record', ...
                 last, maxtd));
  end
  [E, OK] = design(prior, X, maxtd + 1, last, strcmp(opt.Missing, 'skip'));
  if max(cand) > N
    fail(sprintf('K = %d is more than the %d records', max(cand), N));
  end
  g = ones(N, 1);
  if opt.Forget < 1
    g = opt.Forget .^ (N - (1:N)');
  end

  oldstate = rand('state');
  unwind_protect
    crit = zeros(1, numel(cand));
    fits = cell(1, numel(cand));
    for i = 1:numel(cand)
      rand('state', opt.Seed);
      fits{i} = fitk(E, OK, prior, count0, cand(i), g, opt);
      if numel(cand) == 1
        crit(i) = NaN;
      elseif strcmp(opt.Criterion, 'bic')
        crit(i) = -2 * fits{i}.ll + fits{i}.npar * log(N);
      else
        crit(i) = evidence(record(prior, count0, fits{i}), prior, count0, fits{i});
      end
      if strcmp(opt.Display, 'final') || strcmp(opt.Display, 'iter')
        printf('blendfit: K = %d: log-likelihood %.10g after %d passes (replicate %d of %d)', ...
               cand(i), fits{i}.ll, fits{i}.passes, fits{i}.replicate, opt.Replicates);
        if numel(cand) > 1
          printf(', %s %.10g', opt.Criterion, crit(i));
        end
        printf('\n');
      end
    end
    if numel(cand) == 1
      best = 1;
    elseif strcmp(opt.Criterion, 'bic')
      [~, best] = min(crit);
    else
      [~, best] = max(crit);
    end
    fit = fits{best};
    Mix = record(prior, count0, fit);
    Mix = honest(Mix, E, OK, g, fit);
    % the states of the result: totals of the fixed mixture over the data
    % (the skipped records are told of once, below, as blendfit's)
    w = warning('off', 'dyad:missing');
    unwind_protect
      Mix = blendtally(Mix, ndat, 'Missing', opt.Missing);
    unwind_protect_cleanup
      warning(w);
    end_unwind_protect
    ok = true;
  unwind_protect_cleanup
    rand('state', oldstate);
    if ! exist('ok', 'var')
      TIME = time0;
    end
  end_unwind_protect
  TIME = last + 1;
  % every factor of the result at every record its data vector leaves out
  skipped = cand(best) * sum(cellfun(@(k) sum(! k), OK));
  if skipped == 1
    warning('dyad:missing', 'blendfit: 1 factor update skipped: its data vector holds NaN or Inf');
  elseif skipped > 1
    warning('dyad:missing', 'blendfit: %d factor updates skipped: their data vectors hold NaN or Inf', ...
            skipped);
  end
  if ! fit.converged
    warning('dyad:blendfit:maxpasses', ...
            'blendfit: no convergence within %d passes (last change of the log-likelihood per record %.3g, Tol %.3g)', ...
            opt.MaxPasses, fit.lastchange, opt.Tol);
  end
  if strcmp(opt.Display, 'final') || strcmp(opt.Display, 'iter')
    if numel(cand) > 1
      printf('blendfit: K = %d chosen by %s\n', cand(best), opt.Criterion);
    end
  end
  info = struct('K', cand(best), 'candidates', cand, 'criterion', crit, ...
                'loglik', fit.trace, 'passes', fit.passes, 'converged', fit.converged, ...
                'replicates', opt.Replicates, 'seed', opt.Seed, 'skipped', skipped, ...
                'time', toc(t0));
end

function fail(msg)
  error('dyad:blendfit', 'blendfit: %s', msg);
end

% Every option, its default and its test, in one place.
function opt = options(args)
  opt = struct('Replicates', 5, 'MaxPasses', 100, 'Tol', 1e-6, 'Forget', 1, ...
               'Data', [], 'Seed', 0, 'Criterion', 'evidence', 'Display', 'off', ...
               'Missing', 'error');
  names = fieldnames(opt);
  if mod(numel(args), 2) != 0
    fail('options must be given as name-value pairs');
  end
  for k = 1:2:numel(args)
    name = args{k};
    value = args{k + 1};
    if ! (ischar(name) && isrow(name))
      fail('option names must be text');
    end
    hit = find(strcmpi(name, names));
    if isempty(hit)
      fail(sprintf('unknown option ''%s''', name));
    end
    name = names{hit};
    switch name
      case 'Replicates'
        ok = isint(value) && value >= 1;
        what = 'a positive integer';
      case 'MaxPasses'
        ok = isint(value) && value >= 1;
        what = 'a positive integer';
      case 'Tol'
        ok = isrealscalar(value) && value >= 0;
        what = 'a number >= 0';
      case 'Forget'
        ok = isrealscalar(value) && value > 0 && value <= 1;
        what = 'a number in (0, 1]';
      case 'Data'
        ok = isempty(value) || iscell(value) || (isrealscalar(value) && value == fix(value));
        what = '[], a last sample or a {file, x} cell';
      case 'Seed'
        ok = isint(value) && value >= 0 && value < 2^32;
        what = 'an integer from 0 to 2^32-1';
      case 'Criterion'
        ok = ischar(value) && any(strcmpi(value, {'evidence', 'bic'}));
        what = '''evidence'' or ''bic''';
        if ok, value = lower(value); end
      case 'Display'
        ok = ischar(value) && any(strcmpi(value, {'off', 'final', 'iter'}));
        what = '''off'', ''final'' or ''iter''';
        if ok, value = lower(value); end
      case 'Missing'
        ok = ischar(value) && any(strcmpi(value, {'error', 'skip'}));
        what = '''error'' or ''skip''';
        if ok, value = lower(value); end
    end
    if ! ok
      fail(sprintf('''%s'' must be %s', name, what));
    end
    if isnumeric(value) && ! isempty(value)
      value = double(value);
    end
    opt.(name) = value;
  end
end

function t = isrealscalar(v)
  t = isnumeric(v) && isreal(v) && isscalar(v) && isfinite(v);
end

function t = isint(v)
  t = isrealscalar(v) && v == fix(v);
end

% The prior factors of one component and the prior count of a component.
function [prior, count0] = template(T)
  count0 = 1;
  given = false;
  if isstruct(T) && isscalar(T) && isfield(T, 'type') && (isfield(T, 'Facs') || isfield(T, 'Coms'))
    ty = T.type;
    if ! (isnumeric(ty) && ! isempty(ty) && any(fix(double(ty(1))) == 21:24))
      fail('the template must be a cell of factors or a mixture');
    end
    if fix(double(ty(1))) != 21
      % the statistics form of the mixture, without any data
      global TIME DATA
      keep = {TIME, DATA};
      if isempty(DATA), DATA = 0; end
      if isempty(TIME), TIME = 1; end
      w = warning('off', 'dyad:blendlearn:norecords');
      unwind_protect
        T = blendlearn(T, 1, 0);
      unwind_protect_cleanup
        warning(w);
        [TIME, DATA] = keep{:};
      end_unwind_protect
    end
    if ! (isfield(T, 'coms') && isnumeric(T.coms) && ! isempty(T.coms) && iscell(T.Facs))
      fail('the template is empty');
    end
    row = fix(double(T.coms(1, :)));
    row = row(row != 0);
    if any(row < 1 | row > numel(T.Facs))
      fail('the template must be a cell of factors or a mixture');
    end
    facs = T.Facs(row);
    if isfield(T, 'dfcs') && isnumeric(T.dfcs) && ! isempty(T.dfcs) && isfinite(T.dfcs(1)) && T.dfcs(1) > 0
      count0 = double(T.dfcs(1));
    end
    given = true;
  elseif iscell(T)
    facs = T(:)';
  elseif isstruct(T) && isscalar(T) && isfield(T, 'LD')
    facs = {T};
  else
    fail('the template must be a cell of factors or a mixture');
  end
  if isempty(facs)
    fail('the template is empty');
  end
  prior = cell(1, numel(facs));
  seen = [];
  for f = 1:numel(facs)
    F = facs{f};
    if ! (isstruct(F) && isscalar(F) && all(isfield(F, {'ychn', 'str', 'dfm', 'type', 'LD'})) ...
          && isrealscalar(F.ychn) && F.ychn >= 1 && isrealscalar(F.dfm) && F.dfm > 0 ...
          && isrealscalar(F.type) && fix(F.type) == 1 ...
          && isnumeric(F.str) && isreal(F.str) && all(isfinite(F.str(:))) ...
          && (isempty(F.str) || rows(F.str) == 2) ...
          && isnumeric(F.LD) && isreal(F.LD) && all(isfinite(F.LD(:))) ...
          && isequal(size(F.LD), (columns(F.str) + 1) * [1 1]) && all(diag(F.LD) > 0))
      fail(sprintf('factor %d of the template: a factor in statistics form is expected', f));
    end
    if isempty(F.str)
      F.str = zeros(2, 0);
    end
    if any(F.str(:) < 0)
      fail(sprintf('factor %d of the template: a factor in statistics form is expected', f));
    end
    c = fix(F.ychn);
    if any(seen == c)
      fail(sprintf('the template models channel %d twice', c));
    end
    seen(end + 1) = c;
    p = struct('ychn', double(F.ychn), 'str', double(F.str), 'dfm', double(F.dfm), ...
               'type', 1, 'LD', double(F.LD));
    % a noise scale set by a mixture template is kept; otherwise it is
    % taken from the data
    p.fixednoise = given && abs(p.LD(1, 1) / p.dfm - 1e-4) > 1e-12;
    prior{f} = p;
  end
end

% The data the fit reads: X (channels x samples) and the last sample.
function [X, last, ndat] = dataof(sel, DATA)
  ndat = sel;
  if iscell(sel)
    if numel(sel) != 2
      error('dyad:blendfit', 'blendfit: ndat must have 2 cells');
    end
    name = sel{1};
    if ! ischar(name)
      error('dyad:blendfit', 'blendfit: the file name in ndat must be text');
    end
    if ! (isnumeric(DATA) && isreal(DATA) && ! isempty(DATA))
      fail('the global DATA must be a real matrix');
    end
    [fid, msg] = fopen(name, 'rb');
    if fid < 0 || isfolder(name)
      if fid >= 0, fclose(fid); end
      error('dyad:blendfit', 'blendfit: file not found');
    end
    m = rows(DATA);
    X = fread(fid, Inf, 'double');
    fclose(fid);
    n = floor(numel(X) / m);
    X = reshape(X(1:n * m), m, n);
    last = n;
  else
    if ! (isnumeric(DATA) && isreal(DATA) && ndims(DATA) == 2)
      fail('the global DATA must be a real matrix');
    end
    X = double(DATA);
    if isempty(sel)
      last = columns(X);
    else
      last = fix(sel);
      if last > columns(X) || last < 0
        error('dyad:blendfit', 'blendfit: invalid sample size');
      end
    end
  end
end

% The data vectors [y, regressors] of every factor over records t0..t1:
% E{f} is (records) x (1 + columns of str). OK{f} (records x 1, 0 or 1)
% marks the records whose data vector of factor f is finite; with skip,
% the others are set to 0 (and take no weight), without it they are
% refused.
function [E, OK] = design(prior, X, t0, t1, skip)
  t = (t0:t1)';
  E = cell(1, numel(prior));
  OK = cell(1, numel(prior));
  for f = 1:numel(prior)
    s = prior{f}.str;
    e = zeros(numel(t), columns(s) + 1);
    e(:, 1) = X(fix(prior{f}.ychn), t)';
    for k = 1:columns(s)
      if s(1, k) == 0
        e(:, k + 1) = s(2, k);
      else
        e(:, k + 1) = X(fix(s(1, k)), t - fix(s(2, k)))';
      end
    end
    OK{f} = double(all(isfinite(e), 2));
    if ! all(OK{f})
      if ! skip
        fail('the data hold NaN or Inf in the records used');
      end
      e(! OK{f}, :) = 0;
    end
    E{f} = e;
  end
  if ! any(any([OK{:}], 2))
    fail('no record holds a finite data vector of any factor');
  end
end

% The best of the replicates for K components.
function best = fitk(E, OK, prior, count0, K, g, opt)
  N = rows(E{1});
  nrep = opt.Replicates;
  if K == 1
    nrep = 1;
  end
  % On many records the replicates run on a random part of them, and the
  % best one then on all of them from where it ended.
  sub = 1:N;
  if nrep > 1 && N > 2 * SUBSET
    sub = sort(randperm(N, SUBSET));
  end
  Es = cellfun(@(e) e(sub, :), E, 'uniformoutput', false);
  OKs = cellfun(@(k) k(sub), OK, 'uniformoutput', false);
  Z = seedvectors(Es, OKs);
  best = [];
  for r = 1:nrep
    R = kmeanspp(Z, K);
    fit = em(Es, OKs, prior, count0, R, g(sub), opt, r);
    fit.replicate = r;
    if isempty(best) || fit.ll > best.ll
      best = fit;
    end
  end
  if numel(sub) < N
    R = estep(apart(E, OK), best.par);
    r = best.replicate;
    best = em(E, OK, prior, count0, R, g, opt, r);
    best.replicate = r;
  end
  np = 0;
  for f = 1:numel(prior)
    np = np + columns(prior{f}.str) + 1;
  end
  best.npar = K * np + K - 1;
end

% The distinct data columns of the records, each scaled to unit spread
% (constant columns dropped), for the seeding; a value a record misses is
% its column's mean over the records that have it.
function Z = seedvectors(E, OK)
  Z = [E{:}];
  gap = ! logical(cell2mat(cellfun(@(e, k) repmat(k, 1, columns(e)), E, OK, 'UniformOutput', false)));
  if any(gap(:))
    for j = find(any(gap, 1))
      have = ! gap(:, j);
      if any(have)
        Z(gap(:, j), j) = mean(Z(have, j));
      end
    end
  end
  keep = true(1, columns(Z));
  s = std(Z, 0, 1);
  keep(s <= 0 | ! isfinite(s)) = false;
  Z = Z(:, keep);
  s = s(keep);
  if isempty(Z)
    Z = zeros(rows(E{1}), 1);
    return;
  end
  [~, first] = unique(round(Z' * 1e12) / 1e12, 'rows', 'first');
  Z = Z(:, sort(first));
  Z = (Z - mean(Z, 1)) ./ std(Z, 0, 1);
end

% k-means++ seeding; every record goes to its nearest seed. R is the
% records x K matrix of the hard assignment.
function R = kmeanspp(Z, K)
  N = rows(Z);
  c = zeros(K, columns(Z));
  c(1, :) = Z(min(N, 1 + floor(rand() * N)), :);
  d = sum((Z - c(1, :)) .^ 2, 2);
  for k = 2:K
    tot = sum(d);
    if tot > 0
      i = find(cumsum(d) >= rand() * tot, 1);
      if isempty(i), i = N; end
    else
      i = min(N, 1 + floor(rand() * N));
    end
    c(k, :) = Z(i, :);
    d = min(d, sum((Z - c(k, :)) .^ 2, 2));
  end
  D = zeros(N, K);
  for k = 1:K
    D(:, k) = sum((Z - c(k, :)) .^ 2, 2);
  end
  [~, j] = min(D, [], 2);
  R = zeros(N, K);
  R(sub2ind([N K], (1:N)', j)) = 1;
end

% Passes from the assignment R until the log-likelihood per record
% changes by less than Tol. The statistics of component c, factor f are
% those of the prior plus sum_t g_t R(t,c) d_t d_t'.
function fit = em(E, OK, prior, count0, R, g, opt, rep)
  N = rows(E{1});
  K = columns(R);
  nf = numel(prior);
  V0 = cell(1, nf);
  noise = zeros(K, nf);
  lo = zeros(1, nf);
  for f = 1:nf
    V0{f} = triexpand(prior{f}.LD);
    % a floor under the noise variances: a component that closes on a few
    % equal values keeps a finite density
    lo(f) = 1e-12 * max(var(E{f}(OK{f} != 0, 1)), realmin);
    % the first noise scale: the residual variance of one least-squares fit
    e = E{f};
    V = V0{f} + e' * e;
    r = V(1, 1) - V(1, 2:end) * (V(2:end, 2:end) \ V(2:end, 1));
    noise(:, f) = max(r / (prior{f}.dfm + sum(OK{f})), lo(f));
  end
  Es = apart(E, OK);
  % grown as the passes run: a large MaxPasses costs nothing up front
  trace = zeros(1, 0);
  ll = -Inf;
  converged = false;
  lastchange = Inf;
  for pass = 1:opt.MaxPasses
    [par, noise] = mstep(Es, prior, V0, lo, count0, R, g, noise);
    [R, llnew] = estep(Es, par);
    if ! isfinite(llnew)
      llnew = -Inf;
    end
    trace(pass) = llnew;
    change = (llnew - ll) / N;
    if strcmp(opt.Display, 'iter')
      printf('blendfit: K = %d replicate %d pass %d: log-likelihood %.10g change %.3g\n', ...
             K, rep, pass, llnew, llnew - ll);
    end
    ll = llnew;
    if isfinite(change)
      lastchange = abs(change);
      if abs(change) < opt.Tol
        converged = true;
        break;
      end
    end
  end
  % par: the statistics of the last pass, ll its log-likelihood, R the
  % component weights of every record under it
  trace = trace(1:pass);
  fit = struct('par', par, 'll', ll, 'trace', trace, 'passes', pass, ...
               'converged', converged, 'lastchange', lastchange, 'K', K, ...
               'entropy', -sum(R(R > 0) .* log(R(R > 0))), 'R', R);
end

% The data of the passes: E{f} apart into outputs y{f} and regressors
% psi{f}, the masks OK{f}, whether every record has every data vector
% (full), and for that case the distinct columns U of all data vectors
% with, for every factor, the columns of U that make its data vector
% (E{f} is U(:, idx{f})): the weighted sums of all factors of a component
% are then parts of one product U' * (w .* U).
function D = apart(E, OK)
  D.y = cellfun(@(e) e(:, 1), E, 'uniformoutput', false);
  D.psi = cellfun(@(e) e(:, 2:end), E, 'uniformoutput', false);
  D.E = E;
  D.OK = OK;
  D.full = all(cellfun(@(k) all(k != 0), OK));
  D.U = [];
  D.idx = {};
  if ! D.full
    return;
  end
  U = zeros(rows(E{1}), 0);
  idx = cell(1, numel(E));
  for f = 1:numel(E)
    e = E{f};
    idx{f} = zeros(1, columns(e));
    for k = 1:columns(e)
      hit = 0;
      for j = 1:columns(U)
        if isequal(U(:, j), e(:, k))
          hit = j;
          break;
        end
      end
      if ! hit
        U(:, end + 1) = e(:, k);
        hit = columns(U);
      end
      idx{f}(k) = hit;
    end
  end
  D.U = U;
  D.idx = idx;
end

% The number of records the replicates run on when there are more than
% twice as many.
function n = SUBSET()
  n = 10000;
end

% Statistics of every component and factor from the weights R.
function [par, noise] = mstep(D, prior, V0, lo, count0, R, g, noise)
  K = columns(R);
  nf = numel(prior);
  if all(g == 1)
    W0 = R;
  else
    W0 = R .* g;
  end
  par.count = count0 + sum(W0, 1);
  par.V = cell(K, nf);
  par.dfm = zeros(K, nf);
  par.theta = cell(K, nf);
  par.var = zeros(K, nf);
  par.prior00 = zeros(K, nf);
  S = cell(1, nf);
  nw = zeros(K, nf);
  if D.full
    for c = 1:K
      M = D.U' * (D.U .* W0(:, c));
      for f = 1:nf
        S{f}(:, :, c) = M(D.idx{f}, D.idx{f});
      end
    end
    nw = repmat(sum(W0, 1)', 1, nf);
  else
    for f = 1:nf
      e = D.E{f};
      n1 = columns(e);
      W = W0 .* D.OK{f};   % a factor takes no weight from a record it misses
      % the weighted sums of every component in one product
      S{f} = reshape(e' * reshape(e .* permute(W, [1 3 2]), rows(e), n1 * K), n1, n1, K);
      nw(:, f) = sum(W, 1)';
    end
  end
  for f = 1:nf
    for c = 1:K
      V = V0{f};
      par.prior00(c, f) = prior{f}.LD(1, 1);
      if ! prior{f}.fixednoise
        % the prior's noise statistic from the current noise estimate
        par.prior00(c, f) = prior{f}.dfm * noise(c, f);
        V(1, 1) = V(1, 1) - prior{f}.LD(1, 1) + par.prior00(c, f);
      end
      V = V + S{f}(:, :, c);
      V = (V + V') / 2;
      dfm = prior{f}.dfm + nw(c, f);
      th = V(2:end, 2:end) \ V(2:end, 1);
      rem = V(1, 1) - V(1, 2:end) * th;
      v = max(rem / dfm, lo(f));
      par.V{c, f} = V;
      par.dfm(c, f) = dfm;
      par.theta{c, f} = th;
      par.var(c, f) = v;
      noise(c, f) = v;
    end
  end
end

% Posterior component weights of every record and the log-likelihood; a
% factor's density counts only at the records whose data vector it has
% (marginalised out at the others), and a record with none has weights 0
% and adds nothing to the log-likelihood.
function [R, ll] = estep(D, par)
  [K, nf] = size(par.var);
  N = rows(D.y{1});
  L = zeros(N, K) + log(par.count / sum(par.count));
  for f = 1:nf
    v = par.var(:, f)';
    res = D.y{f} - D.psi{f} * [par.theta{:, f}];
    if D.full
      L = L - (0.5 * log(2 * pi * v) + res .^ 2 .* (0.5 ./ v));
    else
      L = L - D.OK{f} .* (0.5 * log(2 * pi * v)) - D.OK{f} .* (0.5 * res .^ 2 ./ v);
    end
  end
  m = max(L, [], 2);
  P = exp(L - m);
  s = sum(P, 2);
  R = P ./ s;
  if D.full
    ll = sum(m + log(s));
  else
    some = any([D.OK{:}], 2);
    R(! some, :) = 0;
    ll = sum(m(some) + log(s(some)));
  end
end

% The type-21 mixture of a fit: the prior's records with the statistics
% of the fit (LD of every V), the prior's dfm0 and dfcs0 in states.
function Mix = record(prior, count0, fit)
  [K, nf] = size(fit.par.var);
  Facs = cell(1, K * nf);
  coms = zeros(K, nf);
  for c = 1:K
    for f = 1:nf
      i = (c - 1) * nf + f;
      p = prior{f};
      Facs{i} = struct('ychn', p.ychn, 'str', p.str, 'dfm', p.dfm, 'type', 1, 'LD', p.LD);
      coms(c, f) = i;
    end
  end
  Mix = blendbuild(Facs, coms, count0 * ones(1, K));
  for c = 1:K
    for f = 1:nf
      i = coms(c, f);
      Mix.Facs{i}.LD = ldof(fit.par.V{c, f});
      Mix.Facs{i}.dfm = fit.par.dfm(c, f);
    end
  end
  Mix.dfcs = fit.par.count;
end

% LD factor of a symmetric positive definite V: V = L'*D*L with L unit
% lower triangular, D on the diagonal of the result.
function LD = ldof(V)
  n = rows(V);
  L = eye(n);
  d = zeros(n, 1);
  for k = n:-1:1
    j = k + 1:n;
    d(k) = V(k, k) - sum(L(j, k) .^ 2 .* d(j));
    if ! (d(k) > 0)
      d(k) = eps * max(abs(diag(V)));
    end
    for i = 1:k - 1
      L(k, i) = (V(k, i) - sum(L(j, k) .* d(j) .* L(j, i))) / d(k);
    end
  end
  LD = tril(L, -1) + diag(d);
end

% An approximation of the log marginal likelihood of the data: the
% marginal likelihood of the data weighted by the final component weights
% of every record (the gain of every factor over its prior, termscore,
% and of the Dirichlet counts), plus the entropy of those weights (so a
% lower bound for fixed weights), plus log K! for the K equal labellings.
function ev = evidence(Mix, prior, count0, fit)
  [K, nf] = size(fit.par.var);
  ev = fit.entropy + gammaln(K + 1);
  for c = 1:K
    for f = 1:nf
      F = Mix.Facs{Mix.coms(c, f)};
      F0 = F;
      F0.dfm = prior{f}.dfm;
      F0.LD = prior{f}.LD;
      F0.LD(1, 1) = fit.par.prior00(c, f);
      % termscore subtracts log(pi)/2 once; the weighted records need it
      % once per unit of weight
      n = F.dfm - F0.dfm;
      ev = ev + termscore(F, F0) + 0.572365 - n * log(pi) / 2;
    end
  end
  a0 = count0 * ones(1, K);
  a = Mix.dfcs;
  ev = ev + sum(gammaln(a)) - gammaln(sum(a)) - sum(gammaln(a0)) + gammaln(sum(a0));
end

% The coefficients' information of every factor from the observed
% information of the fit (Louis: the complete-data information less the
% information lost by not knowing each record's component), so that the
% point form gives the standard errors of maximum likelihood. The
% coefficients, the noise statistic D_0 and dfm stay as they are. Where
% the observed information is not positive definite the statistics of the
% weighted records are kept.
function Mix = honest(Mix, E, OK, g, fit)
  [K, nf] = size(fit.par.var);
  if K == 1
    return;                     % nothing is lost: every record is known
  end
  R = fit.R .* g;
  N = rows(R);
  n1 = cellfun(@columns, E);
  blk = sum(n1);                % parameters of one component
  P = K * blk + K - 1;
  w0 = K * blk;
  pi_ = fit.par.count / sum(fit.par.count);
  Ic = zeros(P);
  M = zeros(P);
  % in blocks of records, so that the scores of every record given every
  % component (S, records x P x K) stay small
  B = 20000;
  for b0 = 1:B:N
    t = (b0:min(N, b0 + B - 1))';
    Rb = R(t, :);
    S = zeros(numel(t), P, K);
    for c = 1:K
      at = (c - 1) * blk;
      for f = 1:nf
        e = E{f}(t, :);
        ok = OK{f}(t);
        psi = e(:, 2:end);
        v = fit.par.var(c, f);
        res = e(:, 1) - psi * fit.par.theta{c, f};
        i = at + (1:n1(f) - 1);
        j = at + n1(f);
        % (a record the factor misses gives it no score)
        S(:, i, c) = ok .* res .* psi / v;
        S(:, j, c) = ok .* (-0.5 / v + 0.5 * res .^ 2 / v ^ 2);
        r = Rb(:, c) .* ok;
        Ic(i, i) += psi' * (psi .* r) / v;
        Ic(i, j) += psi' * (r .* res) / v ^ 2;
        Ic(j, j) += sum(r .* (res .^ 2 / v ^ 3 - 0.5 / v ^ 2));
        at = at + n1(f);
      end
    end
    for c = 1:K - 1
      S(:, w0 + c, c) = 1 / pi_(c);
    end
    S(:, w0 + (1:K - 1), K) = -1 / pi_(K);
    Sbar = zeros(numel(t), P);
    for c = 1:K
      Sc = S(:, :, c);
      Sbar = Sbar + Sc .* Rb(:, c);
      M = M + Sc' * (Sc .* Rb(:, c));
    end
    % the records' weights g make M the weighted sum; Sbar's outer
    % product needs them once only
    M = M - Sbar' * (Sbar ./ max(g(t), realmin));
  end
  for c = 1:K
    at = (c - 1) * blk;
    for f = 1:nf
      i = at + (1:n1(f) - 1);
      j = at + n1(f);
      Ic(j, i) = Ic(i, j)';
      at = at + n1(f);
    end
  end
  nc = sum(R, 1);
  Ic(w0 + (1:K - 1), w0 + (1:K - 1)) = diag(nc(1:K - 1) ./ pi_(1:K - 1) .^ 2) + nc(K) / pi_(K) ^ 2;
  Io = Ic - M;
  Io = (Io + Io') / 2;
  [~, bad] = chol(Io);
  if bad
    return;
  end
  C = inv(Io);
  for c = 1:K
    at = (c - 1) * blk;
    for f = 1:nf
      i = at + (1:n1(f) - 1);
      at = at + n1(f);
      if isempty(i)
        continue;
      end
      Ct = (C(i, i) + C(i, i)') / 2;
      [~, bad] = chol(Ct);
      if bad
        continue;
      end
      k = Mix.coms(c, f);
      F = Mix.Facs{k};
      V = triexpand(F.LD);
      d0 = F.LD(1, 1);
      th = fit.par.theta{c, f};
      Vpp = inv(Ct) * (d0 / F.dfm);
      Vpp = (Vpp + Vpp') / 2;
      V = [d0 + th' * Vpp * th, th' * Vpp; Vpp * th, Vpp];
      Mix.Facs{k}.LD = ldof(V);
    end
  end
end

%!test
%! global DATA TIME
%! randn('state', 5); DATA = [randn(1, 300), 4 + randn(1, 300)]; TIME = 1;
%! [Mix, info] = blendfit({termcreate(1, [0; 1])}, 2);
%! assert(info.converged);
%! S = blendsummary(Mix);
%! % the sample means of the two halves, within a tenth
%! assert(sort(arrayfun(@(s) s.factors.coefficients, S)), [mean(DATA(1:300)), mean(DATA(301:600))], 0.1);
%! assert(sort([S.weight]), [0.5 0.5], 0.02);
%! [s, s0] = blendcounts(Mix);
%! assert(s - s0, 600, 1e-9);                   % every record once
%! assert(TIME, 601);
%! TIME = 1;
%! [~, info] = blendfit({termcreate(1, [0; 1])}, 1:3);
%! assert(info.K, 2);
%! clear -global DATA TIME
%!test
%! % gaps skipped: with no delays each gap removes its record only
%! global DATA TIME
%! randn('state', 5); DATA = [randn(1, 300), 4 + randn(1, 300)]; DATA([20 400]) = NaN; TIME = 1;
%! w = warning('off', 'dyad:missing');
%! [Mix, info] = blendfit({termcreate(1, [0; 1])}, 2, 'Missing', 'skip');
%! warning(w);
%! assert(info.skipped, 4);                     % 2 records, 2 components
%! [s, s0] = blendcounts(Mix);
%! assert(s - s0, 598, 1e-9);                   % every complete record once
%! clear -global DATA TIME
%!error <K must be a row of positive integers> blendfit({termcreate(1, [0; 1])}, 0)
%!demo
%! % Two levels (0 and 4) of a noisy signal, found from the data alone.
%! global DATA TIME
%! randn('state', 5); DATA = [randn(1, 300), 4 + randn(1, 300)]; TIME = 1;
%! [Mix, info] = blendfit({termcreate(1, [0; 1])}, 1:3, 'Display', 'final');
%! blendsummary(Mix)
