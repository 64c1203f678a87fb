function checks = test_summary
  % Estimates out of a mixture: blendtopoint and blendsummary against
  % least squares on simulated data, computed densely here.
  checks = {@check_least_squares, @check_components, @check_table, @check_errors};
end

% Channel 1 an input, channel 2 the output on its own last value, the last
% input and a constant.
function [u, y] = simdata(N)
  randn('state', 11);
  u = randn(1, N);
  y = zeros(1, N);
  for t = 2:N
    y(t) = 0.7 * y(t - 1) - 1.2 * u(t - 1) + 0.3 + 0.2 * randn();
  end
end

function check_least_squares
  global DATA TIME
  N = 1500;
  [u, y] = simdata(N);
  DATA = [u; y]; TIME = 1;
  Fu = termcreate(1, [0; 1]);                 % the input's mean
  Fy = termcreate(2, [2 1 0; 1 1 1]);
  Mix = blendbuild({Fu, Fy}, [1 2], 1);
  Mix = blendlearn(Mix, 1, []);
  Before = Mix;
  S = blendsummary(Mix);
  assert(Mix, Before);
  assert(numel(S), 1);
  assert(S.weight, 1);
  assert([S.factors.factor], [1 2]);
  assert([S.factors.channel], [1 2]);
  % regression of y(t) on [y(t-1) u(t-1) 1], t = 2..N, with the prior's
  % information matrix added
  D = [y(2:N); y(1:N-1); u(1:N-1); ones(1, N - 1)]';
  V = triexpand(Fy.LD) + D' * D;
  Vpp = V(2:end, 2:end);
  theta = Vpp \ V(2:end, 1);
  dfm = Fy.dfm + N - 1;
  cove = (V(1, 1) - V(1, 2:end) * theta) / dfm;
  se = sqrt(cove * diag(inv(Vpp)));
  f = S.factors(2);
  assert(f.regressors, [2 1 0; 1 1 1]);
  assert(f.coefficients, theta', 1e-9 * max(abs(theta)));
  assert(f.noisevar, cove, 1e-9 * cove);
  assert(f.stderr, se', 1e-7 * max(se));
  assert(f.dfm, dfm, 1e-9 * dfm);
  % and the simulated values within a few standard errors
  assert(all(abs(f.coefficients - [0.7 -1.2 0.3]) < 5 * f.stderr));
  % the input's factor: the mean and variance of u(2..N)
  g = S.factors(1);
  V = triexpand(Fu.LD) + [u(2:N); ones(1, N - 1)] * [u(2:N); ones(1, N - 1)]';
  m = V(2, 1) / V(2, 2);
  assert(g.coefficients, m, 1e-9);
  assert(g.noisevar, (V(1, 1) - V(2, 1) * m) / (Fu.dfm + N - 1), 1e-9);
  % blendtopoint gives the same numbers as termtopoint
  P = blendtopoint(Mix);
  [Eth, Cth, c] = termtopoint(Mix.Facs{2});
  assert(P.Facs{2}.Eth, Eth, 1e-12 * max(abs(Eth)));
  L = tril(Cth, -1) + eye(3);
  assert(L' * diag(diag(Cth)) * L, inv(Vpp), 1e-9 * max(abs(inv(Vpp)(:))));
  clear -global DATA TIME
end

function check_components
  F = termcreate(1, [1; 1]);
  G = termcreate(2, [1; 0]);
  Mix = blendbuild({F, termcreate(1, [1 0; 1 1]), G}, [1 3; 2 3], [3 1]);
  S = blendsummary(Mix);
  assert([S.weight], [0.75 0.25]);
  assert([S.count], [3 1]);
  assert([S(1).factors.factor], [1 3]);
  assert([S(2).factors.factor], [2 3]);
  assert(S(2).factors(1).regressors, [1 0; 1 1]);
  assert(S(1).factors(2).regressors, [1; 0]);
  % the point form is summarised as it is
  T = blendsummary(blendtopoint(Mix));
  assert(T, S);
end

function check_table
  global DATA TIME
  [u, y] = simdata(400);
  DATA = [u; y]; TIME = 1;
  Mix = blendlearn(blendbuild({termcreate(2, [2 0; 1 1])}, 1, 1), 1, []);
  S = blendsummary(Mix);
  text = evalc('blendsummary(Mix)');
  assert(! isempty(strfind(text, 'component 1: weight 1.0000')));
  assert(! isempty(strfind(text, sprintf('%14.6g', S.factors.coefficients(1)))));
  assert(! isempty(strfind(text, 'ch2(t-1)')));
  assert(! isempty(strfind(text, 'constant 1')));
  clear -global DATA TIME
end

function check_errors
  expect = @(f, msg) expect_error(f, msg);
  expect(@() blendsummary(), 'blendsummary: use: S = blendsummary(Mix)');
  expect(@() blendsummary(1), 'blendsummary: Mix must be a mixture of type 21 to 24');
  expect(@() blendsummary(struct('type', 121)), 'blendsummary: Mix must be a mixture of type 21 to 24');
  Mix = blendbuild({termcreate(1, [1; 1])}, 1, 1);
  dyad_expect_error(@() blendtopoint(setfield(Mix, 'Facs', {1})), 'blendtopoint', ...
                    'Mix.Facs must be a cell row of factors');
  dyad_expect_error(@() blendtopoint(Mix, 1), 'blendtopoint', 'use: Mix = blendtopoint(Mix)');
end

function expect_error(f, msg)
  try
    f();
  catch err
    assert(err.message, msg);
    assert(err.identifier, 'dyad:blendsummary');
    return;
  end
  error('expected the error "%s"', msg);
end
