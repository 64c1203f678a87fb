function checks = test_refusals
  % Rates, weights and data that would corrupt a record are refused with a
  % clear message, and the record (also one passed in place) is left as it
  % was; finite values whose result is sound stay accepted.
  checks = {@check_rates_and_weights, @check_updates_that_overflow, @check_iterplot_error_reaches_the_user, ...
            @check_data_files_and_record_arrays, ...
            @check_no_silent_surprises, ...
            @check_refine_warns_when_passes_fit_worse};
end

function check_rates_and_weights
  global DATA TIME
  randn('state', 5); DATA = randn(2, 60); TIME = 1;
  F = termcreate(2, [1 2; 1 1]);
  for t = 2:40, TIME = t; F = termlearn(F); end
  G = termcreate(2, [1 2; 1 1]);
  G = G;  % nothing shared with F
  snap = termcreate(2, [1 2; 1 1]);
  for t = 2:40, TIME = t; snap = termlearn(snap); end
  e = @(f, cmd, msg) dyad_expect_error(f, cmd, msg);
  rate = 'invalid factor flattening rate: a number is expected';
  e(@() termwiden(F, NaN), 'termwiden', rate);
  e(@() termwiden(F, Inf), 'termwiden', rate);
  e(@() termwiden(F, -1), 'termwiden', ...
    'invalid factor flattening rate: the flattened statistics would be negative');
  % in place too: the caller's F is untouched
  warning('off', 'dyad:inplace', 'local');
  try, termwiden(F, NaN); catch, end
  try, termwiden(F, -1); catch, end
  assert(isequal(F, snap));
  % a rate above 1 that keeps the statistics positive is still accepted
  W = termwiden(F, 1.5);
  assert(W.dfm, 1.5 * F.dfm - 0.5 * 0.1, 1e-12 * W.dfm);
  weights = 'invalid weights';
  e(@() termaverage(F, G, [NaN 1]), 'termaverage', weights);
  e(@() termaverage(F, G, Inf), 'termaverage', weights);
  e(@() termaverage(F, G, [-5 1]), 'termaverage', ...
    'invalid weights: the averaged statistics would be negative');
  try, termaverage(F, G, [NaN 1]); catch, end
  assert(isequal(F, snap));
  A = termaverage(F, G, [0.5 0.5]);
  assert(A.dfm, 0.5 * F.dfm + 0.5 * G.dfm, 1e-12 * A.dfm);
  e(@() one(@termlearn, F, NaN), 'termlearn', 'invalid weight: a finite number is expected');
  e(@() one(@termlearnplus, F, NaN), 'termlearnplus', 'invalid probability: a finite number is expected');
  % mixtures: not-a-number rates and rates that make counts negative
  M = dyad_twocomp();
  e(@() one(@blendwiden, M, NaN, 0.5), 'blendwiden', 'invalid factor flattenning rate');
  e(@() one(@blendwiden, M, 0.5, NaN), 'blendwiden', 'invalid dfcs flattenning rate');
  e(@() one(@blendwiden, M, 0.5, -20), 'blendwiden', ...
    'invalid dfcs flattenning rate: the flattened dfcs would be negative');
  e(@() one(@blendwiden, M, -20, 0.5), 'blendwiden', ...
    'invalid factor flattenning rate: the flattened statistics would be negative');
end

function check_updates_that_overflow
  global DATA TIME
  DATA = [1e200 * ones(1, 5); ones(1, 5)]; TIME = 3;
  F = termcreate(1, [1 2; 1 1]);
  F0 = termcreate(1, [1 2; 1 1]);
  msg = ['the update would leave statistics that are not finite or negative ' ...
         '(a weight far below 0, or data too large); the factor is left as it was'];
  dyad_expect_error(@() one(@termlearn, F), 'termlearn', msg);
  assert(isequal(F, F0));
  % a weight far below 0: the reduction warns, with an identifier, and the
  % update is refused
  DATA(1, :) = 1; DATA(1, 2:2:end) = -1;
  K = F; for TIME = 2:5, K = termlearn(K); end
  lastwarn('');
  dyad_expect_error(@() one(@termlearn, K, -50), 'termlearn', msg);
  [~, id] = lastwarn();
  assert(id, 'dyad:termlearn:indefinite');
  TIME = 3;
  % the same data are fine at a sane scale
  DATA(1, :) = 1e3;
  G = termlearn(F);
  assert(all(isfinite(G.LD(:))));
end

function y = one(f, varargin)
  % f called with one output asked for
  y = f(varargin{:});
end

function check_iterplot_error_reaches_the_user
  % An error in the user's monitor function ends blendrefine with that
  % function's message.
  global DATA TIME DEBUG
  randn('state', 6); DATA = randn(2, 80); TIME = 1;
  dir = tempname(); mkdir(dir);
  fid = fopen(fullfile(dir, 'iterplot.m'), 'w');
  fprintf(fid, 'function iterplot(varargin)\n  error(''my:monitor'', ''the plot window is closed'');\nend\n');
  fclose(fid);
  addpath(dir);
  DEBUG = 2;
  unwind_protect
    M = dyad_twocomp();
    try
      R = blendrefine(M, 1, [], 3);
      error('blendrefine succeeded');
    catch err
      assert(err.message, 'blendrefine: iterplot failed: the plot window is closed');
      assert(err.identifier, 'dyad:blendrefine');
    end
    % the command ended cleanly: it runs again with a working monitor
    DEBUG = 0;
    R = blendrefine(M, 1, [], 2);
    assert(isstruct(R));
  unwind_protect_cleanup
    DEBUG = [];
    rmpath(dir);
    confirm_recursive_rmdir(false, 'local');
    rmdir(dir, 's');
  end_unwind_protect
end

function check_data_files_and_record_arrays
  global DATA TIME
  M = dyad_twocomp();
  dir = tempname(); mkdir(dir);
  unwind_protect
    DATA = zeros(2, 20); TIME = 1;
    dyad_expect_error(@() one(@blendlearn, M, 1, {dir, []}), 'blendlearn', ...
                      'the data file is a folder, not a file of samples');
    % 30 whole samples and 12 bytes more: a warning, the 30 samples used
    randn('state', 7); X = randn(2, 30);
    f = fullfile(dir, 'part.bin'); fid = fopen(f, 'w'); fwrite(fid, X(:), 'double');
    fwrite(fid, [1 2 3], 'uint32'); fclose(fid);
    lastwarn('');
    DATA = zeros(2, 20); TIME = 1;
    A = blendlearn(M, 1, {f, []});
    [msg, id] = lastwarn();
    assert(id, 'dyad:blendlearn:partialsample');
    assert(msg, 'blendlearn: the data file ends in 12 bytes that make no whole sample of 2 values; they are not used');
    DATA = X; TIME = 1;
    B = blendlearn(M, 1, []);
    assert(isequal(A.Facs, B.Facs) && isequal(A.dfcs, B.dfcs));
  unwind_protect_cleanup
    confirm_recursive_rmdir(false, 'local');
    rmdir(dir, 's');
  end_unwind_protect
  % a structure array where one record is expected is refused, never read
  % by its first element
  F = termcreate(1, [1; 1]);
  DATA = randn(1, 10); TIME = 3;
  for c = {{@termlearn, [F F]}, {@termtopoint, [F F]}, {@blendlearn, [M M], 1}, {@blendcounts, [M M]}}
    args = c{1};
    failed = false;
    try
      y = args{1}(args{2:end});
    catch err
      failed = true;
      assert(strncmp(err.identifier, 'dyad:', 5), err.identifier);
    end
    assert(failed, '%s accepted a structure array', func2str(args{1}));
  end
end

function check_no_silent_surprises
  global DATA TIME
  e = @(f, cmd, msg) dyad_expect_error(f, cmd, msg);
  self = 'invalid structure: the factor''s own channel at delay 0 cannot be its regressor';
  e(@() termcreate(1, [1; 0]), 'termcreate', self);
  e(@() termcreatepoint(2, [1 2; 1 0]), 'termcreatepoint', self);
  F = termcreate(1, [1 2; 1 0]);   % own channel at delay 1, another at 0: fine
  long = 'invalid structure: a factor has at most 499 regressors (MAXPSI - 1, see mexlib)';
  e(@() termcreate(1, [ones(1, 500); 1:500]), 'termcreate', long);
  e(@() termcreatepoint(1, [ones(1, 500); 1:500]), 'termcreatepoint', long);
  G = termcreate(1, [ones(1, 499); 1:499]);
  assert(rows(G.LD), 500);
  % 120 distinct channels in one mixture: more than the channel list holds
  H = termcreate(1, [2:120; ones(1, 119)]);
  try
    blendbuild(H, 1, 1);
    error('blendbuild accepted 120 channels');
  catch err
    assert(strtrim(err.message), 'blendbuild: MAXCHN exceeded. See mexlib');
  end
  % TIME and weights are single numbers
  DATA = randn(2, 50); TIME = [5 6];
  e(@() feedsample([1; 1]), 'feedsample', ...
    'the global matrix TIME must hold one number, the current sample');
  TIME = 5;
  e(@() one(@termlearn, F, [1 2]), 'termlearn', 'invalid weight: a finite number is expected');
  M = dyad_twocomp();
  e(@() one(@blendlearn, M, [1 1]), 'blendlearn', 'invalid forgetting');
  % runs that cover no record say why
  DATA = randn(2000, 1); TIME = 1;       % samples as rows
  lastwarn('');
  R = blendlearn(M, 1, []);
  [msg, id] = lastwarn();
  assert(id, 'dyad:blendlearn:norecords');
  assert(! isempty(strfind(msg, 'DATA has 2000 rows and 1 columns')), msg);
  DATA = randn(2, 50); TIME = 1; lastwarn('');
  R = blendlearn(M, 1, -5);
  [msg, id] = lastwarn();
  assert(id, 'dyad:blendlearn:norecords');
  assert(msg, 'blendlearn: the run covers no records: it would run from sample 2 to -5');
  TIME = 1; R = blendlearn(M, 1, []);    % leaves TIME one past the end
  lastwarn('');
  D = blenddivergence(R, 50);
  [~, id] = lastwarn();
  assert(id, 'dyad:blenddivergence:norecords');
  assert(D, zeros(2));
end

function check_refine_warns_when_passes_fit_worse
  % With these guessed noise scales the passes fit worse; the warning
  % says by how much, from the log-likelihoods of the passes.
  global DATA TIME
  prices = dlmread(fullfile(getenv('DYAD_SOURCE_DIR'), 'examples', 'data', 'eustockmarkets.csv'), ',', 1, 0);
  DATA = 100 * diff(log(prices))'; TIME = 1;
  noisevar = [0.3 4]; Facs = {}; coms = zeros(2, 4);
  for c = 1:2
    for i = 1:4
      F = termcreate(i, [1:i-1 0; zeros(1, i - 1) 1]);
      F.dfm = 10; F.LD(1, 1) = noisevar(c) * F.dfm;
      Facs{end + 1} = F; coms(c, i) = numel(Facs);
    end
  end
  Prior = blendbuild(Facs, coms, [10 10]);
  lastwarn('');
  [R, mll] = blendrefine(Prior, 1, [], 5);
  assert(any(diff(mll) < 0));
  [msg, id] = lastwarn();
  assert(id, 'dyad:blendrefine:llfalls');
  k = find(diff(mll) < 0, 1);
  expected = sprintf('blendrefine: the log-likelihood fell from pass %d to pass %d by %.6g (from %.6g to %.6g)', ...
                     k, k + 1, mll(k) - mll(k + 1), mll(k), mll(k + 1));
  assert(msg, expected);
end
