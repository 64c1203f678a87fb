function checks = test_termcreate
  % Factor creation on the real host, as a user calls it.
  checks = {@check_record, @check_errors, @check_defaults, @check_point, ...
            @check_inputs_unchanged, @check_help};
end

function check_record
  F = termcreate(2, [1 0; 1 1]);
  assert(fieldnames(F), {'ychn'; 'str'; 'dfm'; 'type'; 'LD'});
  assert(F.LD, diag([1e-4 1e-6 1e-6]));
  assert(F.str, [1 0; 1 1]);
  assert([F.ychn F.dfm F.type], [2 1 1]);
  G = termcreate(1, []);
  assert(G.LD, 1e-4);
  assert(isempty(G.str));
end

function check_errors
  e = @(f, msg) dyad_expect_error(f, 'termcreate', msg);
  e(@() termcreate(1), 'use: termcreate(ychn, str, default)');
  e(@() termcreate(1, [1; -1]), 'invalid structure: time delays must be non-negative: str(2,1) = -1; row 2 holds the regressors'' delays in samples, each 0 or more');
  e(@() termcreate(1, [-1; 1]), 'invalid structure: time delays must be non-negative: str(1,1) = -1; row 1 holds the regressors'' channels (0 for a constant), each 0 or more');
  e(@() termcreate(1, [1 1 1]'), 'invalid structure: two rows are expected: str is 3 x 1 (row 1 channels, row 2 delays)');
  e(@() termcreate(0.9, [1; 1]), 'invalid output channel: it as to be natural number: ychn = 0.9, expected a channel 1, 2, ... (a row of DATA)');
  e(@() termcreate(NaN, [1; 1]), 'invalid output channel: it as to be natural number: ychn = NaN, expected a channel 1, 2, ... (a row of DATA)');
  e(@() termcreate(1, [1; 1], 'm'), 'Markov factor not implemented yet');
  e(@() termcreate(1, [1; 1], 'q'), 'unknown default type');
  e(@() termcreate(1, [1; 1], 7), 'invalid default type: a letter is expected');
  e(@() termcreate(1, {1}), 'invalid structure: a real matrix is expected');
  e(@() termcreate(struct('a', 1), [1; 1]), 'invalid output channel: it as to be natural number');
end

function check_defaults
  F = termcreate(1, [1; 1], 's');
  assert(diag(F.LD)', [1 0.5]);
  F = termcreate(1, [1; 1], 'i');
  assert(diag(F.LD)', [1e-4 0.01]);
  assert(F.dfm, 1);
  F = termcreate(1, [1; 1], 'e');
  assert(diag(F.LD)', [30 1/3], 1e-15);
  assert(F.dfm, 10);
end

function check_point
  P = termcreatepoint(3, [1 2; 1 0]);
  assert(fieldnames(P), {'ychn'; 'str'; 'dfm'; 'type'; 'cove'; 'Eth'; 'Cth'});
  assert([P.ychn P.dfm P.type P.cove], [3 1 2 1e-4]);
  assert(P.Eth, [0 0]);
  assert(P.Cth, 1e6 * eye(2));
  dyad_expect_error(@() termcreatepoint(1), 'termcreatepoint', 'use: termcreate(ychn, str, default)');
end

function check_inputs_unchanged
  s = [1 2; 1 0];
  snap = num2hex(s(:));
  F = termcreate(1, s);
  F.str(1) = 99;   % the record's copy is the record's own
  assert(num2hex(s(:)), snap);
end

function check_help
  h = evalc('help termcreate');
  assert(! isempty(strfind(h, 'termcreate(ychn, str')));
end
