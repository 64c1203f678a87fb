function [aMix, aMixu] = dyad_randproblem(ncom, shared)
  % A random design problem from the current randn and rand states: ncom
  % components of outputs 1, 2 and input 3, largest delay 2, prepared by
  % plantarget with the design fields; ideals with levels, random starting
  % kernels (zero last row and column) and offsets. With shared, every
  % component uses the input factor of the first.
  pf = @dyad_pointfactor;
  Facs = {}; coms = zeros(ncom, 3);
  for c = 1:ncom
    F1 = pf(1, [2 3 1 2 3 1 0; 0 0 1 1 1 2 1], 0.3 * randn(1, 7), 0.2 + rand());
    F2 = pf(2, [3 1 2 2 0; 0 1 1 2 1], 0.3 * randn(1, 5), 0.2 + rand());
    F3 = pf(3, [1 3 0; 1 1 1], 0.3 * randn(1, 3), 0.2 + rand());
    Facs = [Facs, {F1, F2, F3}];
    coms(c, :) = numel(Facs) - [2 1 0];
  end
  if shared
    coms(2:end, 3) = coms(1, 3);
  end
  aMix = dyad_withdesign(plantarget(blendbuild(Facs, coms, ones(1, ncom)), 3), ncom, [1 3]);
  strc = aMix.states.strc; d = columns(strc);
  I1 = pf(1, [0; 1], 2 * randn(), 0.3 + rand());
  I2 = pf(2, [0; 1], randn(), 0.3 + rand());
  I3 = pf(3, [1 0; 1 1], [0.2 * randn(), randn()], 0.3 + rand());
  aMixu = dyad_withdesign(plantarget(blendbuild({I1, I2, I3}, [1 2 3], 1), 3, strc), ncom, []);
  aMixu.states.comconst = randn(1, ncom);
  for c = 1:ncom
    A = triu(0.3 * randn(d), 1) + diag(0.1 * rand(d, 1));
    A(d, :) = 0; A(:, d) = 0;
    aMixu.states.comkern{c} = A;
  end
end
