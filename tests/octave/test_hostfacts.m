function checks = test_hostfacts
  % What the toolbox assumes of the host's MEX layer, checked on the host:
  % a host that behaves otherwise fails here rather than corrupting records.
  %  - the data of an array a plug-in reads from its input is the caller's
  %    storage, shared with every variable that shares it (the in-place
  %    forms rely on it to reach the caller's record);
  %  - mxDuplicateArray of a real double array copies its numbers, and a
  %    structure or cell rebuilt element by element from such duplicates
  %    (deepcopy) shares nothing with its input (every copying form writes
  %    only into such a copy);
  %  - setting a field of an input structure changes the plug-in's view
  %    only, never the caller's variable;
  %  - a shared copy (mex/shared.h: mxDuplicateArray of the record) shares
  %    the caller's leaf storage, so that writing through one of its leaves
  %    would change the caller, while replacing a leaf by a fresh copy
  %    (ownleaf) and writing that never shows in the input or its aliases
  %    (every copying mixture command builds its result so);
  %  - a rollback of the arrays an in-place call writes gives the caller's
  %    record back exactly.
  addpath(fullfile(getenv('DYAD_BINARY_DIR'), 'testmex'));
  checks = {@check_deep_copy_shares_nothing, @check_leaf_duplicate_owns_its_numbers, ...
            @check_shared_copy_shares_leaves, @check_replaced_leaves_stay_apart, ...
            @check_rollback_restores_the_caller, ...
            @check_inplace_write_reaches_the_caller, @check_input_field_set_stays_local, ...
            @check_copying_forms_keep_shared_variables, ...
            @check_copying_forms_keep_shared_variables_on_error};
end

function R = nested_record()
  % a record with cells, nested structures and a cell of structures. Its
  % numbers are computed (+ 0): a matrix written as a constant in an m-file
  % shares its storage with the function's code, and an in-place write
  % into it would change what every later call returns.
  R.LD = [1 0; 0.5 2] + 0;
  R.name = 'rec';
  R.inner.LD = [3 4 5] + 0;
  R.inner.deeper.v = 7 + 0;
  R.cells = {[1 2] + 0, {8 + 0, struct('LD', [9 10] + 0)}, 'text'};
end

function check_deep_copy_shares_nothing
  F = nested_record(); snap = nested_record();
  G = F;                       % shares all of F's storage
  H.held = F; C = {F};         % F inside a structure and a cell
  K = F; K.note = 'prior';     % a record built from F shares its fields
  D = mexfacts('deepwrite', F);
  assert(isequal(F, snap) && isequal(G, snap) && isequal(H.held, snap) && isequal(C{1}, snap));
  assert(isequal(rmfield(K, 'note'), snap));
  % the copy was written everywhere
  assert(isequal(D.LD, snap.LD + 1) && isequal(D.inner.LD, snap.inner.LD + 1));
  assert(D.inner.deeper.v == 8 && isequal(D.cells{1}, [2 3]) && D.cells{2}{1} == 9);
  assert(isequal(D.cells{2}{2}.LD, [10 11]) && strcmp(D.name, 'rec') && strcmp(D.cells{3}, 'text'));
  % an input that is itself a cell of records, or an alias passed
  Cs = {F, F}; Cs2 = Cs;
  D = mexfacts('deepwrite', Cs2);
  assert(isequal(Cs, {snap, snap}) && isequal(Cs2, {snap, snap}) && isequal(D{2}.LD, snap.LD + 1));
  % a record that the copy was returned into, written again, keeps F apart
  E = mexfacts('deepwrite', D);
  assert(isequal(F, snap) && isequal(D{1}.LD, snap.LD + 1) && isequal(E{1}.LD, snap.LD + 2));
end

function check_leaf_duplicate_owns_its_numbers
  A = [1 2 3]; B = A;
  D = mexfacts('dupwrite', A);
  assert(isequal(A, [1 2 3]) && isequal(B, [1 2 3]) && isequal(D, [2 3 4]));
end

function check_shared_copy_shares_leaves
  % The hazard the copy-on-write builder guards against: a shared copy's
  % leaf is the caller's storage. (A host that copies here would only make
  % the copying commands slower; GNU Octave shares, and the call-cost
  % figures of the README assume it.)
  S = struct('a', [1 2 3] + 0, 'b', 'x'); G = S;
  assert(mexfacts('shares', S) == 1, 'a duplicate of an input does not share its leaves');
  C = mexfacts('sharedwrite', S);
  assert(isequal(C.a, [2 3 4]));
  assert(isequal(S.a, [2 3 4]) && isequal(G.a, [2 3 4]), ...
         'writing through a shared copy did not reach the caller: the host copies');
end

function check_replaced_leaves_stay_apart
  F = nested_record(); snap = nested_record();
  G = F; H.held = F; C = {F};
  K = F; K.note = 'prior';
  D = mexfacts('sharedreplace', F);
  assert(isequal(F, snap) && isequal(G, snap) && isequal(H.held, snap) && isequal(C{1}, snap));
  assert(isequal(rmfield(K, 'note'), snap));
  % every field of a structure was replaced and written (also inside
  % cells), cell elements that are not structures are shared unchanged
  assert(isequal(D.LD, snap.LD + 1) && isequal(D.inner.LD, snap.inner.LD + 1));
  assert(D.inner.deeper.v == 8 && isequal(D.cells{1}, [1 2]) && D.cells{2}{1} == 8);
  assert(isequal(D.cells{2}{2}.LD, [10 11]) && strcmp(D.name, 'rec') && strcmp(D.cells{3}, 'text'));
  % a fresh leaf keeps the shape of the one it replaces, of any dimensions
  N.x = reshape(1:24, 2, 3, 4) + 0; N.e = zeros(0, 3);
  E = mexfacts('sharedreplace', N);
  assert(isequal(size(E.x), [2 3 4]) && isequal(E.x, N.x + 1) && isequal(size(E.e), [0 3]));
  % the result of a shared copy, itself copied again, stays apart from both
  D2 = mexfacts('sharedreplace', D);
  assert(isequal(D.LD, snap.LD + 1) && isequal(D2.LD, snap.LD + 2) && isequal(F, snap));
end

function check_rollback_restores_the_caller
  F = nested_record(); snap = nested_record();
  G = F;
  try
    mexfacts('rollback', F, 1);
    error('the rollback call did not fail');
  catch err
    assert(! isempty(strfind(err.message, 'rolled back')), err.message);
  end
  assert(isequal(F, snap) && isequal(G, snap), 'a failed in-place write was not rolled back');
  mexfacts('rollback', F, 0);
  assert(isequal(F.LD, snap.LD + 1) && isequal(F.cells{2}{2}.LD, [10 11]) && isequal(G, F));
end

function check_inplace_write_reaches_the_caller
  F = nested_record(); snap = nested_record();
  G = F;
  mexfacts('inplacewrite', F);
  assert(isequal(F.LD, snap.LD + 1) && isequal(F.inner.LD, snap.inner.LD + 1));
  assert(isequal(F.cells{2}{2}.LD, [10 11]) && strcmp(F.name, 'rec'));
  % a variable sharing the storage sees the same change (as documented)
  assert(isequal(G, F));
  % a record the plug-in cannot write whole is refused and left as it was
  F = nested_record(); F.cells{2} = {8};
  X = F;
  try
    mexfacts('inplacewrite', struct('LD', F.LD, 'cells', {F.cells}, 'extra', 1));
  catch
  end
  assert(isequal(F, X));
end

function check_input_field_set_stays_local
  S = struct('LD', [1 2 3], 'dfm', 4); G = S;
  mexfacts('setfield', S, 'LD');
  assert(isequal(S.LD, [1 2 3]) && isequal(G.LD, [1 2 3]));
end

function [M, aliases, snap] = shared_mixture()
  M = dyad_twocomp(); snap = dyad_twocomp();
  G = M;
  Backup = M; Backup.note = 'prior';
  N.inner.m = M;
  aliases = {G, Backup, N, {M}};
end

function assert_unchanged(M, aliases, snap, what)
  assert(isequal(M, snap), [what ': the input changed']);
  assert(isequal(aliases{1}, snap), [what ': an alias changed']);
  assert(isequal(rmfield(aliases{2}, 'note'), snap), [what ': a record built from the input changed']);
  assert(isequal(aliases{3}.inner.m, snap), [what ': a nested copy changed']);
  assert(isequal(aliases{4}{1}, snap), [what ': a copy in a cell changed']);
end

function check_copying_forms_keep_shared_variables
  global DATA TIME
  randn('state', 3); DATA = randn(2, 200);
  calls = {@(M) blendlearn(M, 1), @(M) blendlearn(M, 1, []), @(M) blendtally(M), ...
           @(M) blendfade(M, 0.9), @(M) blendwiden(M, 0.9, 0.9)};
  for c = 1:numel(calls)
    [M, aliases, snap] = shared_mixture();
    TIME = 5;
    R = calls{c}(M);
    assert_unchanged(M, aliases, snap, func2str(calls{c}));
    assert(! isequal(R, snap), [func2str(calls{c}) ': nothing was computed']);
  end
  % factor commands with an output
  [M, aliases, snap] = shared_mixture();
  F = M.Facs{2}; Fs = snap.Facs{2}; G = F; TIME = 5;
  for call = {@(F) termwiden(F, 0.5), @(F) termfade(F, 0.9), @(F) termlearn(F), ...
              @(F) termaverage(F, M.Facs{4}, [0.5 0.5])}
    R = call{1}(F);
    assert(isequal(F, Fs) && isequal(G, Fs), [func2str(call{1}) ': the input changed']);
    assert(! isequal(R, Fs), [func2str(call{1}) ': nothing was computed']);
  end
  assert_unchanged(M, aliases, snap, 'factor commands');
end

function check_copying_forms_keep_shared_variables_on_error
  global DATA TIME
  randn('state', 4); DATA = randn(2, 400); DATA(1, 250) = NaN;
  % runs that fail after learning 248 records into their copy
  for call = {@(M) blendlearn(M, 1, []), @(M) blendtally(M, [])}
    [M, aliases, snap] = shared_mixture();
    TIME = 1;
    failed = false;
    try
      R = call{1}(M);
    catch
      failed = true;
    end
    assert(failed, [func2str(call{1}) ': the run did not fail']);
    assert_unchanged(M, aliases, snap, func2str(call{1}));
  end
end
