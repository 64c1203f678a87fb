function M = dyad_withdesign(M, ncom, idealchns)
  % The design fields the caller adds to a prepared mixture (or its ideal)
  % of ncom components: zero constants and kernels, and the channels that
  % have an ideal.
  d = columns(M.states.strc);
  M.states.comconst = zeros(1, ncom); M.states.x10 = zeros(1, ncom);
  M.states.comkern = repmat({zeros(d)}, 1, ncom); M.states.kern = zeros(d);
  M.states.kernconst = 0; M.states.x14 = []; M.states.idealchns = idealchns;
end
