function checks = test_build
  % Mixture construction and factor ordering on the real host: every record
  % compared field by field with one written out by hand.
  checks = {@check_single_factor, @check_shared_and_unused, @check_delay0_sortcoms, ...
            @check_point_form, @check_component_form, @check_edges, @check_errors, ...
            @check_termorder, @check_inputs_unchanged};
end

function same(A, E, where)
  % A and E agree in class, size, field names and order, and values.
  if nargin < 3, where = 'record'; end
  if ! strcmp(class(A), class(E))
    error('%s: class %s, expected %s', where, class(A), class(E));
  end
  if ! isequal(size(A), size(E))
    error('%s: size %s, expected %s', where, mat2str(size(A)), mat2str(size(E)));
  end
  if isstruct(E)
    if ! isequal(fieldnames(A), fieldnames(E))
      error('%s: fields {%s}, expected {%s}', where, strjoin(fieldnames(A)', ' '), ...
            strjoin(fieldnames(E)', ' '));
    end
    names = fieldnames(E);
    for k = 1:numel(names)
      same(A.(names{k}), E.(names{k}), [where '.' names{k}]);
    end
  elseif iscell(E)
    for k = 1:numel(E)
      same(A{k}, E{k}, sprintf('%s{%d}', where, k));
    end
  elseif ! isequal(A, E)
    error('%s: %s, expected %s', where, mat2str(A), mat2str(E));
  end
end

function S = estates(mapping, sortcoms, modelled, notmodelled, facs, maxtd, dfm0, dfcs0, m)
  ncom = numel(dfcs0); nfac = numel(dfm0);
  S = struct('mapping', {mapping}, 'sortcoms', sortcoms, 'modelled', modelled, ...
             'notmodelled', notmodelled, 'facs', facs, 'maxtd', maxtd, 'dfm0', dfm0, ...
             'dfcs0', dfcs0, 'comlls', zeros(1, ncom), 'mixll', 0, ...
             'comwgs', zeros(1, ncom), 'facwgs', zeros(1, nfac), ...
             'faceps', zeros(1, nfac), 'workspace', zeros(m + 1));
end

function M = emix(Facs, coms, dfcs, type, states)
  M = struct('Facs', {Facs}, 'coms', coms, 'dfcs', dfcs, 'type', type, 'states', states);
end

function check_single_factor
  F = termcreate(1, [1 0; 1 1]);
  [M, td] = blendbuild(F, 1, 5);
  E = emix({F}, 1, 5, 21, estates({1}, 1, 1, [], 1, 1, 1, 5, 2));
  same(M, E);
  same(td, 1);
  M1 = blendbuild(F, 1, 5);
  same(M1, E);
end

function check_shared_and_unused
  F1 = termcreate(1, [2; 1]);
  F2 = termcreate(2, [1; 3]);
  F3 = termcreate(2, [3 1; 0 2]);
  F4 = termcreate(1, [], 'b');
  [M, td] = blendbuild({F1, F2, F3, F4}, [1 2; 1 3], [2 3]);
  S = estates({[1 2], 1, 2, []}, [1 2; 1 3], [1 2], 3, [1 2 3], 3, [1 1 1 0], [2 3], 2);
  same(M, emix({F1, F2, F3, F4}, [1 2; 1 3], [2 3], 21, S));
  same(td, 3);
end

function check_delay0_sortcoms
  % Factor 1 (channel 1) uses the current value of channel 2: in the first
  % component it must come after factor 2.
  F1 = termcreate(1, [2 1; 0 1]);
  F2 = termcreate(2, [1; 1]);
  F3 = termcreate(1, [1; 1]);
  M = blendbuild({F1, F2, F3}, [1 2; 3 2], [1 1]);
  S = estates({1, [1 2], 2}, [2 1; 3 2], [1 2], [], [1 2 3], 1, [1 1 1], [1 1], 2);
  same(M, emix({F1, F2, F3}, [1 2; 3 2], [1 1], 21, S));
end

function check_point_form
  P1 = termcreatepoint(1, [1 0; 1 1]);
  P1.cove = 0.25; P1.Eth = [0.5 2]; P1.Cth = [4 0; 0.3 9];
  P2 = termcreatepoint(1, [4; 2]);
  P2.cove = 0.04; P2.Eth = -1; P2.Cth = 16;
  P3 = termcreatepoint(1, []);
  [M, td] = blendbuild({P1, P2, P3}, [1; 2], [1 3]);
  pf1 = struct('fac', 1, 'ychn', 1, 'str', [1 0; 1 1], 'Eth', [0.5 2], 'stde', 0.5, ...
               'useCth', 0, 'CthL', [1 0; 0.3 1], 'sqrtDiagCth', [2 3], 'etype', 1);
  pf2 = struct('fac', 2, 'ychn', 1, 'str', [4; 2], 'Eth', -1, 'stde', 0.2, ...
               'useCth', 0, 'CthL', 1, 'sqrtDiagCth', 4, 'etype', 1);
  S = struct('mapping', {{1, 2, []}}, 'sortcoms', [1; 2], 'modelled', 1, ...
             'notmodelled', 4, 'facs', [1 2], 'maxtd', 2, 'dfm0', [1 1 0], ...
             'dfcs0', [1 3], 'cumprob', [1 4] * (1 / 4), 'Facs', {{pf1, pf2, P3}}, ...
             'active', 0);
  same(M, emix({P1, P2, P3}, [1; 2], [1 3], 22, S));
  same(td, 2);
  % A point factor without Cth gives empty CthL and sqrtDiagCth.
  P2.Cth = [];
  M = blendbuild({P2}, 1, 1);
  same(M.states.Facs{1}.CthL, []);
  same(M.states.Facs{1}.sqrtDiagCth, []);
end

function check_component_form
  C1 = struct('ychns', [1 2], 'str', [5 1 3 5 0 7; 1 1 2 3 0 0], 'dfm', 1, 'type', 14, ...
              'cove', 1e-4 * eye(2), 'Eth', zeros(2, 6), 'Cth', 1e6 * eye(6));
  C2 = C1; C2.str = [9; 1]; C2.type = 13;
  M = blendbuild({C1, C2}, [1 0]);
  E = struct('Coms', {{C1, C2}}, 'dfcs', [1 0], 'reserved', 0, 'type', 24, ...
             'states', struct('modelled', [1 2], 'notmodelled', [5 3 7]));
  same(M, E);
  % A single structure; a channel named three times is listed once.
  C3 = C1; C3.ychns = 1; C3.str = [7 7 7; 1 2 3];
  M = blendbuild(C3, 2);
  same(M, struct('Coms', {{C3}}, 'dfcs', 2, 'reserved', 0, 'type', 24, ...
                 'states', struct('modelled', 1, 'notmodelled', 7)));
  C4 = C1; C4.str = [1 2; 1 1];
  M = blendbuild(C4, 1);
  same(M.states.notmodelled, []);
end

function check_edges
  % No regressors: maxtd 0, notmodelled empty, a 1 x 1 workspace.
  F = termcreate(3, []);
  [M, td] = blendbuild({F, F}, [1; 2], [1 1]);
  same(td, 0);
  same(M.states.notmodelled, []);
  same(M.states.workspace, 0);
  same(M.states.maxtd, 0);
  % Constant regressors (channel 0) count toward the workspace only.
  G = termcreate(3, [0 0 0; 5 6 7]);
  [M, td] = blendbuild(G, 1, 1);
  same(td, 0);
  same(M.states.notmodelled, []);
  same(M.states.workspace, zeros(4));
  % Counts that are not positive are refused: they would give no weight
  % or a negative one, and every estimation step would then fail.
  e = @(f, msg) dyad_expect_error(f, 'blendbuild', msg);
  e(@() blendbuild(G, 1, -1), 'invalid dfcs: dfcs(1) = -1, expected a positive finite count');
  e(@() blendbuild({G, G}, [1; 1], [0 0]), 'invalid dfcs: dfcs(1) = 0, expected a positive finite count');
  e(@() blendbuild({G, G}, [1; 1], [1 NaN]), 'invalid dfcs: dfcs(2) = NaN, expected a positive finite count');
  % and so are priors that would silently get no weight, and factors of
  % both forms in one mixture
  B = G; B.dfm = -2;
  e(@() blendbuild({G, B}, [1; 2], [1 1]), 'factor 2: dfm must be a number not below 0');
  B = G; B.LD(1, 1) = 0;
  e(@() blendbuild({G, B}, [1; 2], [1 1]), ...
    'factor 2: LD(1,1), the noise statistic of the prior, must be positive');
  P = termcreatepoint(3, [0 0 0; 5 6 7]);
  e(@() blendbuild({G, P}, [1; 2], [1 1]), ...
    'factor 2: a mixture''s factors are all of statistics form or all of point form');
  % Fractional indices are truncated.
  M = blendbuild({F, F}, [1.9; 2], [1 1]);
  same(M.states.facs, [1 2]);
  same(M.states.mapping, {1, 2});
  % A component that names the same factor twice is listed once.
  H = termcreate(4, []);
  M = blendbuild({F, H}, [1 2 2], 1);
  same(M.states.mapping, {1, 1});
  % Predictor statistics factors (type 101) give type 121.
  P = F; P.type = 101;
  M = blendbuild(P, 1, 1);
  same(M.type, 121);
  same(numel(fieldnames(M.states)), 14);
  Q = termcreatepoint(1, [1; 1]); Q.type = 102;
  M = blendbuild(Q, 1, 1);
  same(M.type, 122);
  same(fieldnames(M.states)', {'mapping', 'sortcoms', 'modelled', 'notmodelled', 'facs', ...
                               'maxtd', 'dfm0', 'dfcs0', 'cumprob', 'Facs', 'active'});
  % Two builds of the same shape match, whatever their values.
  same(shapematch(blendbuild({F, F}, [1; 2], [1 1]), blendbuild({H, H}, [1; 2], [5 6])), 1);
end

function check_errors
  e = @(f, msg) dyad_expect_error(f, 'blendbuild', msg);
  F = termcreate(1, [1; 1]);
  G = termcreate(2, [1; 1]);
  e(@() blendbuild(F), 'two or three input arguments required in blendbuild');
  e(@() blendbuild(F, 1, 1, 1), 'two or three input arguments required in blendbuild');
  e(@() three_outputs(F), 'one or two output arguments required in blendbuild');
  e(@() blendbuild(7, 1, 1), 'invalid array of factors');
  e(@() blendbuild({F}, 2, 1), ' 1 invalid components: coms(1,1) = 2 names no factor; coms holds factor indices 1 to 1 (Facs has 1)');
  e(@() blendbuild({F, F}, 2.5, 1), ' 1 invalid components: coms(1,1) = 2.5 names no factor; coms holds factor indices 1 to 2 (Facs has 2)');
  e(@() blendbuild({F}, 0, 1), ' 1 invalid components: coms(1,1) = 0 names no factor; coms holds factor indices 1 to 1 (Facs has 1)');
  e(@() blendbuild({F}, NaN, 1), ' 1 invalid components: coms(1,1) = NaN names no factor; coms holds factor indices 1 to 1 (Facs has 1)');
  e(@() blendbuild({F}, [], 1), ' 1 invalid components: coms must be a non-empty real matrix of factor indices, one row per component');
  e(@() blendbuild({F}, 'a', 1), ' 1 invalid components: coms must be a non-empty real matrix of factor indices, one row per component');
  e(@() blendbuild({F, 3}, [1 2], 1), '1st argument does not contain structures');
  e(@() blendbuild({3, F}, [1 2], 1), '1st argument does not contain structures');
  % Sets {1} and {1, 2}: one contains the other, still refused.
  e(@() blendbuild({F, G}, [1 1; 1 2], [1 1]), ...
    '1) components does not cover the same set of channels: component 2 (coms row 2) models channels [1 2], component 1 models [1]; every component needs one factor of each modelled channel');
  e(@() blendbuild({F, G}, [1; 2], [1 1]), '1) components does not cover the same set of channels: component 2 (coms row 2) models channels [2], component 1 models [1]; every component needs one factor of each modelled channel');
  e(@() blendbuild({F, F}, [1; 2], [1; 1]), 'invalid dfcs: dfcs is 2 x 1, expected 1 x 2 (one count per row of coms, one row per component)');
  e(@() blendbuild({F, F}, [1; 2], 1), 'invalid dfcs: dfcs is 1 x 1, expected 1 x 2 (one count per row of coms, one row per component)');
  e(@() blendbuild({F}, 1, {1}), 'invalid dfcs: dfcs must be a real row of 1 counts, one per row of coms');
  e(@() blendbuild({F}, ones(1, 500), 1), 'termorder(269): MAXCOM exceeded, see mexlib.');
  M = blendbuild({F}, ones(1, 499), 1);   % 499 factors per component still fit
  same(M.states.sortcoms, ones(1, 499));
  T = F; T.type = 5;
  e(@() blendbuild(T, 1, 1), 'factors of type 1, 2, 101 or 102 expected');
  T = F; T.type = 'a';
  e(@() blendbuild(T, 1, 1), 'invalid type of a factor');
  T = F; T.str = [1 1 1];
  e(@() blendbuild(T, 1, 1), 'invalid str of a factor');
  T = F; T.ychn = [];
  e(@() blendbuild(T, 1, 1), 'invalid ychn of a factor');
  T = F; T.dfm = 'x';
  e(@() blendbuild(T, 1, 1), 'invalid dfm of a factor');
  P = termcreatepoint(1, [1; 1]); P.Cth = {};
  e(@() blendbuild(P, 1, 1), 'invalid Cth of a factor');
  P = termcreatepoint(1, [1; 1]); P.cove = 'a';
  e(@() blendbuild(P, 1, 1), 'invalid cove of a factor');

  C = struct('ychns', 1, 'str', [2; 1], 'dfm', 1, 'type', 14);
  e(@() blendbuild(7, 1), 'invalid array of components');
  e(@() blendbuild({C, C}, [1 -1]), 'invalid dfcs: dfcs(2) = -1, expected a count of 0 or more');
  e(@() blendbuild({C, C}, [1 NaN]), 'invalid dfcs: dfcs(2) = NaN, expected a count of 0 or more');
  e(@() blendbuild({C, C}, 1), 'invalid dfcs: dfcs must be a real row of 2 counts, one per component');
  e(@() blendbuild({}, zeros(1, 0)), '1st argument does not contain structures');
  e(@() blendbuild({1}, 1), '1st argument does not contain structures');
  % 99 distinct channels fit the list, 100 do not.
  W = C; W.str = [2:101; ones(1, 100)];
  e(@() blendbuild(W, 1), 'MAXCHN exceeded. See mexlib');
  W.str = [2:100 2 3; ones(1, 101)];
  M = blendbuild(W, 1);
  same(M.states.notmodelled, 2:100);
  W = C; W.str = 'ab';
  e(@() blendbuild(W, 1), 'invalid str of a component');
  W = C; W.type = [];
  e(@() blendbuild(W, 1), 'invalid type of a component');
end

function check_termorder
  F1 = termcreate(1, [1; 1]);
  F2 = termcreate(2, [1; 1]);
  F3 = termcreate(3, [2; 0]);
  same(termorder({F1, F2, F3}), [2 1 3]);
  same(termorder({F1, F2, termcreate(3, [2; 1])}), [1 2 3]);
  e = @(f, msg) dyad_expect_error(f, 'termorder', msg);
  e(@() termorder(), 'one input argument required in termorder');
  e(@() termorder({F1}, 1), 'one input argument required in termorder');
  e(@() termorder(F1), 'one output argument required in termorder');
  e(@() one_output(@termorder, F1), '1st argument is not a cell vector');
  e(@() one_output(@termorder, {1}), '1st argument does not contain structures');
end

function three_outputs(F)
  [a, b, c] = blendbuild(F, 1, 1);
end

function one_output(f, varargin)
  r = f(varargin{:});
end

function check_inputs_unchanged
  F1 = termcreate(1, [2; 1]);
  F2 = termcreate(2, [1; 0]);
  Facs = {F1, F2}; coms = [1 2]; d = 3;
  snap = {Facs, coms, d};
  M = blendbuild(Facs, coms, d);
  M.Facs{1}.LD(1) = 99;
  M.states.dfcs0(1) = 7;
  same({Facs, coms, d}, snap);
  same(M.dfcs, 3);
end
