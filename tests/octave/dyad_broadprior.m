function Prior = dyad_broadprior()
  % A broad prior for the data of estimate_simdata: two components, each
  % y1 on y1(t-1) and 1, and y2 on y1(t), y2(t-1) and 1, with coefficient
  % variance 1e6 and one degree of freedom; the two differ only in their
  % prior noise variance (0.1 and 0.3).
  s1 = [1 0; 1 1];
  s2 = [1 2 0; 0 1 1];
  v = [0.1 0.3];
  F = {};
  for c = 1:2
    a = termcreate(1, s1); a.LD(1, 1) = v(c);
    b = termcreate(2, s2); b.LD(1, 1) = v(c);
    F = [F {a b}];
  end
  Prior = blendbuild(F, [1 2; 3 4], [1 1]);
end
