function checks = test_fleet
  % examples/fleet.m: one mixture per series on two worker processes of
  % the parallel package, equal to the serial loop.
  checks = {@check_fleet_two_workers};
end

function check_fleet_two_workers
  here = fullfile(getenv('DYAD_SOURCE_DIR'), 'examples');
  % at the end of the path: examples/ also holds demo.m
  addpath(here, '-end');
  cleanup = onCleanup(@() rmpath(here));
  [R, info] = fleet(24, 2, 800);
  assert(info.identical, 'the parallel results differ from the serial ones');
  assert(info.nworkers, 2);
  assert(numel(R), 24);
  W = vertcat(R.weight);
  assert(sum(W, 2), ones(24, 1), 1e-12);
  % the component that starts from the positive guess finds the positive
  % regime: its weight and coefficient against the simulated ones
  A = vertcat(R.coef);
  err = abs(A - info.truth.a);
  assert(median(err(:)) < 0.1, 'median coefficient error %g', median(err(:)));
  assert(median(abs(W(:, 1) - info.truth.p)) < 0.1);
end
