function checks = test_robustness
  % Every command called with malformed inputs (wrong types, missing or
  % corrupted fields, bad sizes, NaN, Inf, huge and empty values) in every
  % count of inputs and outputs: each call either succeeds or ends with the
  % command's own error, and the session goes on. Under the sanitizer build
  % the same calls also prove that no command reads or writes outside an
  % array.
  checks = {@check_malformed_calls};
end

function check_malformed_calls
  global DATA TIME
  F = termcreate(1, [1 2; 1 1]);
  vals = {[], NaN, Inf, -1, 0, 1, 2.5, 1e300, [1 2; 3 4], 'a', 'abc', {}, {1}, {F}, ...
          struct(), struct('a', 1), F, rmfield(F, 'LD'), setfield(F, 'LD', 'x'), ...
          setfield(F, 'LD', eye(2)), setfield(F, 'str', [1; 2; 3]), ...
          setfield(F, 'ychn', NaN), setfield(F, 'str', NaN(2, 2)), int8(3), true, ...
          single(2), zeros(0, 3), [F F], {F, F}, eye(3), -eye(3), NaN(3), 1:600, ...
          struct('Facs', {{F}}, 'coms', 1, 'dfcs', 1, 'type', 21, 'states', [])};
  here = fileparts(which('termcreate'));
  cmds = dir(fullfile(here, '*.mex'));
  assert(numel(cmds) > 0);
  state = warning('off', 'all');
  cleanup = onCleanup(@() warning(state));
  rand('seed', 7);
  bad = {};
  for k = 1:numel(cmds)
    [~, c] = fileparts(cmds(k).name);
    for trial = 1:150
      nin = randi([0 4]);
      nout = randi([0 3]);
      args = vals(randi(numel(vals), 1, nin));
      out = cell(1, nout);
      DATA = reshape(sin(1:60), 3, 20);
      TIME = 5;
      try
        if nout == 0
          feval(c, args{:});
        else
          [out{:}] = feval(c, args{:});
        end
      catch err
        if ! strcmp(err.identifier, ['dyad:' c])
          bad{end + 1} = sprintf('%s (%d inputs, %d outputs): %s [%s]', c, nin, nout, ...
                                 err.message, err.identifier);
        end
      end
    end
  end
  if ! isempty(bad)
    error('calls that did not end with the command''s own error:\n%s', ...
          strjoin(bad(1:min(end, 10)), '\n'));
  end
end
