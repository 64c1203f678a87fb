function checks = test_records
  % Records are read by field name: a record whose fields stand in another
  % order gives the same numbers as the record the toolbox made; a record
  % that lacks a field, or holds one of the wrong kind, is refused.
  checks = {@check_point_factor_reordered, @check_factor_reordered, ...
            @check_canonical_and_component_reordered, @check_mixture_reordered, ...
            @check_missing_or_wrong_fields, @check_returned_field_order, ...
            @check_flattening_and_averaging_reordered, @check_forms_reordered, ...
            @check_forms_missing_fields, @check_one_fault_each_commands_words, ...
            @check_factor_fields_told_by_name};
end

% The same values, compared field by field by name (whatever the order).
function samebyname(A, B, what)
  fa = sort(fieldnames(A)); fb = sort(fieldnames(B));
  assert(isequal(fa, fb), '%s: different fields', what);
  for k = 1:numel(fa)
    a = A.(fa{k}); b = B.(fa{k});
    if isstruct(a)
      samebyname(a, b, [what '.' fa{k}]);
    else
      assert(isequal(a, b), '%s.%s differs', what, fa{k});
    end
  end
end

function check_point_factor_reordered
  % y1 = -1 * y1(t-1) + 0.5 * y2(t-1) + e, var(e) = 2: in canonical form
  % (Eth * v + e = 0) the equation reads -y1 - y1(t-1) + 0.5 y2(t-1) + e = 0.
  P = termcreatepoint(1, [1 2; 1 1]);
  P.Eth = [-1 0.5];
  P.cove = 2;
  Q = orderfields(P, [1 2 3 4 6 5 7]);   % Eth before cove
  assert(isequal(fieldnames(Q)(5:6), {'Eth'; 'cove'}));
  K = shapemembernormal({Q});
  assert(K.cove, 2);
  % The variables: y1 at delay 0, then y1(t-1), y2(t-1).
  assert(K.str, [1 1 2; 0 1 1]);
  assert(K.Eth, [-1 -1 0.5]);
  samebyname(K, shapemembernormal({P}), 'K');
  % Alphabetical order as well.
  samebyname(shapemembernormal({orderfields(P)}), K, 'K');
end

function check_factor_reordered
  global DATA TIME
  randn('state', 3);
  DATA = randn(2, 40);
  F = termcreate(1, [1 2 0; 1 1 1]);
  G = orderfields(F);                    % LD, dfm, str, type, ychn
  assert(fieldnames(G)', {'LD', 'dfm', 'str', 'type', 'ychn'});
  A = F; B = G;
  for TIME = 3:40
    A = termlearn(A, 0.9);
    B = termlearn(B, 0.9);
  end
  samebyname(A, B, 'F');
  % The learnt statistics against the sum of the weighted outer products
  % of the data vectors, with the prior's information matrix.
  L0 = tril(F.LD, -1) + eye(4); V = L0' * diag(diag(F.LD)) * L0;
  for t = 3:40
    d = [DATA(1, t); DATA(1, t - 1); DATA(2, t - 1); 1];
    V += 0.9 * (d * d');
  end
  L = tril(B.LD, -1) + eye(4); VB = L' * diag(diag(B.LD)) * L;
  assert(max(abs(VB(:) - V(:))) <= 1e-12 * max(abs(V(:))));
  assert(B.dfm, F.dfm + 0.9 * 38, 1e-12);
  % The reordered record keeps its own order; the caller's is unchanged.
  assert(fieldnames(B)', fieldnames(G)');
  assert(isequal(G, orderfields(F)));
  % Prediction and score read it alike.
  TIME = 20;
  assert(termscore(G), termscore(F));
  [e1, c1, v1, d1] = termtopoint(G);
  [e2, c2, v2, d2] = termtopoint(F);
  assert(isequal({e1, c1, v1, d1}, {e2, c2, v2, d2}));
end

function check_canonical_and_component_reordered
  C = membercreatepoint([1 2], [1 2; 1 1]);
  C.Eth = [0.5 0.1; 0.2 -0.3];
  C.cove = [2 0.5; 0.5 1];
  K = shapetonormal(C);
  Kr = shapetonormal(orderfields(C));
  samebyname(K, Kr, 'K');
  samebyname(shapefromnormal(orderfields(K)), shapefromnormal(K), 'C');
  % shapefromnormal inverts shapetonormal: the point values come back.
  B = shapefromnormal(orderfields(K));
  assert(B.Eth, C.Eth, 1e-12);
  Kb = shapetonormal(orderfields(B));
  assert(Kb.Eth, K.Eth, 1e-12);
  assert(Kb.cove, K.cove, 1e-12);
end

function check_mixture_reordered
  global DATA TIME
  DATA = estimate_simdata(300, 5);
  M = dyad_twocomp();
  R = orderfields(M);
  R.states = orderfields(R.states);
  R.Facs = cellfun(@orderfields, R.Facs, 'UniformOutput', false);
  TIME = 1; A = blendlearn(M, 1, 300);
  TIME = 1; B = blendlearn(R, 1, 300);
  samebyname(A.states, B.states, 'states');
  assert(A.dfcs, B.dfcs);
  for f = 1:numel(A.Facs)
    samebyname(A.Facs{f}, B.Facs{f}, sprintf('Facs{%d}', f));
  end
  % The point form and the component-based forms of the reordered mixture.
  samebyname(blendtopoint(B), blendtopoint(A), 'point mixture');
  addpath(fullfile(getenv('DYAD_BINARY_DIR'), 'testmex'));
  for e = [22 23 24]
    samebyname(formsprobe('mix2mix', B, e), formsprobe('mix2mix', A, e), sprintf('type %d', e));
  end
  TIME = 1; T1 = blendtally(A, 300);
  TIME = 1; T2 = blendtally(B, 300);
  assert(T1.states.mixll, T2.states.mixll);
  [s1, s01] = blendcounts(A); [s2, s02] = blendcounts(B);
  assert([s1 s01], [s2 s02]);
  samebyname(blendfade(A, 0.9), blendfade(B, 0.9), 'faded');
end

function check_missing_or_wrong_fields
  global DATA TIME
  DATA = randn(2, 10); TIME = 5;
  F = termcreate(1, [1; 1]);
  bad = 'invalid factor: a structure with fields ychn, str, dfm, type, LD is expected';
  % A field of another name in the place of LD.
  R = rmfield(F, 'LD'); R.Ld = F.LD;
  dyad_expect_error(@() assert(isstruct(termlearn(R))), 'termlearn', bad);
  R = F; R.LD = 'abc';
  dyad_expect_error(@() assert(isstruct(termlearn(R))), 'termlearn', ...
                    'invalid factor: LD must be square with one row more than str has columns');
  R = F; R.str = {1};
  dyad_expect_error(@() assert(isstruct(termlearn(R))), 'termlearn', 'invalid structure: a real matrix is expected');
  P = termcreatepoint(1, [1; 1]);
  for name = {'Eth', 'cove', 'type'}
    R = rmfield(P, name{1}); R.other = 1;
    dyad_expect_error(@() shapemembernormal({R}), 'shapemembernormal', ...
                      'point-form factors (type 2 or 102) expected in shapemembernormal');
  end
  % A mixture whose states lack a per-record field.
  M = dyad_twocomp();
  S = M; S.states = rmfield(S.states, 'comlls'); S.states.comLLs = M.states.comlls;
  TIME = 3;
  dyad_expect_error(@() blendlearn(S, 1), 'blendlearn', ...
                    'invalid mixture: states does not match Facs and coms');
  S = M; S = rmfield(S, 'coms'); S.Coms = M.coms;
  TIME = 3;
  try
    S = blendlearn(S, 1);
    error('a mixture without coms was accepted');
  catch err
    assert(strncmp(err.message, 'blendlearn: ', 12), err.message);
    assert(strcmp(err.identifier, 'dyad:blendlearn'));
  end
end

function check_returned_field_order
  % Records the commands build keep the documented order.
  F = termcreate(1, [1; 1]);
  assert(fieldnames(F)', {'ychn', 'str', 'dfm', 'type', 'LD'});
  P = termcreatepoint(1, [1; 1]);
  assert(fieldnames(P)', {'ychn', 'str', 'dfm', 'type', 'cove', 'Eth', 'Cth'});
  M = blendbuild({orderfields(F)}, 1, 1);
  assert(fieldnames(M)', {'Facs', 'coms', 'dfcs', 'type', 'states'});
  assert(fieldnames(M.states)', {'mapping', 'sortcoms', 'modelled', 'notmodelled', 'facs', ...
                                 'maxtd', 'dfm0', 'dfcs0', 'comlls', 'mixll', 'comwgs', ...
                                 'facwgs', 'faceps', 'workspace'});
  K = shapemembernormal({orderfields(P)});
  assert(fieldnames(K)', {'ychns', 'str', 'dfm', 'type', 'cove', 'Eth'});
  C = shapefromnormal(orderfields(K));
  assert(fieldnames(C)', {'ychns', 'str', 'dfm', 'type', 'cove', 'Eth', 'Cth'});
end

function V = expandld(ld)
  L = tril(ld, -1) + eye(rows(ld));
  V = L' * diag(diag(ld)) * L;
end

function F = learnt(ychn, str, seed)
  global DATA TIME
  randn('state', seed);
  DATA = randn(3, 40);
  F = termcreate(ychn, str);
  for TIME = 3:40
    F = termlearn(F, 0.95);
  end
end

function check_flattening_and_averaging_reordered
  % Flattening, forgetting and averaging read LD and dfm by name: a record
  % with its fields in another order gives the dense combinations.
  F = learnt(1, [1 2 0; 1 1 1], 4);
  F0 = learnt(1, [1 2 0; 1 1 1], 5);
  G = orderfields(F); G0 = orderfields(F0);
  keep = {G, G0};
  V = expandld(F.LD); V0 = expandld(F0.LD);
  tol = @(A) 1e-12 * max(abs(A(:)));
  for cmd = {@termwiden, @termfade}
    W = cmd{1}(G, 0.7, G0);
    assert(fieldnames(W)', fieldnames(G)');
    assert(max(max(abs(expandld(W.LD) - (0.7 * V + 0.3 * V0)))) <= tol(V));
    assert(W.dfm, 0.7 * F.dfm + 0.3 * F0.dfm, 1e-12);
    assert(isequal(W, orderfields(cmd{1}(F, 0.7, F0), G)));
  end
  W = termwiden(G, 0.7);
  assert(diag(W.LD), 0.7 * diag(F.LD) + 0.3e-10, 1e-15);
  assert(tril(W.LD, -1), tril(F.LD, -1));
  assert(W.dfm, 0.7 * F.dfm + 0.3 * 0.1, 1e-12);
  A = termaverage(G, G0, [0.25 2]);
  assert(max(max(abs(expandld(A.LD) - (0.25 * V + 2 * V0)))) <= tol(V0));
  assert(A.dfm, 0.25 * F.dfm + 2 * F0.dfm, 1e-12);
  % In place: the caller's reordered record takes the numbers.
  H = G;
  warning('off', 'dyad:inplace');
  termwiden(H, 0.5, G0);
  assert(max(max(abs(expandld(H.LD) - (0.5 * V + 0.5 * V0)))) <= tol(V));
  assert(isequal({G, G0}, keep));
  % Ordering: channels 1, 2, 3, factor 3 using channel 2 at delay 0.
  facs = {termcreate(1, [1; 1]), termcreate(2, [1; 1]), termcreate(3, [2 1; 0 1])};
  assert(termorder(cellfun(@orderfields, facs, 'UniformOutput', false)), [2 1 3]);
  assert(termorder(facs), [2 1 3]);
end

function check_forms_reordered
  % The canonical forms and the matrix ARX component read by name; the
  % records they make come in the documented order.
  C = membercreatepoint([1 2], [1 2 0; 1 1 1]);
  assert(fieldnames(C)', {'ychns', 'str', 'dfm', 'type', 'cove', 'Eth', 'Cth'});
  C.Eth = [0.5 0.1 1; 0.2 -0.3 -1];
  C.cove = [2 0; 0.5 1];
  K = shapetonormal(orderfields(C));
  assert(fieldnames(K)', {'ychns', 'str', 'dfm', 'type', 'cove', 'Eth'});
  % Li = inv(L'), L = [1 0; 0.5 1]: the equations [-Li, Li*Eth].
  Li = inv([1 0.5; 0 1]);
  assert(K.Eth, [-Li, Li * C.Eth], 1e-15);
  assert(K.cove, diag([2 1]));
  R = shapereduce(orderfields(K), 1);
  assert(fieldnames(R)', sort(fieldnames(K))');   % the caller's record, its order kept
  samebyname(R, shapereduce(K, 1), 'R');
  assert(R.ychns, [2 1]);
  % The last equation is the marginal model of channel 1: its noise
  % variance is that of y1 = Eth(1, :) psi + e1, which is cove(1, 1) of the
  % unpacked covariance L' diag(d) L.
  Vfull = [1 0; 0.5 1]' * diag([2 1]) * [1 0; 0.5 1];
  assert(R.cove(2, 2), Vfull(1, 1), 1e-14);
  assert(R.Eth(2, 3:end), C.Eth(1, :), 1e-14);
  P = termcreatepoint(1, [1 2; 1 1]);
  P.Eth = [-1 0.5]; P.cove = 2;
  [K1, chain] = shapemembernormal({orderfields(P), orderfields(termcreatepoint(2, [1; 1]))});
  assert(chain, 1);
  assert(K1.Eth(1, :), [-1 0 -1 0.5]);
end

function check_forms_missing_fields
  % A record whose field is missing or of another kind is refused with the
  % command's message, never read in the wrong place.
  F = termcreate(1, [1; 1]);
  R = rmfield(F, 'LD'); R.Ld = F.LD;
  dyad_expect_error(@() assert(isstruct(termwiden(R, 0.5))), 'termwiden', 'invalid LD of a factor');
  R = rmfield(F, 'dfm'); R.DFM = 1;
  dyad_expect_error(@() assert(isstruct(termaverage(R, F))), 'termaverage', ...
                    'invalid factor: a structure with the fields dfm and LD is expected');
  R = F; R.LD = {F.LD};
  dyad_expect_error(@() assert(isstruct(termfade(R, 0.5))), 'termfade', 'invalid LD of a factor');
  R = rmfield(F, 'str');
  dyad_expect_error(@() assert(termorder({R})), 'termorder', 'invalid str of a factor');
  dyad_expect_error(@() assert(termtopoint(R)), 'termtopoint', ...
                    'invalid factor: the fields str, dfm and LD are expected');
  C = membercreatepoint([1 2], [1; 1]);
  R = rmfield(C, 'Eth'); R.eth = C.Eth;
  dyad_expect_error(@() assert(isstruct(shapetonormal(R))), 'shapetonormal', 'matrix ARX component in point form expected');
  K = shapetonormal(C);
  R = K; R.cove = 'x';
  dyad_expect_error(@() shapefromnormal(R), 'shapefromnormal', 'canonical form expected');
  R = rmfield(K, 'str');
  dyad_expect_error(@() shapereduce(R, 1), 'shapereduce', 'canonical form expected');
end

function check_one_fault_each_commands_words
  % One fault of a record is told in the words of the command that reads
  % it: a dfm that is no number, and the faults of the point-form factors,
  % components and mixtures that blendbuild, the conversions and the
  % projection read.
  global DATA TIME
  DATA = [1 2 3 4; 2 1 2 1];
  TIME = 3;
  F = termcreate(1, [1; 1]);
  R = F; R.dfm = 'x';
  P = termcreatepoint(1, [2; 1]);
  C = membercreatepoint([1 2], [3; 1]);
  Mix = blendbuild({termcreate(1, [2; 1]), termcreate(2, [1; 1])}, [1 2], 1);
  Pmix = blendtopoint(Mix);
  cases = {
    % call                                              command              message
    @() termlearn(R),                                   'termlearn',         'invalid factor: dfm must be a number'
    @() termaverage(R, F),                              'termaverage',       'invalid factor: dfm must be a real number'
    @() termtopoint(R),                                 'termtopoint',       'invalid factor: dfm must be a real number'
    @() termwiden(R, 0.5),                              'termwiden',         'invalid dfm of a factor'
    @() blendbuild({R}, 1, 1),                          'blendbuild',        'invalid dfm of a factor'
    @() formsprobe('arx2arx', R),                       'formsprobe',        'invalid factor record in arx2arx'
    @() blendbuild({rmfield(P, 'Eth')}, 1, 1),          'blendbuild',        'invalid Eth of a factor'
    @() blendbuild({setfield(P, 'Cth', 'c')}, 1, 1),    'blendbuild',        'invalid Cth of a factor'
    @() formsprobe('fac2arxc', {setfield(P, 'cove', 'v')}), 'formsprobe',    'invalid factor record in fac2arxc'
    @() formsprobe('fac2arxc', {setfield(P, 'str', [1 2 3])}), 'formsprobe', ...
        'invalid structure: a real matrix of two rows is expected'
    @() shapemembernormal({setfield(P, 'cove', [])}),   'shapemembernormal', ...
        'point-form factors (type 2 or 102) expected in shapemembernormal'
    @() blendbuild({setfield(C, 'ychns', 'y')}, 1),     'blendbuild',        'invalid ychns of a component'
    @() formsprobe('arx2arx', setfield(C, 'ychns', zeros(1, 0))), 'formsprobe', ...
        'invalid matrix ARX component in arx2arx'
    @() blendproject(rmfield(Mix, 'states'), 1),        'blendproject', ...
        'the mixture''s states do not hold its modelled channels'
    @() blendproject(setfield(Pmix, 'Facs', 1), 1),     'blendproject',      'Facs of the mixture must be a cell of factors'
  };
  for k = 1:rows(cases)
    dyad_expect_error(@() withoutput(cases{k, 1}), cases{k, 2}, cases{k, 3});
  end
end

function check_factor_fields_told_by_name
  % planhalt names the field at fault ("Fac has no field LD", "Fac.str must
  % be a real matrix"); feedsample and blendrefine tell a factor they cannot
  % read in one text each. A structure array, an empty one and a field of another class are
  % each refused before anything is read from DATA.
  global DATA TIME
  DATA = [1 2 3 4; 2 1 2 1];
  TIME = 3;
  F = termcreate(1, [1 2; 1 1]);
  two = struct('ychn', {1, 1}, 'str', [1; 1], 'dfm', 1, 'type', 1, 'LD', eye(2));
  nofac = 'invalid factor: a structure with fields ychn, str, dfm, type, LD is expected';
  % blendrefine holds every factor's noise statistic LD(1, 1) / dfm.
  Mix = blendbuild({termcreate(1, [2; 1]), termcreate(2, [1; 1])}, [1 2], 1);
  noise = 'invalid mixture: every factor needs LD and dfm';
  nofield = @(M, f, name) setfield(M, 'Facs', {M.Facs{1:f-1}, rmfield(M.Facs{f}, name), M.Facs{f+1:end}});
  withfac = @(M, f, name, v) setfield(M, 'Facs', {M.Facs{1:f-1}, setfield(M.Facs{f}, name, v), M.Facs{f+1:end}});
  cases = {
    % call                                               command       message
    @() planhalt(two),                                   'planhalt',   'Fac has no field LD'
    @() planhalt(struct([])),                            'planhalt',   'Fac must be a structure'
    @() planhalt({F}),                                   'planhalt',   'Fac must be a structure'
    @() planhalt(setfield(F, 'LD', int8(F.LD))),         'planhalt',   'Fac.LD must be a real matrix'
    @() planhalt(setfield(F, 'LD', zeros(3, 0))),        'planhalt',   'Fac.LD must be a square LD factor of 1 to MAXPSI rows'
    @() planhalt(setfield(F, 'LD', eye(501))),           'planhalt',   'Fac.LD must be a square LD factor of 1 to MAXPSI rows'
    @() planhalt(setfield(F, 'dfm', NaN)),               'planhalt',   ['the update would leave statistics that are not finite or negative ' ...
                                                                        '(a weight far below 0, or data too large); the factor is left as it was']
    @() planhalt(setfield(F, 'ychn', [])),               'planhalt',   'Fac.ychn must be a number'
    @() planhalt(setfield(F, 'ychn', '1')),              'planhalt',   'Fac.ychn must be a real matrix'
    @() planhalt(rmfield(F, 'str')),                     'planhalt',   'Fac has no field str'
    @() planhalt(setfield(F, 'str', {1})),               'planhalt',   'Fac.str must be a real matrix'
    @() planhalt(setfield(F, 'str', [1 2; 1 1; 0 0])),   'planhalt',   'Fac.str must have 2 rows and one column less than Fac.LD has rows'
    @() planhalt(setfield(F, 'str', zeros(2, 0))),       'planhalt',   'Fac.str must have 2 rows and one column less than Fac.LD has rows'
    @() feedsample(two),                                 'feedsample', nofac
    @() feedsample(struct([])),                          'feedsample', nofac
    @() feedsample(rmfield(F, 'ychn')),                  'feedsample', nofac
    @() feedsample(setfield(F, 'ychn', [])),             'feedsample', nofac
    @() feedsample(setfield(F, 'ychn', 'a')),            'feedsample', nofac
    @() feedsample(rmfield(F, 'str')),                   'feedsample', nofac
    @() feedsample(setfield(F, 'str', 'ab')),            'feedsample', 'invalid structure: a real matrix is expected'
    @() feedsample(setfield(F, 'str', ones(3, 1))),      'feedsample', 'invalid structure: two rows are expected'
    @() feedsample(setfield(F, 'str', ones(2, 501))),    'feedsample', 'data vector longer than MAXPSI, see mexlib'
    @() blendrefine(nofield(Mix, 2, 'LD'), 1, [], 2),    'blendrefine', noise
    @() blendrefine(nofield(Mix, 1, 'dfm'), 1, [], 2),   'blendrefine', noise
    @() blendrefine(withfac(Mix, 1, 'dfm', []), 1, [], 2), 'blendrefine', noise
    @() blendrefine(withfac(Mix, 2, 'LD', 'x'), 1, [], 2), 'blendrefine', noise
    @() blendrefine(setfield(Mix, 'Facs', {Mix.Facs{1}, struct([])}), 1, [], 2), 'blendrefine', noise
  };
  for k = 1:rows(cases)
    dyad_expect_error(@() withoutput(cases{k, 1}), cases{k, 2}, cases{k, 3});
  end
  % Only ychn and str are read for the data vector, by name; planhalt
  % reads its fields by name too, in any order.
  G = orderfields(rmfield(F, {'LD', 'dfm', 'type'}));
  assert(feedsample(G), [DATA(1, 3) DATA(1, 2) DATA(2, 2)]);
  [A, ha] = planhalt(F);
  [B, hb] = planhalt(orderfields(F));
  assert(isequal(ha, hb) && isequal(A.LD, B.LD) && A.dfm == F.dfm + 1);
end

% Calls f asking for one output (the forms that refuse a call without one
% are not what is tested).
function withoutput(f)
  x = f();
end
