function checks = test_weights
  % [Mix, W] = blendtally(...) and blendlearn(...) over many records: W is
  % the ncom x records matrix of the component weights of every record,
  % the same as the per-record loop gives.
  checks = {@check_weights_of_every_record};
end

function check_weights_of_every_record
  global DATA TIME
  randn('state', 1); DATA = randn(2, 300);
  M = dyad_twocomp();
  % the fixed mixture: one blendtally per record
  TIME = 1; [R, W] = blendtally(M, []);
  loop = zeros(2, 299);
  for t = 2:300
    TIME = t; X = blendtally(M); loop(:, t - 1) = X.states.comwgs';
  end
  assert(size(W), [2 299]);
  assert(W, loop, 1e-14);
  assert(sum(W, 2)', R.states.comwgs, 1e-11 * 299);
  % estimation: the weights of the record before each update
  TIME = 1; [E, W] = blendlearn(M, 1, []);
  S = M;
  for t = 2:300
    TIME = t; S = blendlearn(S, 1); loop(:, t - 1) = S.states.comwgs';
  end
  assert(W, loop, 1e-14);
  assert(isequal(E.Facs, S.Facs));
  % one record: its weights as a column; a run of none: 2 x 0
  TIME = 7; [X, w] = blendtally(M);
  assert(w, X.states.comwgs');
  warning('off', 'dyad:blendtally:norecords', 'local');
  TIME = 1; [X, w] = blendtally(M, 0);
  assert(size(w), [2 0]);
end
