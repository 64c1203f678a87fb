function checks = test_design_refusals
  % Refusals of the layout, the design and the stopping statistic, by exact
  % message: delays of 1000 or more (channel and delay are matched as a
  % pair, so no two structure columns that differ can take one position),
  % updates of planhalt that would leave statistics that are not finite,
  % and state structures and component counts whose kernels would be too
  % large to make.
  checks = {@check_long_delays, @check_pairs_do_not_collide, @check_halt_updates, ...
            @check_design_sizes};
end

function check_long_delays
  msg = 'delays of 1000 or more are not supported in shapemembernormal';
  long = blendbuild({termcreate(1, [1 0; 1000 1]), termcreate(2, [0; 1])}, [1 2], 1);
  ok = blendbuild({dyad_pointfactor(1, [2 0; 1 1], [0.5 0], 1), dyad_pointfactor(2, [0; 1], 0, 1)}, [1 2], 1);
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
  A = plantarget(blendbuild({dyad_pointfactor(1, [1 0; 999 1], [0.5 0], 1), dyad_pointfactor(2, [0; 1], 0, 1)}, [1 2], 1));
  assert(columns(A.states.strc) == 2 * 1000 + 1);
  assert(isequal(A.states.strc(:, A.Facs{1}.states.pEth), [1 0; 999 1]));
end

function check_pairs_do_not_collide
  % (channel 2, delay -1) and (channel 1, delay 999) would share the code
  % channel * 1000 + delay; as pairs they take their own positions.
  ok = blendbuild({dyad_pointfactor(1, [2 0; 1 1], [0.5 0], 1), dyad_pointfactor(2, [0; 1], 0, 1)}, [1 2], 1);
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

function check_design_sizes
  % An advisory mixture of one component (y on u and y(t-1); u on 1) and
  % its ideal; d = 5 state positions.
  Fy = dyad_pointfactor(1, [2 1; 0 1], [0.5 0.8], 0.5);
  Fu = dyad_pointfactor(2, [0; 1], 0, 1);
  aMix = plantarget(blendbuild({Fy, Fu}, [1 2], 1), 2);
  aMix.states.idealchns = [1 2];
  aMixu = planideal(aMix, {dyad_pointfactor(1, [0; 1], 0, 0.1), dyad_pointfactor(2, [0; 1], 0, 2)});
  strc = aMix.states.strc;
  widened = @(n) [strc(:, 1:4), repmat([9; 9], 1, n - 5), [0; 1]];
  withstrc = @(n) setfield(aMix, 'states', setfield(aMix.states, 'strc', widened(n)));
  withcoms = @(ncom, n) setfield(withstrc(n), 'dfcs', ones(1, ncom));
  one = [1, zeros(1, 599)];
  bound = @(n) sprintf(['aMix.states.strc has %d columns: the design takes at most 99001 ' ...
                        'state positions (MAXCHN - 1 channels at delays 0 to 999 and the ' ...
                        'constant, see mexlib)'], n);
  budget = @(m, d) sprintf(['the kernels of %d components over %d state positions would ' ...
                            'hold %d values; at most 125000000 (MAXFAC kernels of MAXPSI x ' ...
                            'MAXPSI, see mexlib)'], m, d, m * d * d);
  % Past a bound, the next check of the reader speaks: the bound is not
  % one short.
  kern = @(d) sprintf('aMixu.states.comkern{1} must be a real %d x %d matrix', d, d);
  coms500 = 'aMix.coms has no entry (2, 1): it is 1 x 2';
  cases = {
    'planjoint',   @() planjoint(withstrc(99002), aMixu, 1),         bound(99002)
    'planjoint',   @() planjoint(withstrc(100000), aMixu, 1),        bound(100000)
    'planbasic',   @() planbasic(withstrc(99002), aMixu, 1),         bound(99002)
    'planweights', @() planweights(withstrc(99002), aMixu),          bound(99002)
    'planweights', @() planweights(withstrc(100000), aMixu),         bound(100000)
    'planjoint',   @() planjoint(withstrc(99001), aMixu, 1),         budget(1, 99001)
    'planbasic',   @() planbasic(withstrc(11181), aMixu, 1),         budget(1, 11181)
    'planjoint',   @() planjoint(withcoms(600, 500), aMixu, one),    budget(600, 500)
    'planbasic',   @() planbasic(withcoms(600, 500), aMixu, one),    budget(600, 500)
    'planjoint',   @() planjoint(withstrc(11180), aMixu, 1),         kern(11180)
    'planbasic',   @() planbasic(withstrc(2001), aMixu, 1),          kern(2001)
    'planweights', @() planweights(withstrc(99001), aMixu),          kern(99001)
    'planjoint',   @() planjoint(withcoms(500, 500), aMixu, one),    coms500
    'planbasic',   @() planbasic(withcoms(500, 500), aMixu, one),    coms500
  };
  for k = 1:rows(cases)
    before = {aMix, aMixu};
    dyad_expect_error(cases{k, 2}, cases{k, 1}, cases{k, 3});
    assert(isequal(before, {aMix, aMixu}), 'case %d changed an input', k);
  end
  % The record itself still designs.
  R = planjoint(aMix, aMixu, 1);
  assert(isequal(size(R.states.kern), [5 5]));
end
