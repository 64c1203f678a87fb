function checks = test_limits
  % Records that are not what they claim and sizes typed by a user: each
  % is refused with a message that names what is wrong, or costs no more
  % than the work it asks for; the ordered set difference keeps its
  % results and answers Ctrl-C at any length.
  checks = {@check_indefinite_statistics, @check_refine_grows_its_row, ...
            @check_host_allocation_failure_names_the_command_once, ...
            @check_setdelta_against_direct_definition, @check_fit_grows_its_trace, ...
            @check_sizes_cost_only_their_work};
end

% A one-factor mixture learnt from an AR(1) series, statistics and point
% forms.
function [Mix, P] = learnt()
  global DATA TIME
  randn('state', 1); y = zeros(1, 300);
  for t = 2:300, y(t) = 0.8 * y(t-1) + 0.1 * randn(); end
  DATA = y; TIME = 1;
  Mix = blendbuild({termcreate(1, [1 0; 1 1])}, 1, 1);
  Mix = blendlearn(Mix, 1, []);
  P = blendtopoint(Mix);
end

function R = with(R, k, name, value)
  R.Facs{k}.(name) = value;
end

function check_indefinite_statistics
  [Mix, P] = learnt();
  % two factors, the second one at fault: the message names factor 2
  F2 = termcreate(1, [1; 1]);
  Two = blendbuild({Mix.Facs{1}, F2}, [1; 2], [1 1]);
  Two2 = with(Two, 2, 'LD', -eye(2));
  n = rows(Mix.Facs{1}.LD);
  neg = 'the statistics are not positive definite';
  L = Mix.Facs{1}.LD; L(3, 1) = NaN;
  Z = Mix.Facs{1}.LD; Z(2, 2) = 0;
  Cneg = P.Facs{1}.Cth; Cneg(2, 2) = -1e-3;
  Cnan = P.Facs{1}.Cth; Cnan(2, 1) = NaN;
  cases = {
    % call                                          command        message
    @() blendsummary(with(Mix, 1, 'LD', -eye(n))),  'blendtopoint', ['factor 1: ' neg ' (LD(1,1) = -1)']
    @() blendtopoint(with(Mix, 1, 'LD', -eye(n))),  'blendtopoint', ['factor 1: ' neg ' (LD(1,1) = -1)']
    @() blendproject(with(Mix, 1, 'LD', -eye(n))),  'blendproject', ['factor 1: ' neg ' (LD(1,1) = -1)']
    @() blendtopoint(with(Mix, 1, 'LD', Z)),        'blendtopoint', ['factor 1: ' neg ' (LD(2,2) = 0)']
    @() blendtopoint(with(Mix, 1, 'LD', L)),        'blendtopoint', ['factor 1: ' neg ' (LD(3,1) = NaN)']
    @() blendtopoint(Two2),                         'blendtopoint', ['factor 2: ' neg ' (LD(1,1) = -1)']
    @() blendproject(Two2),                         'blendproject', ['factor 2: ' neg ' (LD(1,1) = -1)']
    @() blendsummary(with(P, 1, 'Cth', Cneg)),      'blendsummary', ['invalid factor 1: ' neg ' (Cth(2,2) = -0.001)']
    @() blendsummary(with(P, 1, 'Cth', Cnan)),      'blendsummary', ['invalid factor 1: ' neg ' (Cth(2,1) = NaN)']
    @() blendproject(with(P, 1, 'Cth', Cneg)),      'blendproject', ['factor 1: ' neg ' (Cth(2,2) = -0.001)']
    @() blendsummary(with(P, 1, 'cove', -2)),       'blendsummary', ['invalid factor 1: ' neg ' (cove = -2)']
    @() blendsummary(with(P, 1, 'cove', NaN)),      'blendsummary', ['invalid factor 1: ' neg ' (cove = NaN)']
    @() blendproject(with(P, 1, 'cove', 0)),        'blendproject', ['factor 1: ' neg ' (cove = 0)']
    @() blendsummary(with(P, 1, 'Cth', [])),        'blendsummary', ...
        'invalid factor 1: Cth must be 2 x 2, one row and column per coefficient of Eth (it is 0 x 0)'
    @() blendsummary(with(P, 1, 'Cth', eye(3))),    'blendsummary', ...
        'invalid factor 1: Cth must be 2 x 2, one row and column per coefficient of Eth (it is 3 x 3)'
    @() blendsummary(with(P, 1, 'Cth', {1})),       'blendsummary', ...
        'invalid factor 1: Eth, Cth and cove must be real numeric arrays'
    @() blendsummary(with(P, 1, 'cove', [])),       'blendsummary', ...
        'invalid factor 1: Eth, Cth and cove must be real numeric arrays'
  };
  for k = 1:rows(cases)
    dyad_expect_error(cases{k, :});
  end
  % the sound records of the same shapes still pass, and the summary's
  % standard errors are those of the dense covariance
  S = blendsummary(Mix);
  Lc = tril(P.Facs{1}.Cth, -1) + eye(2);
  C = Lc' * diag(diag(P.Facs{1}.Cth)) * Lc;
  assert(S.factors.stderr, sqrt(P.Facs{1}.cove * diag(C))', 1e-12 * max(S.factors.stderr));
  assert(isreal(S.factors.stderr));
  assert(blendproject(Mix).type, 122);
  % a factor without regressors has no coefficients and no Cth
  F0 = termcreate(1, zeros(2, 0));
  S0 = blendsummary(blendbuild({F0}, 1, 1));
  assert(size(S0.factors.stderr), [1 0]);
end

function check_refine_grows_its_row
  % A pass count of 10^9 allocates nothing in proportion to it before the
  % passes run: the monitor, called after the first pass, sees the
  % process's virtual size within 256 MB of what it was before the call
  % (a row of 10^9 log-likelihoods is 8 GB); it then stops the run.
  global DEBUG LIMITS_VMSIZE LIMITS_GROWTH
  Mix = learnt();
  dir = tempname(); mkdir(dir);
  fid = fopen(fullfile(dir, 'iterplot.m'), 'w');
  fprintf(fid, '%s\n', 'function iterplot(varargin)', ...
          '  global LIMITS_VMSIZE LIMITS_GROWTH', ...
          '  LIMITS_GROWTH = vmsize() - LIMITS_VMSIZE;', ...
          '  error(''limits:stop'', ''stopped after pass %d'', varargin{3});', 'end', ...
          'function kb = vmsize()', ...
          '  s = fileread(''/proc/self/status'');', ...
          '  kb = str2double(regexp(s, ''VmSize:\s*(\d+)'', ''tokens'', ''once''){1});', 'end');
  fclose(fid);
  addpath(dir);
  unwind_protect
    DEBUG = 2;
    warning('off', 'dyad:blendrefine:llfalls', 'local');
    for nout = 1:2
      LIMITS_GROWTH = [];
      s = fileread('/proc/self/status');
      LIMITS_VMSIZE = str2double(regexp(s, 'VmSize:\s*(\d+)', 'tokens', 'once'){1});
      try
        if nout == 1
          R = blendrefine(Mix, 1, 100, 1e9);
        else
          [R, mll] = blendrefine(Mix, 1, 100, 1e9);
        end
        error('blendrefine completed');
      catch err
        assert(err.message, 'blendrefine: iterplot failed: stopped after pass 1');
      end
      assert(LIMITS_GROWTH < 256 * 1024, 'the virtual size grew by %d kB', LIMITS_GROWTH);
    end
    DEBUG = 0;
    % the row holds each pass's log-likelihood; the first is that of one
    % estimation run
    [R, mll] = blendrefine(Mix, 1, 100, 3);
    assert(size(mll), [1 3]);
    one = blendlearn(Mix, 1, 100);
    assert(mll(1), one.states.mixll, 1e-12 * abs(one.states.mixll));
    [R1, mll1] = blendrefine(Mix, 1, 100, 1);
    assert(mll1, mll(1));
    dyad_expect_error(@() blendrefine(Mix, 1, 100, 2^31), 'blendrefine', 'niter is too large');
  unwind_protect_cleanup
    DEBUG = [];
    clear -global LIMITS_VMSIZE LIMITS_GROWTH
    rmpath(dir);
    confirm_recursive_rmdir(false, 'local');
    rmdir(dir, 's');
  end_unwind_protect
end

function check_host_allocation_failure_names_the_command_once
  % GNU Octave raises its own error when an array cannot be made ("<name>:
  % failed to allocate ..."); the command ends with it, its name in front
  % once.
  probe = dyad_probe();
  try
    probe('allocate', 2^47);
    error('the allocation succeeded');
  catch err
    assert(err.message, 'dyadprobe: failed to allocate 1125899906842624 bytes of memory');
    assert(err.identifier, 'dyad:dyadprobe');
  end
  assert(size(probe('allocate', 3)), [3 1]);
end

% The ordered set difference as defined, element by element.
function d = direct(a, b)
  a = a(:)'; b = b(:)';
  keep = true(size(a));
  for i = 1:numel(a)
    keep(i) = ! any(a(i) == b);
  end
  d = a(keep);
end

function check_setdelta_against_direct_definition
  rand('state', 41);
  special = [NaN, Inf, -Inf, 0, -0, 1e-300, -1e300];
  cases = {[], [], [3 1 3 2], [], [], [1 2], [NaN 1 NaN], [NaN], [0 -0 1], [-0], ...
           [Inf -Inf 2], [Inf], [1;2;3], [2 2 2]};
  for r = 1:40
    n = floor(60 * rand()); m = floor(60 * rand());
    a = floor(12 * rand(1, n)) - 4; b = floor(12 * rand(1, m)) - 4;
    a(rand(1, n) < 0.2) = special(ceil(7 * rand())); b(rand(1, m) < 0.2) = special(ceil(7 * rand()));
    if r <= 10, a = reshape([a, zeros(1, mod(-n, 3))], 3, []); end   % any shape, read column-major
    cases(end + 1 : end + 2) = {a, b};
  end
  for k = 1:2:numel(cases)
    a = cases{k}; b = cases{k + 1};
    d = shapedelta(a, b);
    want = direct(a, b);
    assert(isequaln(d, want) && isequal(size(d), [1 numel(want)]), 'case %d', (k + 1) / 2);
    % -0 is kept with its sign
    assert(isequal(1 ./ d(d == 0), 1 ./ want(want == 0)));
    % Octave's ismember agrees (NaN is not a member there either)
    av = a(:)';
    assert(isequaln(d, av(! ismember(av, b(:)'))));
  end
  % long rows: the same result as ismember in well under the quadratic time
  a = floor(4e5 * rand(1, 2e5)); b = floor(4e5 * rand(1, 2e5));
  assert(isequal(shapedelta(a, b), a(! ismember(a, b))));
end

function check_fit_grows_its_trace
  % MaxPasses is a bound, not a size: 10^12 passes allowed (a row of them
  % would be 8 TB) cost only the passes run until the fit converges.
  global DATA TIME
  randn('state', 4);
  DATA = [randn(1, 150), 5 + randn(1, 150)]; TIME = 1;
  T = {termcreate(1, [0; 1])};
  [Mix, info] = blendfit(T, 2, 'MaxPasses', 1e12, 'Tol', 1e-8);
  assert(info.converged);
  assert(numel(info.loglik), info.passes);
  assert(info.passes < 1000);
  clear -global DATA TIME
end

% The peak virtual size of this process, kB.
function kb = vmpeak()
  s = fileread('/proc/self/status');
  kb = str2double(regexp(s, 'VmPeak:\s*(\d+)', 'tokens', 'once'){1});
end

function check_sizes_cost_only_their_work
  % Counts and sizes typed by a user: each call ends as the table says
  % (done, or the message naming the bound) without the process's peak
  % virtual size growing by more than 256 MB, where an allocation in
  % proportion to the count would take gigabytes. (Counts of work that
  % run as long as they say, a pass count or a horizon, are checked by
  % the runs that stop them.)
  global DATA TIME
  randn('state', 2); DATA = randn(2, 50); TIME = 1;
  F = termcreate(1, [1 0; 1 1]);
  M = blendbuild({F}, 1, 1);
  wide = [ones(1, 600); ones(1, 600)];
  huge = [ones(1, 1e5); ones(1, 1e5)];
  cases = {
    % call                                                 command             message, or the outputs of a call that is done
    @() blendrefine(M, 1, [], 0),                          'blendrefine',      'niter must be at least 1'
    @() blendrefine(M, 1, [], 2^31),                       'blendrefine',      'niter is too large'
    @() membercreatepoint(1, wide),                        'membercreatepoint', ...
        'invalid structure: a matrix ARX component has at most 500 channels and regressors together (MAXPSI, see mexlib)'
    @() membercreatepoint(1:2, huge),                      'membercreatepoint', ...
        'invalid structure: a matrix ARX component has at most 500 channels and regressors together (MAXPSI, see mexlib)'
    @() termcreate(1, huge),                               'termcreate', ...
        'invalid structure: a factor has at most 499 regressors (MAXPSI - 1, see mexlib)'
    @() termselect(eye(3), ones(3, 1), 10, eye(3), ones(3, 1), 1, [], 1e9), 'termselect', 1
    @() blendwidenset(M, 1e12, 1e12, 0.9),                 'blendwidenset',    2
    @() feedbasic(1, randn(1, 10), 1e12),                  'feedbasic',        0
    @() shapedelta(1:10, 1e300),                           'shapedelta',       1
  };
  for k = 1:rows(cases)
    before = vmpeak();
    if isnumeric(cases{k, 3})
      r = cell(1, cases{k, 3});
      evalc('[r{:}] = cases{k, 1}();');   % termselect says that it cuts nbest
    else
      dyad_expect_error(cases{k, :});
    end
    grown = vmpeak() - before;
    assert(grown < 256 * 1024, 'case %d: the peak virtual size grew by %d kB', k, grown);
  end
  clear -global DATA TIME
end
