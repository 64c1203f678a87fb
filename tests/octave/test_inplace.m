function checks = test_inplace
  % The in-place forms (no output asked for) change the caller's record
  % whole or not at all, and the first of them in a process warns once.
  checks = {@check_first_inplace_call_warns_once, @check_failed_run_leaves_the_record};
end

function check_first_inplace_call_warns_once
  global DATA TIME
  randn('state', 2); DATA = randn(2, 100); TIME = 5;
  M = dyad_twocomp();
  lastwarn('');
  blendlearn(M, 1);
  [msg, id] = lastwarn();
  assert(id, 'dyad:inplace');
  assert(! isempty(strfind(msg, 'every variable that shares its storage')), msg);
  % once per process, whichever in-place command comes next
  lastwarn('');
  TIME = 6; blendlearn(M, 1);
  F = M.Facs{1}; termwiden(F, 0.5);
  assert(lastwarn(), '');
end

function check_failed_run_leaves_the_record
  global DATA TIME
  randn('state', 4);
  clean = randn(2, 400);
  DATA = clean; DATA(1, 250) = NaN;
  % snap is made apart: a copy by assignment would share M's storage and
  % change with it
  M = dyad_twocomp(); snap = dyad_twocomp();
  assert(isequal(M, snap));
  for call = {@() blendlearn(M, 1, []), @() blendtally(M, [])}
    TIME = 1;
    failed = false;
    try
      feval(call{1});
    catch
      failed = true;
    end
    assert(failed);
    assert(isequal(M, snap), 'the record changed in a failed in-place run');
  end
  % cleaned data and a new run: the same as a clean start, nothing counted twice
  DATA = clean; TIME = 1;
  blendlearn(M, 1, []);
  TIME = 1;
  R = blendlearn(snap, 1, []);
  assert(isequal(M.dfcs, R.dfcs) && isequal(M.Facs, R.Facs));
end
