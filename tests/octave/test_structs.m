function checks = test_structs
  % shapematch on the real host.
  checks = {@check_shapes, @check_errors};
end

function check_shapes
  assert(shapematch(struct('a', [1 2], 'b', 'xy'), struct('c', [3 4], 'd', [0 0])), 1);
  assert(shapematch(struct('a', [1 2]), struct('a', [1; 2])), 0);
  assert(shapematch(zeros(2, 3), cell(2, 3)), 1);
  assert(shapematch({1, [1 2]}, {2, [3; 4]}), 0);
  assert(shapematch({1, {[1 2]}}, {2, {[3 4]}}), 1);
  assert(shapematch({1}, [1]), 0);
  F = termcreate(1, [1; 1]);
  G = termcreate(2, [1; 1]);
  assert(shapematch(F, G), 1);
  assert(shapematch(F, termcreate(1, [1 2; 1 1])), 0);
  r = shapematch(1, 1);
  assert(class(r), 'double');
end

function check_errors
  dyad_expect_error(@() shapematch(1), 'shapematch', 'two input arguments required in shapematch');
end
