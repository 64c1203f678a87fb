function checks = test_project
  % Projection of mixtures into predictors (blendproject), evaluation of a
  % projected component (shapeforecast), the common regressor layout
  % (shapelayout) and the ordered set difference (shapedelta). Predictions,
  % covariances and scores are checked against the joint normal model
  % written directly from the components' regression equations.
  checks = {@check_shapedelta, @check_projected_records, @check_default_channels, ...
            @check_one_channel, @check_two_channel_crosscheck, ...
            @check_three_channel_table, @check_score_is_log_density, ...
            @check_current_values, @check_messages, @check_layout, ...
            @check_inputs_unchanged, @check_simulated_mixture, ...
            @check_after_the_data, @check_nonfinite_current};
end

% ------------------------------------------------------------------ helpers

function [mu, Sig, chans] = jointmodel(Facs, vals)
  % The joint normal model of the channels of one component at the current
  % time (dyad_jointmodel); vals(ch, d + 1) gives the value of channel ch
  % at delay d (past data, and unmodelled channels at delay 0).
  [mu, Sig, chans] = dyad_jointmodel(Facs, @(ch, d) vals(ch, d + 1));
end

function Sig = unpack(C)
  % The covariance held in a packed cove: L'*diag(d)*L.
  L = tril(C, -1) + eye(rows(C));
  Sig = L' * diag(diag(C)) * L;
end

function [m, S, ll] = conditional(mu, Sig, chans, p, c, z)
  % Mean and covariance of channels p given channels c = z, and the log
  % density of z under the marginal of c.
  ip = arrayfun(@(x) find(chans == x), p);
  ic = arrayfun(@(x) find(chans == x), c);
  if isempty(ic)
    m = mu(ip); S = Sig(ip, ip); ll = 0;
    return;
  end
  K = Sig(ip, ic) / Sig(ic, ic);
  m = mu(ip) + K * (z(:) - mu(ic));
  S = Sig(ip, ip) - K * Sig(ic, ip);
  r = z(:) - mu(ic);
  ll = -0.5 * (numel(ic) * log(2 * pi) + log(det(Sig(ic, ic))) + r' * (Sig(ic, ic) \ r));
end

function C = forecastof(Pro, i, dv)
  C = shapeforecast(Pro.Facs(Pro.coms(i, :)), Pro.states.comaux{i}, dv);
end

function relclose(got, want, tol, what)
  scale = max([1; abs(want(:))]);
  err = max(abs(got(:) - want(:)));
  if isempty(err)
    err = 0;
  end
  if ! (isequal(size(got), size(want)) && err <= tol * scale)
    error('%s: got %s, want %s', what, mat2str(got, 10), mat2str(want, 10));
  end
end

function [Mix, Facs] = twochannel()
  % Channel 1 on channel 2 at delay 0, its own past and a constant; channel
  % 2 on channel 1's past and a constant.
  Facs = {dyad_pointfactor(1, [2 1 0; 0 1 1], [0.7 0.5 1], 0.3), ...
          dyad_pointfactor(2, [1 2 0; 1 2 1], [-0.4 0.25 2], 0.8)};
  Mix = blendbuild(Facs, [1 2], 1);
end

function [Mix, Facs] = threechannel()
  % Channel 1 on channels 2 and 3 at delay 0; channel 2 on channel 3 and the
  % unmodelled channel 4 at delay 0; channel 3 on the past.
  Facs = {dyad_pointfactor(1, [2 3 1 0; 0 0 1 1], [0.6 -0.8 0.4 0.5], 0.5), ...
          dyad_pointfactor(2, [3 4 2 0; 0 0 1 1], [1.5 0.3 -0.2 -1], 0.2), ...
          dyad_pointfactor(3, [1 3 0; 1 2 1], [0.3 0.1 2], 1.3)};
  Mix = blendbuild(Facs, [1 2 3], 1);
end

function vals = pastvalues()
  % DATA used by the cross-checks: four channels, five samples, TIME = 5.
  global DATA TIME
  DATA = [0.3 -1.2 0.8 1.1 9; 2.0 0.5 -0.7 1.4 9; -0.6 1.9 0.2 -1.0 9; 0.9 -0.4 1.6 0.75 -2.5];
  TIME = 5;
  vals = zeros(4, 3);
  for ch = 1:4
    for d = 0:2
      vals(ch, d + 1) = DATA(ch, TIME - d);
    end
  end
end

% ------------------------------------------------------------------ checks

function check_shapedelta
  assert(shapedelta([3 1 3 2], [3]), [1 2]);
  assert(shapedelta([1 2 1 4], []), [1 2 1 4]);
  assert(size(shapedelta([1 2], [2 1])), [1 0]);
  assert(shapedelta([5; 6; 7], [6 9]), [5 7]);
  dyad_expect_error(@() outputs(2, [1 2], 2), 'shapedelta', 'one output required!');
  dyad_expect_error(@() outputs(0, [1 2], 2), 'shapedelta', 'one output required!');
  dyad_expect_error(@() outputs(1, [1 2]), 'shapedelta', 'two inputs required!');
  dyad_expect_error(@() outputs(1, [1 2], 2, 3), 'shapedelta', 'two inputs required!');
  dyad_expect_error(@() outputs(1, {1}, 2), 'shapedelta', 'inputs must be real numeric arrays');
end

function outputs(n, varargin)
  % shapedelta called with n outputs.
  out = cell(1, n);
  [out{:}] = shapedelta(varargin{:});
end

function check_projected_records
  % Two channels, channel 2 predicted given channel 1: the factors come as
  % (channel 2 given channel 1 and the regressors, channel 1 given the
  % regressors), element 4 of the auxiliary cell starts with position 2.
  Mix = twochannel();
  Pro = blendproject(Mix, 2, 1);
  assert(fieldnames(Pro)', {'Facs', 'coms', 'dfcs', 'type', 'states'});
  assert(Pro.type, 122);
  assert(Pro.coms, [1 2]);
  assert(fieldnames(Pro.states)', {'modelled', 'notmodelled', 'predicted', 'incondition', ...
                                   'zerodelayed', 'comaux'});
  assert(Pro.states.predicted, 2);
  assert(Pro.states.incondition, 1);
  F = Pro.Facs{1};
  assert(fieldnames(F)', {'ychn', 'str', 'dfm', 'type', 'cove', 'Eth', 'Cth', 'states'});
  assert([F.ychn, F.dfm, F.type], [2 1 102]);
  assert(size(F.Cth), [0 0]);
  assert(Pro.Facs{2}.ychn, 1);
  aux = Pro.states.comaux{1};
  assert(size(aux), [1 7]);
  assert(aux{1}(:, 1:2), [2 1; 0 0]);
  assert(aux{4}(1), 2);
  assert(aux{5}, 2); assert(aux{6}, 1);
  % the factor of channel 2 names channel 1 first, with its position
  assert(F.str(:, 1), [1; 0]);
  assert(F.states.pstr(1), 2);
  % a type-21 mixture is converted first; the result is of type 122
  E = blendbuild({termcreate(1, [1 0; 1 1]), termcreate(2, [1 0; 0 1])}, [1 2], 1);
  assert(E.type, 21);
  P2 = blendproject(E);
  assert(P2.type, 122);
  assert(P2.states.predicted, [1 2]);
  % an unmodelled channel at delay 0 is listed in element 7 and zerodelayed
  Mix3 = threechannel();
  P3 = blendproject(Mix3, [1 2 3]);
  assert(P3.states.zerodelayed, 4);
  assert(P3.states.comaux{1}{7}, 4);
  q = P3.states.comaux{1}{4};
  assert(P3.states.comaux{1}{1}(:, q), [4; 0]);
end

function check_default_channels
  % pchns empty and cchns = [1] on channels [1 2 3] predicts [2 3]
  Mix = threechannel();
  Pro = blendproject(Mix, [], 1);
  assert(Pro.states.predicted, [2 3]);
  assert(cellfun(@(F) F.ychn, Pro.Facs), [2 3 1]);
  % left out entirely: every channel, in the order of component 1
  Pro = blendproject(Mix);
  assert(Pro.states.predicted, [1 2 3]);
  assert(isempty(Pro.states.incondition));
  % an other channel (neither predicted nor in condition) comes first
  Pro = blendproject(Mix, 3, 2);
  assert(cellfun(@(F) F.ychn, Pro.Facs), [1 3 2]);
  assert(isempty(Pro.Facs{1}.states.pstr));
end

function check_one_channel
  % One predicted channel, no channel in condition: cove is element 2 of
  % aux, scale is 1, Eth the factor's regression on the data.
  global DATA TIME
  DATA = [1 2 4 8; 1 1 1 1]; TIME = 4;
  F = dyad_pointfactor(1, [1 1 0; 1 2 1], [0.5 0.25 3], 0.7);
  Pro = blendproject(blendbuild({F}, 1, 1));
  aux = Pro.states.comaux{1};
  C = forecastof(Pro, 1, []);
  assert(fieldnames(C)', {'ychns', 'str', 'dfm', 'type', 'cove', 'Eth', 'Cth', 'states'});
  assert(C.ychns, 1); assert(C.str, [0; 1]); assert([C.dfm C.type], [1 114]);
  assert(C.cove, aux{2});
  assert(C.cove, 0.7);
  assert(C.states.scale, 1);
  assert(C.Eth, 0.5 * 4 + 0.25 * 2 + 3, 1e-14);
  assert(size(C.Cth), [0 0]);
end

function check_two_channel_crosscheck
  % The predicted means and the joint covariance equal those of the joint
  % model written from the regression equations, in both orders of the
  % predicted channels and with one channel in condition.
  vals = pastvalues();
  [Mix, Facs] = twochannel();
  [mu, Sig, chans] = jointmodel(Facs, vals);
  % the coupling is visible: channel 1 moves with channel 2
  assert(abs(Sig(1, 2)) > 0.1);
  for p = {[1 2], [2 1]}
    p = p{1};
    C = forecastof(blendproject(Mix, p), 1, []);
    assert(C.ychns, p);
    ip = arrayfun(@(x) find(chans == x), p);
    relclose(C.Eth, mu(ip), 1e-13, sprintf('means for order %s', mat2str(p)));
    relclose(unpack(C.cove), Sig(ip, ip), 1e-13, sprintf('covariance for order %s', mat2str(p)));
    % the packed form of the regression chain: the coupling below the
    % diagonal, the two noise variances on it
    if isequal(p, [1 2])
      assert(C.cove, [0.3 0; 0.7 0.8], 1e-15);
    end
  end
  z = 1.7;
  for pc = {{1, 2}, {2, 1}}
    p = pc{1}{1}; c = pc{1}{2};
    C = forecastof(blendproject(Mix, p, c), 1, [z; c]);
    [m, S, ll] = conditional(mu, Sig, chans, p, c, z);
    relclose(C.Eth, m, 1e-13, sprintf('mean of %d given %d', p, c));
    relclose(C.cove, S, 1e-13, sprintf('variance of %d given %d', p, c));
    relclose(C.states.scale - 1, ll + 0.5 * log(2 * pi), 1e-13, 'score');
  end
end

function check_three_channel_table
  % The same on three channels with an unmodelled channel at delay 0, for a
  % table of predicted channels and channels in condition.
  vals = pastvalues();
  [Mix, Facs] = threechannel();
  [mu, Sig, chans] = jointmodel(Facs, vals);
  cases = {[1 2 3], []; [3 1 2], []; [2 3 1], []; [1 2], [3]; [2], [1 3]; ...
           [1], [2 3]; [3], [2 1]; [3 1], [2]; [], [1 2]};
  zs = [0.9 -1.4];
  for k = 1:rows(cases)
    p = cases{k, 1}; c = cases{k, 2};
    Pro = blendproject(Mix, p, c);
    if isempty(p)
      p = shapedelta(chans, c);
    end
    z = zs(1:numel(c));
    dv = [];                   % channel 4 is read from DATA at TIME
    if ! isempty(c)
      dv = [z; c];
    end
    C = forecastof(Pro, 1, dv);
    [m, S, ll] = conditional(mu, Sig, chans, p, c, z);
    what = sprintf('predicted %s given %s', mat2str(p), mat2str(c));
    relclose(C.Eth, m, 1e-12, [what ': means']);
    relclose(unpack(C.cove), S, 1e-12, [what ': covariance']);
    relclose(C.states.scale - 1, ll + numel(c) / 2 * log(2 * pi), 1e-12, [what ': score']);
  end
end

function check_score_is_log_density
  % Two channels in condition that are coupled at delay 0: the score is
  % their joint log-density, each regression evaluated at the given value
  % of the other, not at its prediction.
  vals = pastvalues();
  [Mix, Facs] = threechannel();
  [mu, Sig, chans] = jointmodel(Facs, vals);
  Pro = blendproject(Mix, 3, [1 2]);
  z = [2.5 -3];
  C = forecastof(Pro, 1, [z; 1 2]);
  [~, ~, ll] = conditional(mu, Sig, chans, 3, [1 2], z);
  relclose(C.states.scale - 1, ll + log(2 * pi), 1e-12, 'joint score');
  % the direct form of the same density, from Octave's determinant and solve
  r = z(:) - mu([1 2]);
  S2 = Sig([1 2], [1 2]);
  direct = -0.5 * (2 * log(2 * pi) + log(det(S2)) + r' * (S2 \ r));
  relclose(C.states.scale - 1, direct + log(2 * pi), 1e-12, 'joint score, direct');
end

function check_current_values
  % The current values: a row in the order of aux{4}, pairs (value;
  % channel), or DATA at TIME for a channel without a pair.
  global DATA TIME
  vals = pastvalues();
  Mix = threechannel();
  Pro = blendproject(Mix, 1, 2);
  aux = Pro.states.comaux{1};
  q = aux{4};
  assert(aux{1}(1, q), [2 4]);
  byrow = forecastof(Pro, 1, [0.6 1.25]);
  bypairs = forecastof(Pro, 1, [1.25 0.6; 4 2]);
  assert(byrow.Eth, bypairs.Eth);
  assert(byrow.states.scale, bypairs.states.scale);
  % channel 4 missing from the pairs: read from DATA at TIME
  DATA(4, TIME) = 1.25;
  fromdata = forecastof(Pro, 1, [0.6; 2]);
  assert(fromdata.Eth, byrow.Eth);
  % every value from DATA
  DATA(2, TIME) = 0.6;
  assert(forecastof(Pro, 1, []).Eth, byrow.Eth);
  % extra pairs are ignored; the first pair of a channel counts
  assert(forecastof(Pro, 1, [0.6 7 1.25; 2 3 4]).Eth, byrow.Eth);
  assert(forecastof(Pro, 1, [0.6 0.1 1.25; 2 2 4]).Eth, byrow.Eth);
end

function check_messages
  global DATA TIME
  Mix = twochannel();
  m = 'blendproject';
  dyad_expect_error(@() blendproject(), m, 'use: Pro = blendproject(Mix, pchns, cchns)');
  dyad_expect_error(@() blendproject(Mix, [1 1]), m, 'predicted channels are not unique');
  dyad_expect_error(@() blendproject(Mix, 5), m, 'invalid predicted channel');
  dyad_expect_error(@() blendproject(Mix, 1, [2 2]), m, 'channels in condition are not unique');
  dyad_expect_error(@() blendproject(Mix, [], 4), m, 'invalid channel in condition');
  dyad_expect_error(@() blendproject(Mix, 1, 1), m, 'predicted channel as channel in condition');
  dyad_expect_error(@() blendproject(Mix, [1 NaN]), m, 'predicted channels are not unique');
  dyad_expect_error(@() blendproject(42), m, 'mixture expected');
  bad = Mix; bad.type = 25;
  dyad_expect_error(@() blendproject(bad), m, 'not a mixture');
  bad = Mix; bad.coms = [1 3];
  dyad_expect_error(@() blendproject(bad), m, ...
                    'coms of the mixture must list a factor of Facs for every component');
  bad = Mix; bad.states = rmfield(bad.states, 'modelled');
  dyad_expect_error(@() blendproject(bad), m, 'the mixture''s states do not hold its modelled channels');

  m = 'shapeforecast';
  Pro = blendproject(Mix, [1 2]);
  P = Pro.Facs(Pro.coms(1, :)); aux = Pro.states.comaux{1};
  DATA = [1 2 3; 4 5 6]; TIME = 3;
  dyad_expect_error(@() shapeforecast(P, aux), m, 'invalid number of arguments');
  dyad_expect_error(@() shapeforecast(P, aux, [], 1), m, 'invalid number of arguments');
  % past data before the first sample
  TIME = 2;
  dyad_expect_error(@() shapeforecast(P, aux, []), m, ...
                    'attempt to get data vector outside of global DATA: channel 2 at time 0, DATA is 2 x 3');
  TIME = 3;
  % a row dv must match the three current values
  Mix3 = threechannel();
  P3 = blendproject(Mix3, 1, [2 3]);
  DATA = ones(4, 3);
  dyad_expect_error(@() forecastof(P3, 1, [1 2]), m, 'data vector has invalid dimension');
  % a channel without a value in dv and outside DATA's rows or columns
  DATA = ones(3, 3);
  dyad_expect_error(@() forecastof(P3, 1, [1 1; 2 3]), m, ...
      'no value for channel 4 in dv, and DATA holds no such channel at the current time: time 3, DATA is 3 x 3');
  % past data after the last sample
  DATA = ones(4, 3); TIME = 5;
  dyad_expect_error(@() forecastof(P3, 1, [1 1 1; 2 3 4]), m, ...
                    'attempt to get data vector outside of global DATA: channel 1 at time 4, DATA is 4 x 3');
  % no past data: the current time beyond DATA's columns
  P1 = blendproject(blendbuild({dyad_pointfactor(1, [4 0; 0 1], [2 1], 1)}, 1, 1));
  assert(forecastof(P1, 1, [5; 4]).Eth, 11);
  dyad_expect_error(@() forecastof(P1, 1, []), m, ...
      'no value for channel 4 in dv, and DATA holds no such channel at the current time: time 5, DATA is 4 x 3');
  TIME = 0;
  dyad_expect_error(@() forecastof(P1, 1, []), m, ...
      'no value for channel 4 in dv, and DATA holds no such channel at the current time: time 0, DATA is 4 x 3');
  TIME = 3;
  % malformed inputs
  dyad_expect_error(@() shapeforecast(1, aux, []), m, ...
      'first input must be the cell of the factors of a projected component');
  dyad_expect_error(@() shapeforecast(P, {1}, []), m, ...
      'second input must be the auxiliary cell of a projected component');
  dyad_expect_error(@() shapeforecast(P, aux, 'x'), m, 'data vector must be a real matrix');
  Q = P; Q{2}.states.pstr(end) = 99;
  dyad_expect_error(@() shapeforecast(Q, aux, []), m, ...
                    'projected factor refers to a variable outside the auxiliary cell');
  Q = P; Q{1}.states.pstr(1) = 3;
  dyad_expect_error(@() shapeforecast(Q, aux, []), m, ...
                    'projected factor does not match the auxiliary cell');
  Q = P; Q{2} = rmfield(Q{2}, 'states');
  dyad_expect_error(@() shapeforecast(Q, aux, []), m, ...
                    'projected factor expected (fields str, cove, Eth and states.pstr)');
  clear -global TIME
  dyad_expect_error(@() shapeforecast(P, aux, []), m, 'global matrix TIME is not defined');
end

function check_layout
  Mix = threechannel();
  Pro = blendproject(Mix, [3 1], 2);
  strc = [0 3 1 2 4 2 3 1 3; 1 1 1 0 0 1 0 0 2];
  L = shapelayout(Pro, strc, [1 1 1]);
  codes = @(s) s(1, :) * 1000 + s(2, :);
  for k = 1:3
    F = L.Facs{k};
    assert(fieldnames(F.states)', {'pstr', 'pEth'});
    assert(codes(strc(:, F.states.pEth)), codes(F.str));
  end
  assert(L.states.strc, strc);
  assert(fieldnames(L.states){7}, 'strc');
  % n_sel = 0 only adds strc
  L0 = shapelayout(Pro, strc, zeros(1, 0));
  assert(L0.Facs, Pro.Facs);
  assert(L0.states.strc, strc);
  % again: the second fields and strc are replaced, not added
  L2 = shapelayout(L, strc(:, [2:end 1]), [1 1]);
  assert(numel(fieldnames(L2.states)), 7);
  assert(numel(fieldnames(L2.Facs{3}.states)), 2);
  assert(L2.Facs{1}.states.pEth, L.Facs{1}.states.pEth);  % not selected: unchanged
  dyad_expect_error(@() shapelayout(Pro, strc), 'shapelayout', '3 inputs required');
  dyad_expect_error(@() twooutputs(Pro, strc), 'shapelayout', 'one output required');
  dyad_expect_error(@() shapelayout(Pro, strc(:, 2:end), 1), 'shapelayout', ...
                    'target structure does not contain a source element');
  dyad_expect_error(@() shapelayout(Pro, [], 1), 'shapelayout', ...
                    'target structure does not contain a source element');
  dyad_expect_error(@() shapelayout(Pro, strc, [1 1 1 1]), 'shapelayout', ...
                    'sel selects more factors than a component has');
end

function twooutputs(Pro, strc)
  [a, b] = shapelayout(Pro, strc, 1);
end

function check_inputs_unchanged
  % blendproject and shapelayout never change their inputs, on success and
  % on every error.
  Mix = threechannel();
  E = blendbuild({termcreate(1, [1 0; 1 1]), termcreate(2, [1 0; 0 1])}, [1 2], 1);
  Pro = blendproject(Mix, [3 1], 2);
  strc = [0 3 1 2 4 2 3 1 3; 1 1 1 0 0 1 0 0 2];
  calls = {@() blendproject(Mix, [3 1], 2), @() blendproject(E), @() blendproject(E, 2, 1), ...
           @() blendproject(Mix, [1 1]), @() blendproject(Mix, 1, 1), ...
           @() blendproject(Mix, [], 4), @() blendproject(Mix, 1, [2 2]), ...
           @() blendproject(Mix, 5), @() shapelayout(Pro, strc, [1 1 1]), ...
           @() shapelayout(Pro, strc, []), @() shapelayout(Pro, strc(:, 2:end), 1), ...
           @() shapelayout(Pro, strc, [1 1 1 1]), @() shapelayout(Pro, strc)};
  before = {dyad_snapshot(Mix), dyad_snapshot(E), dyad_snapshot(Pro), dyad_snapshot(strc)};
  for k = 1:numel(calls)
    try
      r = calls{k}();
    catch
    end
    assert({dyad_snapshot(Mix), dyad_snapshot(E), dyad_snapshot(Pro), dyad_snapshot(strc)}, before, ...
           sprintf('call %d changed an input', k));
  end
end

function check_simulated_mixture
  % A mixture estimated by blendlearn on records simulated from a known
  % two-component mixture, projected: each component's prediction of
  % channel 2 given channel 1, its noise variance, and the mixture's
  % prediction weighted by the score of channel 1, against the simulating
  % model.
  global DATA TIME
  [DATA, labels, p] = estimate_simdata(20000, 23);
  TIME = 1;
  R = blendrefine(dyad_broadprior(), 1, [], 3);
  % the refined prior flattened back to its construction-time weight, then
  % one pass of estimation
  Est = blendlearn(blendwiden(R), 1, []);
  Pro = blendproject(Est, 2, 1);
  w = Est.dfcs / sum(Est.dfcs);
  % match the components by the prediction of channel 1's constant
  T = 250:250:20000;
  err = 0; errmix = 0; errvar = 0; errw = 0;
  for t = T
    TIME = t;
    y1 = DATA(1, t);
    for c = 1:2
      m1(c) = p.a1(c) * DATA(1, t - 1) + p.k1(c);
      m2(c) = p.b2(c) * y1 + p.a2(c) * DATA(2, t - 1) + p.k2(c);
    end
    for i = 1:2
      C{i} = forecastof(Pro, i, [y1; 1]);
    end
    % component i of the estimate against component order(i) of the model
    if t == T(1)
      if abs(C{1}.Eth - m2(1)) + abs(C{2}.Eth - m2(2)) < abs(C{1}.Eth - m2(2)) + abs(C{2}.Eth - m2(1))
        order = [1 2];
      else
        order = [2 1];
      end
    end
    for i = 1:2
      err = max(err, abs(C{i}.Eth - m2(order(i))) / p.s2(order(i)));
      errvar = max(errvar, abs(C{i}.cove / p.s2(order(i)) ^ 2 - 1));
    end
    % the mixture's conditional mean of channel 2 given channel 1
    sc = cellfun(@(x) x.states.scale, C);
    q = w .* exp(sc - max(sc)); q = q / sum(q);
    got = q * cellfun(@(x) x.Eth, C)';
    npdf = @(x, m, s) exp(-0.5 * ((x - m) ./ s) .^ 2) ./ s;
    qt = p.w .* npdf(y1, m1, p.s1); qt = qt / sum(qt);
    want = qt * m2';
    errmix = max(errmix, abs(got - want));
    errw = max(errw, max(abs(q - qt(order))));
  end
  printf(['        simulated mixture: prediction error %.3f noise sd (component), %.4f (mixture), ' ...
          'weights %.4f, noise variance %.1f%%\n'], err, errmix, errw, 100 * errvar);
  % quasi-Bayes estimates on 20000 records: each component predicts within
  % half a noise standard deviation of the true one (0.3 and 0.1), the
  % weights given channel 1 within 0.03, the mixture's conditional mean
  % within 0.1, the noise variances within 10%
  assert(err < 0.5, sprintf('component prediction error %g', err));
  assert(errw < 0.03, sprintf('weight error %g', errw));
  assert(errmix < 0.1, sprintf('mixture prediction error %g', errmix));
  assert(errvar < 0.1, sprintf('noise variance error %g', errvar));
end

function check_after_the_data
  % At TIME = columns(DATA) + 1 a predictor that needs only past values
  % evaluates: the predicted channels' own values at the current time are
  % never read (the vals below hold NaN there, and the reference model
  % would turn NaN if it used them).
  global DATA TIME
  [Mix, Facs] = twochannel();
  DATA = [0.3 -1.2 0.8; 2.0 0.5 -0.7];
  n = columns(DATA);
  TIME = n + 1;
  vals = NaN(2, 3);
  for d = 1:2
    vals(:, d + 1) = DATA(:, TIME - d);
  end
  [mu, Sig, chans] = jointmodel(Facs, vals);
  C = forecastof(blendproject(Mix, [1 2]), 1, []);
  relclose(C.Eth, mu, 1e-14, 'mean after the data');
  relclose(unpack(C.cove), Sig, 1e-14, 'covariance after the data');
  % channel 1 given a value of channel 2 at that time
  z = 0.4;
  C = forecastof(blendproject(Mix, 1, 2), 1, z);
  [mc, Sc] = conditional(mu, Sig, chans, 1, 2, z);
  relclose(C.Eth, mc, 1e-14, 'conditional mean after the data');
  relclose(C.cove, Sc, 1e-14, 'conditional variance after the data');
  % the channel in condition has no value at that time
  m = 'shapeforecast';
  dyad_expect_error(@() forecastof(blendproject(Mix, 1, 2), 1, []), m, ...
      'no value for channel 2 in dv, and DATA holds no such channel at the current time: time 4, DATA is 2 x 3');
  % one sample further, a past value is outside: its channel and time named
  TIME = n + 2;
  dyad_expect_error(@() forecastof(blendproject(Mix, [1 2]), 1, []), m, ...
      'attempt to get data vector outside of global DATA: channel 1 at time 4, DATA is 2 x 3');
  % DATA and TIME are left as they were
  assert(TIME, n + 2);
  assert(DATA, [0.3 -1.2 0.8; 2.0 0.5 -0.7]);
end

function check_nonfinite_current
  % A NaN or Inf current value (in dv or in DATA at the current time) is
  % refused as the same value in the past data is; the same call with a
  % finite value succeeds.
  global DATA TIME
  m = 'shapeforecast';
  msg = 'data vector contains NaN or Inf: DATA must be cleaned first';
  Mix = threechannel();
  Pro = blendproject(Mix, 1, 2);    % current values: channel 2, channel 4
  % {dv, channel and delay of DATA set to the value (0: none), the value}
  cases = {[NaN 1.25],     0, 0, 0;
           [0.6 Inf],      0, 0, 0;
           [-Inf 4; 2 4],  0, 0, 0;    % pairs: channel 2 given, 4 from DATA
           [0.6; 2],       4, 0, NaN;  % channel 4 from DATA at TIME
           [],             2, 0, Inf;  % channel 2 from DATA at TIME
           [0.6 1.25],     1, 1, NaN;  % the past value of channel 1
           [0.6 1.25],     3, 2, -Inf};% the past value of channel 3
  for k = 1:rows(cases)
    [dv, ch, d, v] = cases{k, :};
    pastvalues();
    if ch > 0
      DATA(ch, TIME - d) = v;
    end
    dyad_expect_error(@() forecastof(Pro, 1, dv), m, msg);
    % the same call with the bad value made finite
    fin = dv; fin(! isfinite(fin)) = 0.5;
    if ch > 0
      DATA(ch, TIME - d) = 0.5;
    end
    C = forecastof(Pro, 1, fin);
    assert(all(isfinite([C.Eth(:); C.cove(:); C.states.scale])), 'case %d', k);
  end
end
