function checks = test_aliasing
  % The mixture commands that return a changed record build it from a
  % shared copy of their input (only the arrays they write are new), and
  % the in-place forms write the caller's record itself. Neither may change
  % anything else: not the input, nor a variable sharing storage with it
  % (G = M, M inside a cell or a nested structure, a record built from M,
  % a part of M held on its own), nor the record a result was made from,
  % on success and on every way a call can fail. An in-place call changes
  % the caller's record whole or not at all.
  checks = {@check_copying_forms_leave_inputs_and_aliases, ...
            @check_results_used_as_inputs_stay_apart, ...
            @check_copying_forms_on_error, ...
            @check_inplace_changes_the_record_only, ...
            @check_inplace_is_all_or_nothing, ...
            @check_inplace_with_shared_storage_inside};
end

function M = base_mixture()
  % A learnt two-component mixture with two unused factors in Facs, so that
  % every kind of part is there: used and unused factors, counts, states.
  global DATA TIME
  M = dyad_twocomp();
  F = M.Facs;
  F{end + 1} = termcreate(1, [1; 2]); F{end + 1} = termcreate(2, [2 0; 1 1]);
  M = blendbuild(F, M.coms, M.dfcs);
  randn('state', 11); DATA = randn(2, 300); TIME = 1;
  M = blendlearn(M, 0.99, 120);
end

function [M, A] = aliased(M)
  % M and variables that share its storage in every way Octave allows.
  A.G = M;
  A.C = {1, {M}};
  A.N.inner.deep = M;
  A.K = M; A.K.note = 'built from M';
  A.S = struct('r', {M});
  A.F1 = M.Facs{1};
  A.F5 = M.Facs{5};
  A.St = M.states;
  A.D = M.dfcs;
end

function assert_apart(M, A, snap, what)
  assert(isequal(M, snap), [what ': the input changed']);
  assert(isequal(A.G, snap), [what ': an alias G = M changed']);
  assert(isequal(A.C{2}{1}, snap), [what ': a copy inside cells changed']);
  assert(isequal(A.N.inner.deep, snap), [what ': a copy in a nested structure changed']);
  assert(isequal(rmfield(A.K, 'note'), snap), [what ': a record built from M changed']);
  assert(isequal(A.S.r, snap), [what ': a record inside a structure changed']);
  assert(isequal(A.F1, snap.Facs{1}) && isequal(A.F5, snap.Facs{5}), [what ': a factor of M changed']);
  assert(isequal(A.St, snap.states) && isequal(A.D, snap.dfcs), [what ': a part of M changed']);
end

function calls = copying_calls(Alt)
  % {name, call} for every copying form; each returns its changed record
  % first (and, where it has one, its second output as the second cell).
  calls = {
    'blendlearn one step',       @(M) {blendlearn(M, 1)};
    'blendlearn one step frg',   @(M) {blendlearn(M, 0.9)};
    'blendlearn run',            @(M) {blendlearn(M, 1, [])};
    'blendlearn run Alt',        @(M) {blendlearn(M, 0.95, 200, Alt)};
    'blendlearn with W',         @(M) nargout_two(@blendlearn, M, 1, 150);
    'blendtally one step',       @(M) {blendtally(M)};
    'blendtally run with W',     @(M) nargout_two(@blendtally, M, 150);
    'blendfade',                 @(M) {blendfade(M, 0.9)};
    'blendfade Alt',             @(M) {blendfade(M, 0.9, 0.8, Alt)};
    'blendwiden rates',          @(M) {blendwiden(M, 0.9, 0.9)};
    'blendwiden Alt',            @(M) {blendwiden(M, 0.8, 0.7, Alt)};
    'blendwidenset start',       @(M) nargout_two(@blendwidenset, M, 3, 300, 0.99);
    'blendfork, Sub = M',        @(M) nargout_two(@blendfork, M, 0.99, M, [1; 1], [6 1])};
end

function out = nargout_two(f, varargin)
  [a, b] = f(varargin{:});
  out = {a, b};
end

function check_copying_forms_leave_inputs_and_aliases
  global TIME
  base = base_mixture();
  Alt = blendbuild(dyad_twocomp().Facs, [1 2; 3 4], [1 1]);
  AltSnap = blendbuild(dyad_twocomp().Facs, [1 2; 3 4], [1 1]);
  calls = copying_calls(Alt);
  for c = 1:rows(calls)
    [M, A] = aliased(base_mixture());
    snap = base_mixture();    % built apart: shares nothing with M
    fresh = base_mixture();
    TIME = 150;
    out = calls{c, 2}(M);
    what = calls{c, 1};
    assert_apart(M, A, snap, what);
    assert(isequal(Alt, AltSnap), [what ': the alternative mixture changed']);
    R = out{1};
    assert(! isequal(R, snap), [what ': nothing was computed']);
    % the same call on a record that shares nothing with M gives the same
    TIME = 150;
    ref = calls{c, 2}(fresh);
    assert(isequal(out, ref), [what ': the result depends on what the input shares']);
    % the parts no command writes are kept as they were
    assert(isequal(R.coms, snap.coms) && isequal(R.states.mapping, snap.states.mapping), what);
    assert(isequal(R.Facs{5}, snap.Facs{5}) && isequal(R.Facs{6}, snap.Facs{6}), ...
           [what ': an unused factor changed']);
    % writing into the result in m-code reaches nothing else
    R.Facs{1}.LD(1, 1) = -7; R.states.comlls(1) = -7; R.dfcs(1) = -7;
    assert_apart(M, A, snap, [what ' (result written)']);
  end
  % continuing the flattening schedule leaves the state it was given
  TIME = 1;
  [R, S] = blendwidenset(base, 3, 300, 0.99);
  S0 = S; Sc = {S}; Ssnap = S; Ssnap{1} = Ssnap{1} + 0;
  [R2, S2] = blendwidenset(R, S);
  assert(isequal(S, Ssnap) && isequal(S0, Ssnap) && isequal(Sc{1}, Ssnap));
  assert(! isequal(S2{1}, S{1}));
end

function check_results_used_as_inputs_stay_apart
  % A result shares its unwritten parts with the record it came from; a
  % second call on it, copying or in place, changes neither of them.
  global TIME
  warning('off', 'dyad:inplace');
  first = {@(X) blendlearn(X, 1), @(X) blendtally(X), @(X) blendfade(X, 0.5), ...
           @(X) blendwiden(X, 0.5, 0.5)};
  second = {@(X) blendlearn(X, 1), @(X) blendlearn(X, 0.9, []), @(X) blendtally(X, []), ...
            @(X) blendfade(X, 0.5), @(X) blendwiden(X, 0.5, 0.5)};
  for i = 1:numel(first)
    [M, A] = aliased(base_mixture());
    snap = base_mixture();
    fresh = base_mixture();
    TIME = 150; R = first{i}(M);
    TIME = 150; Rsnap = first{i}(fresh);
    what = func2str(first{i});
    for j = 1:numel(second)
      TIME = 151;
      R2 = second{j}(R); %#ok
      assert(isequal(R, Rsnap), [what ', then ' func2str(second{j}) ': the result used as input changed']);
      assert_apart(M, A, snap, [what ', then ' func2str(second{j})]);
    end
    % in place on the result: every array an in-place form writes is the
    % result's own, so the record it came from stays
    TIME = 151; blendlearn(R, 1);
    TIME = 152; blendtally(R);
    assert(! isequal(R.dfcs, Rsnap.dfcs) && ! isequal(R.states.comlls, Rsnap.states.comlls));
    assert_apart(M, A, snap, [what ', then in place']);
  end
end

function check_copying_forms_on_error
  global DATA TIME
  base = base_mixture();
  snap = base_mixture();
  clean = DATA;
  % failures after the copy's arrays were replaced and partly written
  bad = clean; bad(1, 250) = NaN;
  cases = {
    'run stops at NaN',          @(M) blendlearn(M, 1, []),           bad, 1;
    'run with frg stops at NaN', @(M) blendlearn(M, 0.9, []),         bad, 1;
    'tally run stops at NaN',    @(M) blendtally(M, []),              bad, 1;
    'one step at NaN',           @(M) blendlearn(M, 1),               bad, 250;
    'invalid forgetting',        @(M) blendlearn(M, 2),               clean, 150;
    'TIME outside DATA',         @(M) blendlearn(M, 1),               clean, 1000;
    'flattened negative',        @(M) blendwiden(M, -5, 0.5),         clean, 1;
    'flattened dfcs negative',   @(M) blendwiden(M, 0.5, -50),        clean, 1;
    'bad fade rate',             @(M) blendfade(M, 2),                clean, 1;
    'bad alternative',           @(M) blendfade(M, 0.9, 0.9, struct('a', 1)), clean, 1;
    'bad schedule state',        @(M) blendwidenset(M, {1, 2}),       clean, 1};
  for c = 1:rows(cases)
    [M, A] = aliased(base_mixture());
    DATA = cases{c, 3}; TIME = cases{c, 4};
    failed = false;
    try
      R = cases{c, 2}(M); %#ok
    catch
      failed = true;
    end
    assert(failed, [cases{c, 1} ': the call did not fail']);
    assert_apart(M, A, snap, cases{c, 1});
  end
  DATA = clean;
  % malformed records, refused by the readers after the shared copy was
  % made: the record and its aliases stay
  broken = {@(M) setfield(M, 'states', setfield(M.states, 'facs', [1 2 9])), ...
            @(M) setfield(M, 'Facs', [M.Facs(1:3), {struct('LD', 'x', 'dfm', 1)}, M.Facs(5:6)]), ...
            @(M) setfield(M, 'states', setfield(M.states, 'comwgs', 'x')), ...
            @(M) setfield(M, 'dfcs', [1 NaN])};
  for b = 1:numel(broken)
    B = broken{b}(base);
    [B, A] = aliased(B);
    Bsnap = broken{b}(base_mixture());
    for call = {@(X) blendlearn(X, 1), @(X) blendlearn(X, 1, 200), @(X) blendtally(X), ...
                @(X) blendfade(X, 0.9), @(X) blendwiden(X, 0.9, 0.9)}
      TIME = 150;
      try
        R = call{1}(B); %#ok
      catch
      end
      assert(isequaln(B, Bsnap) && isequaln(A.G, Bsnap) && isequaln(A.C{2}{1}, Bsnap), ...
             sprintf('malformed record %d, %s: it changed', b, func2str(call{1})));
    end
  end
  % a factor named twice in states.facs is forgotten twice in the copy and
  % never in the input
  D = base; D.states.facs = [1 1 2 3 4];
  [D, A] = aliased(D);
  Dsnap = snap; Dsnap.states.facs = [1 1 2 3 4];
  R = blendfade(D, 0.5);
  assert(isequal(D, Dsnap) && isequal(A.G, Dsnap) && isequal(A.F1, Dsnap.Facs{1}));
  once = blendfade(blendfade(snap, 0.5), 0.5);
  assert(abs(R.Facs{1}.dfm - once.Facs{1}.dfm) <= 1e-12 * abs(once.Facs{1}.dfm));
end

function check_inplace_changes_the_record_only
  global TIME
  warning('off', 'dyad:inplace');
  Alt = blendbuild(dyad_twocomp().Facs, [1 2; 3 4], [1 1]);
  AltSnap = blendbuild(dyad_twocomp().Facs, [1 2; 3 4], [1 1]);
  forms = {
    'blendlearn one step', @(M) blendlearn(M, 1),              @(M) blendlearn(M, 1);
    'blendlearn run',      @(M) blendlearn(M, 0.95, 200, Alt), @(M) blendlearn(M, 0.95, 200, Alt);
    'blendtally one step', @(M) blendtally(M),                 @(M) blendtally(M);
    'blendtally run',      @(M) blendtally(M, 200),            @(M) blendtally(M, 200)};
  for f = 1:rows(forms)
    M = base_mixture();
    G = M;                       % shares M's storage: changes with it (documented)
    Apart = base_mixture();      % an equal record of its own: never changes
    fresh = base_mixture();
    TIME = 150;
    forms{f, 2}(M);              % no output: in place
    TIME = 150;
    R = forms{f, 3}(fresh);
    assert(isequal(M, R), [forms{f, 1} ': the in-place result differs from the copying form']);
    assert(isequal(G, M), [forms{f, 1} ': a variable sharing the storage did not change with it']);
    assert(isequal(Apart, base_mixture()), [forms{f, 1} ': a record of its own changed']);
    assert(isequal(Alt, AltSnap), [forms{f, 1} ': the alternative changed']);
  end
  % the in-place blendlearn also returns the estimated record (as ans)
  M = base_mixture(); TIME = 150;
  blendlearn(M, 1);
  assert(isequal(ans, M));
  TIME = 151;
  blendlearn(M, 1);
  assert(isequal(ans, M));
  % blendtally in place returns nothing
  clear ans
  blendtally(M);
  assert(! exist('ans', 'var'));
end

function check_inplace_is_all_or_nothing
  global DATA TIME
  warning('off', 'dyad:inplace');
  clean = DATA;
  bad = clean; bad(1, 250) = NaN;
  cases = {
    'run stops at NaN',      @(M) blendlearn(M, 1, []),   bad, 1;
    'run with frg at NaN',   @(M) blendlearn(M, 0.9, []), bad, 1;
    'tally run at NaN',      @(M) blendtally(M, []),      bad, 1;
    'one step at NaN',       @(M) blendlearn(M, 1),       bad, 250;
    'invalid forgetting',    @(M) blendlearn(M, 0),       clean, 150;
    'TIME outside DATA',     @(M) blendtally(M),          clean, 1000};
  for c = 1:rows(cases)
    M = base_mixture(); snap = base_mixture();
    G = M; C = {M};
    DATA = cases{c, 3}; TIME = cases{c, 4};
    failed = false;
    try
      cases{c, 2}(M);
    catch
      failed = true;
    end
    assert(failed, [cases{c, 1} ': the call did not fail']);
    assert(isequal(M, snap) && isequal(G, snap) && isequal(C{1}, snap), ...
           [cases{c, 1} ': a failed in-place call changed the record']);
  end
  DATA = clean;
  % a malformed record is refused in place without a change
  M = base_mixture(); M.states.facs = [1 2 9];
  snap = base_mixture(); snap.states.facs = [1 2 9];
  TIME = 150;
  try
    blendlearn(M, 1);
  catch
  end
  assert(isequal(M, snap));
end

function check_inplace_with_shared_storage_inside
  global TIME
  warning('off', 'dyad:inplace');
  % an alternative sharing the record's storage (M = M0, then forgetting
  % toward M0) is read as it was at the call, as the copying form reads it
  M0 = base_mixture(); M = M0;
  fresh = base_mixture(); fresh0 = base_mixture();
  blendlearn(M, 0.95, 200, M0);
  R = blendlearn(fresh, 0.95, 200, fresh0);
  assert(isequal(M, R), 'an alternative sharing the record changed during the run');
  assert(isequal(M0, M));   % M0 shares M's storage: it changed with it (documented)
  % two fields of the record that share storage: refused in place, the
  % record left as it was; the copying form estimates them apart
  B = base_mixture(); B.Facs{3} = B.Facs{1};
  Bsnap = base_mixture(); Bsnap.Facs{3} = Bsnap.Facs{1};
  TIME = 150;
  dyad_expect_error(@() blendlearn(B, 1), 'blendlearn', ['the mixture cannot be changed in ' ...
    'place: two of the arrays it would write share storage (one was assigned from the ' ...
    'other, e.g. Mix.Facs{3} = Mix.Facs{1}); use Mix = blendlearn(Mix, ...)']);
  assert(isequal(B, Bsnap));
  Bu = base_mixture(); other = base_mixture(); Bu.Facs{3} = other.Facs{1};   % equal, not shared
  TIME = 150; R = blendlearn(B, 1);
  TIME = 150; Ru = blendlearn(Bu, 1);
  assert(isequal(B, Bsnap) && isequal(R, Ru));
  T = base_mixture(); T.states.comwgs = T.states.comlls;
  Tsnap = base_mixture(); Tsnap.states.comwgs = Tsnap.states.comlls;
  dyad_expect_error(@() blendtally(T), 'blendtally', ['the mixture cannot be changed in ' ...
    'place: two of the arrays it would write share storage (one was assigned from the ' ...
    'other, e.g. Mix.states.comwgs = Mix.states.comlls); use Mix = blendtally(Mix, ...)']);
  assert(isequal(T, Tsnap));
end
