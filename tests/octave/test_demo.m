function checks = test_demo
  % The demo runs on the measured data, prints its table and saves its
  % picture.
  checks = {@check_demo};
end

function check_demo
  png = [tempname() '.png'];
  setenv('DYAD_DEMO_PNG', png);
  unwind_protect
    out = evalc('run(fullfile(getenv(''DYAD_SOURCE_DIR''), ''examples'', ''demo.m''))');
    assert(! isempty(strfind(out, 'turbulent')), out);
    assert(! isempty(strfind(out, 'calm')), out);
    % the passes of blendfit improve the fit and settle: the last pass
    % is not below the first and within 0.1 % of the best
    tok = regexp(out, 'log-likelihood per pass of blendfit: ([^\n]*)', 'tokens', 'once');
    assert(! isempty(tok), out);
    mll = sscanf(tok{1}, '%f')';
    assert(numel(mll) >= 3, out);
    assert(mll(end) >= mll(1), out);
    assert(mll(end) >= max(mll) - 1e-3 * abs(max(mll)), out);
    dyad_check_png(png);
  unwind_protect_cleanup
    setenv('DYAD_DEMO_PNG', '');
    if exist(png, 'file')
      delete(png);
    end
  end_unwind_protect
end
