function [R, info] = fleet(nseries, nworkers, N)
  % FLEET  One mixture per series of a fleet, estimated on parallel workers.
  %
  %   [R, info] = fleet(nseries, nworkers, N)
  %
  %   Simulates nseries series (default 300) of N samples (default 2000),
  %   each a two-regime auto-regression with its own regime weight and
  %   coefficients, as from a fleet of sensors. Every series gets its own
  %   mixture of two AR(1) components, estimated by blendrefine (4 passes;
  %   examples/fleetseries.m), once in a serial loop (cellfun) and once
  %   on nworkers local Octave processes (parcellfun of the parallel
  %   package; default: all cores, nproc()).
  %
  %   R is the 1 x nseries structure array of the parallel results, with
  %   fields weight (1 x 2), coef (1 x 2), noisevar (1 x 2) and mixll (the
  %   last pass's log-likelihood); info holds the serial and parallel
  %   wall-clock times (tserial, tparallel), their ratio (speedup),
  %   nworkers, identical, true when the parallel results equal the serial
  %   ones bit for bit, and truth, the simulated weights of regime 1 (p)
  %   and coefficients (a, nseries x 2).
  %
  %   The series come from examples/fleetsimulate.m, the estimate of one
  %   series is examples/fleetseries.m. Every worker
  %   is a separate process with its own globals DATA and TIME; the
  %   commands keep nothing between calls and write no files, so the
  %   workers need nothing else. examples/fleetcluster.m runs the same
  %   fleet on the servers of a cluster of hosts.
  %
  %   Example
  %     [R, info] = fleet(300, nproc());
  %     info.speedup
  if nargin < 1 || isempty(nseries), nseries = 300; end
  if nargin < 2 || isempty(nworkers), nworkers = nproc(); end
  if nargin < 3 || isempty(N), N = 2000; end
  pkg load parallel
  [series, info.truth] = fleetsimulate(nseries, N);
  tic;
  S = cellfun(@fleetseries, series);
  info.tserial = toc;
  tic;
  R = parcellfun(nworkers, @fleetseries, series, 'VerboseLevel', 0, 'ChunksPerProc', 2);
  info.tparallel = toc;
  info.nworkers = nworkers;
  info.speedup = info.tserial / info.tparallel;
  info.identical = isequal(R, S);
end
