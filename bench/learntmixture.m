function Mix = learntmixture()
  % Mix = learntmixture() is a mixture of three components of two channels
  % (two factors each, five regressors: both channels at delays 1 and 2
  % and the constant) learnt on 400 samples of white noise (seed 1), which
  % it leaves in the global DATA.
  global DATA TIME
  randn('state', 1);
  DATA = randn(2, 400);
  s1 = [1 1 2 2 0; 1 2 1 2 1];
  s2 = [1 1 2 2 0; 0 1 1 2 1];
  F = {};
  for c = 1:3
    F = [F {termcreate(1, s1), termcreate(2, s2)}];
  end
  Mix = blendbuild(F, [1 2; 3 4; 5 6], [1 1 1]);
  TIME = 3;
  Mix = blendlearn(Mix, 1, 400);
end
