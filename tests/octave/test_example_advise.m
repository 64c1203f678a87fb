function checks = test_example_advise
  % The advisory example runs end to end: the closed loop with the
  % designed inputs keeps the output nearer the wanted level and with a
  % smaller spread than the open loop, and the picture is saved.
  checks = {@check_advise_example};
end

function check_advise_example
  png = [tempname() '.png'];
  setenv('DYAD_ADVISE_PNG', png);
  unwind_protect
    out = evalc('run(fullfile(getenv(''DYAD_SOURCE_DIR''), ''examples'', ''advise.m''))');
    get = @(label) str2double(regexp(out, [label ':\s+output mean\s+(\S+)\s+spread\s+(\S+)'], 'tokens', 'once'))(:)';
    without = get('without the advice');
    with = get('with the advice');
    want = str2double(regexp(out, 'wanted output: level (\S+),', 'tokens', 'once'){1});
    assert(all(isfinite([without with want])), out);
    assert(abs(with(1) - want) < 0.5 && abs(with(1) - want) < abs(without(1) - want) / 4, out);
    assert(with(2) < without(2) / 3, out);
    % the regimes' estimates lie within 0.05 of the simulated weights and
    % coefficients (printed in brackets beside them)
    num = '\(?([-+]?[0-9.]+)\)?';
    for k = 1:2
      pat = ['regime ' num2str(k) ': weight ' num ' ' num ' +y = +' num ' ' num ' u ' num ' ' num ...
             ' y1 ' num ' ' num];
      tok = regexp(out, pat, 'tokens', 'once');
      assert(numel(tok) == 8, out);
      v = str2double(tok);
      assert(abs(v(1:2:end) - v(2:2:end)) <= 0.05, out);
    end
    % and the designed input holds the output of regime 2 near the level
    r2 = str2double(regexp(out, 'with the advice, regime 2: output mean\s+(\S+)', 'tokens', 'once'));
    assert(abs(r2 - want) < 0.15, out);
    dyad_check_png(png);
  unwind_protect_cleanup
    setenv('DYAD_ADVISE_PNG', '');
    if exist(png, 'file')
      delete(png);
    end
  end_unwind_protect
end
