function checks = test_messages
  % Common mistakes of a new user end with a message that keeps its fixed
  % text as its start and then says what went wrong: the value given, the
  % size it does not fit, the entry of a record, what to write instead.
  checks = {@check_mistakes, @check_missing_field_is_named, ...
            @check_transposed_data_warns, @check_refused_inputs_unchanged};
end

function check_mistakes
  global DATA TIME
  randn('state', 3);
  DATA = randn(2, 500); TIME = 2;
  F = termcreate(2, [2 1 0; 1 1 1]);
  F1 = termcreate(1, [1; 1]);
  G1 = termcreate(1, [2; 1]);
  F3 = termcreate(3, [1; 1]);
  Mix = blendbuild({F1, F}, [1 2], 1);
  Mix3 = blendbuild({termcreate(1, [3; 1]), F}, [1 2], 1);
  Dup = F; Dup.str = [1 1; 1 1]; Dup.LD = diag([1e-4 1e-6 1e-6]);
  Fw = termwiden(F, 1);
  [Mw, S] = blendwidenset(Mix, 2, 500, 1);
  % the call, its command, the start of its message (the fixed text) and
  % the detail that follows it
  cases = {
    @() blendrefine(), 'blendrefine', ...
      'use: [Mix, mll] = blendrefine(Mix, frg, ndat, niter)', ''
    @() blendproject(), 'blendproject', 'use: Pro = blendproject(Mix, pchns, cchns)', ''
    @() plancost(1, 2, 3, 4, 5, 6, 7), 'plancost', ...
      'not enough inputs in call to plancost', ...
      ': use [LD, lin, cst] = plancost(LD, lin, cst, c, i, Mix, aMixu, d)'
    % values and sizes
    @() at(501, @() termlearn(F)), 'termlearn', 'data pointer outside limits', ...
      ': TIME = 501, DATA has 500 samples'
    @() at(1, @() termlearn(F)), 'termlearn', 'data pointer outside limits', ...
      ': regressor 1 (str(:,1): channel 2, delay 1) at TIME = 1 reaches sample 0, DATA has samples 1 to 500'
    @() at(3, @() termlearn(F3)), 'termlearn', 'data pointer outside limits', ...
      ': ychn = 3, DATA has 2 channels (rows)'
    @() at(3, @() blendlearn(Mix3, 1)), 'blendlearn', 'data pointer outside limits', ...
      ': str(1,1) = 3 names channel 3, DATA has 2 channels (rows)'
    @() blendlearn(Mix, 1, 900), 'blendlearn', 'invalid sample size', ...
      ': ndat = 900, DATA has 500 samples'
    @() blendtally(Mix, 501), 'blendtally', 'invalid sample size', ...
      ': ndat = 501, DATA has 500 samples'
    @() blendlearn(Mix, 1, {'data.bin'}), 'blendlearn', 'ndat must have 2 cells', ...
      ': ndat is a 1 x 1 cell; give {filename, []}'
    @() blendlearn(Mix, 1, NaN), 'blendlearn', 'invalid sample size', ...
      ': ndat = NaN, DATA has 500 samples'
    @() at(503, @() feedsample([1; 2])), 'feedsample', ...
      'attempt to get data vector outside of global DATA', ...
      ': regressor 1 (str(:,1): channel 1, delay 2) at TIME = 503 reaches sample 501, DATA has samples 1 to 500'
    % no in-place form: what to write instead
    @() termlearn(F), 'termlearn', 'update in-place is not available more', ...
      ': write Fac = termlearn(Fac, ...)'
    @() termlearnplus(F), 'termlearnplus', 'update in-place is not available more', ...
      ': write Fac = termlearnplus(Fac, ...)'
    @() termfade(Fw, 0.9), 'termfade', 'in-place changes are not available', ...
      ': write Fac = termfade(Fac, lambda, ...)'
    @() triupperlearn(1, 2, 1), 'triupperlearn', 'in-place changes are not available', ...
      ': write UD = triupperlearn(UD, x, w)'
    @() blendfade(Mix, 0.9), 'blendfade', 'in-place changes are not available', ...
      ': write Mix = blendfade(Mix, rate, ...)'
    @() blendwiden(Mix), 'blendwiden', 'update in-place is not more available', ...
      ': write Mix = blendwiden(Mix, ...)'
    @() blendwidenset(Mw, S), 'blendwidenset', 'in place changes not allowed', ...
      ': write [Mix, S] = blendwidenset(Mix, ...)'
    @() plancostmean(1, 2, 3, 4, 5, 6, 7), 'plancostmean', 'In place change is not allowed.', ...
      ' Write [LD, lin, cst] = plancostmean(LD, lin, cst, c, i, Mix, d)'
    % factors and components
    @() termcreate(1, [1 -2; 1 1]), 'termcreate', ...
      'invalid structure: time delays must be non-negative', ...
      ': str(1,2) = -2; row 1 holds the regressors'' channels (0 for a constant), each 0 or more'
    @() termcreate(1, [1 2; 1 -1]), 'termcreate', ...
      'invalid structure: time delays must be non-negative', ...
      ': str(2,2) = -1; row 2 holds the regressors'' delays in samples, each 0 or more'
    @() termcreate(1, [1 2 1]), 'termcreate', 'invalid structure: two rows are expected', ...
      ': str is 1 x 3 (row 1 channels, row 2 delays)'
    @() termcreate(0.9, [1; 1]), 'termcreate', 'invalid output channel: it as to be natural number', ...
      ': ychn = 0.9, expected a channel 1, 2, ... (a row of DATA)'
    @() termcreate(1, [1 2 1; 1 1 1]), 'termcreate', ...
      'invalid structure', ...
      ': str(:,1) and str(:,3) are the same regressor (channel 1, delay 1); each regressor appears once in str'
    @() termcreate(1, [0 1 0; 1 1 1]), 'termcreate', ...
      'invalid structure', ...
      ': str(:,1) and str(:,3) are the same regressor (the constant 1); each regressor appears once in str'
    @() blendbuild({F1, F}, [1 3], 1), 'blendbuild', ' 1 invalid components', ...
      ': coms(1,2) = 3 names no factor; coms holds factor indices 1 to 2 (Facs has 2)'
    @() blendbuild({F1, F, G1}, [1 2; 3 1], [1 1]), 'blendbuild', ...
      '1) components does not cover the same set of channels', ...
      ': component 2 (coms row 2) models channels [1], component 1 models [1 2]; every component needs one factor of each modelled channel'
    @() blendbuild({F1, G1}, [1 2], [1 1]), 'blendbuild', 'invalid dfcs', ...
      ': dfcs is 1 x 2, expected 1 x 1 (one count per row of coms, one row per component); coms is a row: one component of 2 factors (for components of one factor each give coms as a column)'
    @() blendbuild({F1, G1}, [1 2], 1), 'blendbuild', ' 1 invalid components', ...
      ': coms(1,1) = 1 and coms(1,2) = 2 are two factors of channel 1 in component 1; a component holds one factor of each modelled channel; coms is a row: one component of 2 factors (for components of one factor each give coms as a column)'
    @() blendbuild({F1, F, G1}, [1 2 2; 3 2 1], [1 1]), 'blendbuild', ' 1 invalid components', ...
      ': coms(2,1) = 3 and coms(2,3) = 1 are two factors of channel 1 in component 2; a component holds one factor of each modelled channel'
    @() blendbuild({F1, Dup}, [1 2], 1), 'blendbuild', 'factor 2 (Facs{2})', ...
      ': invalid structure: str(:,1) and str(:,2) are the same regressor (channel 1, delay 1); each regressor appears once in str'
    @() blendbuild({F1, F}, [1 2], -1), 'blendbuild', 'invalid dfcs', ...
      ': dfcs(1) = -1, expected a positive finite count'
  };
  for k = 1:rows(cases)
    [f, cmd, start, detail] = cases{k, :};
    try
      f();
    catch err
      want = [cmd ': ' start detail];
      assert(strcmp(err.message, want), 'case %d: expected "%s", got "%s"', k, want, err.message);
      assert(strcmp(err.identifier, ['dyad:' cmd]), 'case %d: identifier %s', k, err.identifier);
      continue;
    end
    error('case %d (%s): the call succeeded', k, cmd);
  end
end

function r = at(t, f)
  % r = f() at TIME t (one output asked for).
  global TIME
  TIME = t;
  r = f();
end

function check_missing_field_is_named
  % The name of the missing field is in the message itself, not only in
  % the notice printed before it.
  global DATA TIME
  DATA = [1 2 3 4 5 6]; TIME = 1;
  Pre = struct('c', 1, 's', 0, 'level', 3, 'startup_period', 4);
  dyad_expect_error(@() feedclean(102, 1:6, Pre), 'feedclean', ...
                    'is missing in structure Pre: field m (help feedclean lists the fields of Pre)');
end

function check_transposed_data_warns
  % DATA given with its samples as rows (500 x 2 for 2 channels) runs one
  % record; the run warns. DATA of more samples than channels does not.
  global DATA TIME
  randn('state', 4);
  F = termcreate(2, [1; 1]);
  Mix = blendbuild(F, 1, 1);
  DATA = randn(500, 2); TIME = 1;
  lastwarn('');
  M = blendlearn(Mix, 1, []);
  [msg, id] = lastwarn();
  assert(id, 'dyad:datashape');
  assert(msg, ['blendlearn: DATA has 500 rows and 2 columns: more channels than samples; DATA holds one ' ...
               'channel per row and one sample per column (give DATA = DATA'' if its samples are rows)']);
  assert(M.states.comwgs, 1);  % the one record it could learn
  % once per command, also over the passes of blendrefine
  lastwarn('');
  w = warning('off', 'dyad:blendrefine:llfalls');
  out = evalc('blendrefine(Mix, 1, [], 3);');
  warning(w);
  assert(numel(strfind(out, 'more channels than samples')), 1);
  DATA = DATA'; TIME = 1;
  lastwarn('');
  M = blendlearn(Mix, 1, []);
  [~, id] = lastwarn();
  assert(! strcmp(id, 'dyad:datashape'));
end

function check_refused_inputs_unchanged
  % A refusal leaves the records it was given as they were.
  F1 = termcreate(1, [1; 1]);
  G1 = termcreate(1, [2; 1]);
  c = {F1, G1}; coms = [1 2]; snap = {c, coms};
  refused = false;
  try, blendbuild(c, coms, 1); catch, refused = true; end
  assert(refused);
  assert(isequal({c, coms}, snap));
  % one factor named twice in a component stays allowed (it counts twice)
  M = blendbuild({F1, termcreate(2, [1; 1])}, [1 2 2], 1);
  assert(M.states.mapping, {1, 1});
end
