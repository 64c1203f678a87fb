function checks = test_records
  % Records are read by field name: a record whose fields stand in another
  % order gives the same numbers as the record the toolbox made; a record
  % that lacks a field, or holds one of the wrong kind, is refused.
  checks = {@check_point_factor_reordered, @check_factor_reordered, ...
            @check_canonical_and_component_reordered, @check_mixture_reordered, ...
            @check_missing_or_wrong_fields, @check_returned_field_order};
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
