function dyad_runtest(name)
  % Runs one Octave test file of the toolbox: a function file whose
  % subfunctions named check_* are the checks. Prints one line per check and
  % a closing "N passed, N failed" line; exits non-zero on any failure.
  [~, name] = fileparts(name);
  checks = feval(name);
  passed = 0; failed = 0;
  for k = 1:numel(checks)
    c = checks{k};
    cname = func2str(c);
    try
      c();
      passed = passed + 1;
      printf('  ok    %s\n', cname);
    catch err
      failed = failed + 1;
      printf('  FAIL  %s: %s\n', cname, err.message);
      for s = err.stack(:)'
        printf('        at %s line %d\n', s.name, s.line);
      end
    end
  end
  printf('%s: %d passed, %d failed\n', name, passed, failed);
  if failed > 0
    exit(1);
  end
end
