function checks = test_estimate_inputs
  % Every estimation command given wrong types, bad sizes, NaN, empty and
  % malformed mixtures in every argument position: each call either
  % succeeds or ends with the command's own error, the session goes on,
  % and no input changes.
  checks = {@check_bad_inputs};
end

function M = mixture()
  s1 = [1 0; 1 1]; s2 = [1 2 0; 0 1 1];
  M = blendbuild({termcreate(1, s1), termcreate(2, s2), termcreate(1, s1), termcreate(2, s2)}, ...
                 [1 2; 3 4], [1 2]);
end

function check_bad_inputs
  global DATA TIME
  DATA = estimate_simdata(60, 3); TIME = 4;
  M = mixture();
  bad = {[], 'abc', {1, 2}, int32(3), true, 1 + 2i, sparse(1), NaN, Inf, -Inf, struct(), ...
         struct('a', {1, 2}), struct([]), repmat(M, 0, 0), zeros(0, 3), 1e300, -1e300, {M}, M};
  edits = {
    @(X) setfield(X, 'Facs', 3)
    @(X) setfield(X, 'Facs', {X.Facs{1}, 'x', X.Facs{3:4}})
    @(X) setfield(X, 'coms', [1 2; 3 9])
    @(X) setfield(X, 'coms', 'ab')
    @(X) setfield(X, 'dfcs', [])
    @(X) setfield(X, 'states', 1)
    @(X) setfield(X, 'type', 'a')
    @(X) rmfield(X, 'states')
    @(X) setfield(X, 'states', setfield(X.states, 'facs', 1:5))
    @(X) setfield(X, 'states', setfield(X.states, 'mapping', {}))
    @(X) setfield(X, 'states', setfield(X.states, 'workspace', []))
    @(X) setfield(X, 'states', setfield(X.states, 'maxtd', -5))
    @(X) setfield(X, 'states', setfield(X.states, 'maxtd', 1e9))
    @(X) setfield(X, 'Facs', {setfield(X.Facs{1}, 'str', [7; 1]), X.Facs{2:4}})
    @(X) setfield(X, 'Facs', {setfield(X.Facs{1}, 'str', [1; -3]), X.Facs{2:4}})
    @(X) setfield(X, 'Facs', {setfield(X.Facs{1}, 'LD', ones(5)), X.Facs{2:4}})
    @(X) setfield(X, 'Facs', {setfield(X.Facs{1}, 'dfm', []), X.Facs{2:4}})
    @(X) setfield(X, 'Facs', {setfield(X.Facs{1}, 'ychn', 0), X.Facs{2:4}})
  };
  mixes = bad;
  for k = 1:numel(edits)
    mixes{end + 1} = edits{k}(M);
  end
  calls = {
    'blendlearn',      @(m, a) blendlearn(m, a)
    'blendlearn',      @(m, a) blendlearn(m, 0.9, a)
    'blendlearn',      @(m, a) blendlearn(m, 0.9, [], a)
    'blendrefine',     @(m, a) blendrefine(m, 1, [], a)
    'blendrefine',     @(m, a) blendrefine(m, a, [], 2)
    'blendrefine',     @(m, a) blendrefine(m, 1, a, 2)
    'blendtally',      @(m, a) blendtally(m, a)
    'blendcounts',     @(m, a) blendcounts(m)
    'blenddivergence', @(m, a) blenddivergence(m, a)
    'blendfork',       @(m, a) blendfork(m, 1, m, a, [1 2])
    'blendfork',       @(m, a) blendfork(m, a, M, [1; 0], [1 2])
    'blendfork',       @(m, a) blendfork(M, 1, m, [1; 0], a)
  };
  snap = mixes;
  for i = 1:numel(mixes)
    for j = 1:numel(bad)
      for k = 1:rows(calls)
        TIME = 4;
        try
          r = calls{k, 2}(mixes{i}, bad{j});
        catch err
          if ! strcmp(err.identifier, ['dyad:' calls{k, 1}]) || isempty(err.message)
            error('%s, mixture %d, argument %d: "%s" (%s)', calls{k, 1}, i, j, ...
                  err.message, err.identifier);
          end
        end
      end
    end
  end
  assert(isequaln(mixes, snap));   % (NaN entries compare equal)
  assert(isequal(M, mixture()));
end
