function M = dyad_twocomp()
  % A two-component mixture of two channels (channel 2 on channel 1 at
  % delay 0) with distinct noise levels, shared by the estimation tests.
  s1 = [1 0; 1 1]; s2 = [1 2 0; 0 1 1];
  F = {termcreate(1, s1), termcreate(2, s2), termcreate(1, s1), termcreate(2, s2)};
  F{1}.LD(1, 1) = 0.04; F{3}.LD(1, 1) = 0.3;
  F{2}.LD(1, 1) = 0.09; F{4}.LD(1, 1) = 0.01;
  M = blendbuild(F, [1 2; 3 4], [2 3]);
end
