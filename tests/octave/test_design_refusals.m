function checks = test_design_refusals
  % Refusals of the layout, the design and the stopping statistic, by exact
  % message: delays of 1000 or more (channel and delay are matched as a
  % pair, so no two structure columns that differ can take one position),
  % and updates of planhalt that would leave statistics that are not
  % finite.
  checks = {@check_long_delays, @check_pairs_do_not_collide, @check_halt_updates};
end

function F = pf(ychn, str, th, v)
  F = termcreatepoint(ychn, str);
  F.Eth = th;
  F.cove = v;
end

function check_long_delays
  msg = 'delays of 1000 or more are not supported in shapemembernormal';
  long = blendbuild({termcreate(1, [1 0; 1000 1]), termcreate(2, [0; 1])}, [1 2], 1);
  ok = blendbuild({pf(1, [2 0; 1 1], [0.5 0], 1), pf(2, [0; 1], 0, 1)}, [1 2], 1);
  Pro = blendproject(ok, [1 2], []);
  strc = [1 2 1 2 0; 0 0 1 1 1];
  far = [1 2 1 2 0; 0 0 1 1000 1];
  ProLong = Pro; ProLong.Facs{1}.str(2, 1) = 1000;
  aMix = plantarget(ok, 2);
  cases = {
    'plantarget', @() plantarget(long)
    'plantarget', @() plantarget(long, 2)
    'plantarget', @() plantarget(ok, [], far)
    'plantarget', @() plantarget(ok, [], [1 2 0; 0 1999.5 1])
    'blendproject', @() blendproject(long, [1 2], [])
    'shapelayout', @() shapelayout(Pro, far, [1 1])
    'shapelayout', @() shapelayout(ProLong, strc, [1 1])
  };
  for k = 1:rows(cases)
    before = {long, ok, Pro, ProLong};
    dyad_expect_error(cases{k, 2}, cases{k, 1}, msg);
    assert(isequal(before, {long, ok, Pro, ProLong}), 'case %d changed an input', k);
  end
  % The largest delay that is supported still lays out.
  A = plantarget(blendbuild({pf(1, [1 0; 999 1], [0.5 0], 1), pf(2, [0; 1], 0, 1)}, [1 2], 1));
  assert(columns(A.states.strc) == 2 * 1000 + 1);
  assert(isequal(A.states.strc(:, A.Facs{1}.states.pEth), [1 0; 999 1]));
end

function check_pairs_do_not_collide
  % (channel 2, delay -1) and (channel 1, delay 999) would share the code
  % channel * 1000 + delay; as pairs they take their own positions.
  ok = blendbuild({pf(1, [2 0; 1 1], [0.5 0], 1), pf(2, [0; 1], 0, 1)}, [1 2], 1);
  Pro = blendproject(ok, [1 2], []);
  Pro.Facs{1}.str = [2 2; -1 1];
  strc = [1 2 1 2 2 0; 0 0 999 -1 1 1];
  L = shapelayout(Pro, strc, [1 1]);
  assert(isequal(L.Facs{1}.states.pEth, [4 5]));
  assert(isequal(strc(:, L.Facs{1}.states.pEth), Pro.Facs{1}.str));
end

function check_halt_updates
  global TIME DATA
  TIME = 1; DATA = zeros(4, 3);
  msg = ['the update would leave statistics that are not finite or negative ' ...
         '(a weight far below 0, or data too large); the factor is left as it was'];
  F = termcreate(1, [2 3 4; 0 0 0]);
  Fnan = F; Fnan.dfm = NaN;
  Fneg = F; Fneg.dfm = -1;
  Fhalf = F; Fhalf.dfm = -0.5;
  cases = {
    F, [1e300 1e300 1 1]       % the update overflows
    F, [1 1e200 1e200 1]
    Fnan, [1 1 1 1]
    Fneg, [1 1 1 1]
    Fhalf, [1 1 1 1]
  };
  for k = 1:rows(cases)
    G = cases{k, 1}; G0 = G;
    dyad_expect_error(@() planhalt(G, cases{k, 2}), 'planhalt', msg);
    assert(isequaln(G, G0));
  end
  % From DATA, with values that overflow the statistics.
  DATA = 1e300 * ones(4, 3); TIME = 1;
  dyad_expect_error(@() planhalt(F), 'planhalt', msg);
  % A usable update still gives the statistic.
  [G, h] = planhalt(F, [1 1 1 1]);
  assert(isfinite(h) && G.dfm == F.dfm + 1);
end
