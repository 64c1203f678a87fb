% SHAPEFORECAST  Evaluate one projected component at the current time.
%
%   C = shapeforecast(P, aux, dv)
%
%   From the data before the current sample (globals TIME and DATA) and the
%   given current values, computes the predicted values of the predicted
%   channels, their joint noise covariance and the score of the values of
%   the channels in condition, for one component of a projected mixture.
%   The regressions are run from the last predicted channel to the first,
%   each using the predictions of the later ones. The predicted channels'
%   own values at TIME are never read, so TIME may lie after the data
%   (TIME = columns(DATA) + 1 forecasts the sample that follows it) as long
%   as the past values and the current values read from DATA lie inside.
%
%   Inputs
%     P     cell of the ny projected factors of one component, in the
%           component's order: Pro.Facs(Pro.coms(i, :))
%     aux   its auxiliary cell, Pro.states.comaux{i}
%     dv    current values of the channels in condition and of the
%           unmodelled channels needed at delay 0 (positions aux{4}):
%             a 1 x n row: the values in the order of aux{4};
%             a 2 x k matrix of pairs [value; channel]: a channel without
%             a pair is read from DATA at TIME;
%             []: all are read from DATA at TIME
%
%   Output: a matrix ARX component (type 114) on the constant
%     ychns   the predicted channels
%     str     [0; 1]
%     dfm     1
%     type    114
%     cove    np x np packed joint noise covariance of the predicted
%             channels (L'*diag(d)*L, L unit lower-triangular below the
%             diagonal, d on it; see membercreatepoint)
%     Eth     np x 1 predicted values
%     Cth     []
%     states  .scale = 1 + log density of the values in condition under
%             the component (given the past data and the delay-0 regressors)
%             + nc/2*log(2*pi), nc the number of channels in condition
%
%   Example
%     F1 = termcreatepoint(1, [2 1 0; 0 1 1]); F1.Eth = [0.7 0.5 1];
%     F1.cove = 0.3;
%     F2 = termcreatepoint(2, [1 0; 1 1]);    F2.Eth = [-0.4 2];
%     F2.cove = 0.8;
%     Pro = blendproject(blendbuild({F1, F2}, [1 2], 1), [1 2]);
%     global DATA TIME
%     DATA = [1 2 3; 4 5 6]; TIME = 3;
%     C = shapeforecast(Pro.Facs(Pro.coms(1, :)), Pro.states.comaux{1}, [])
%     % C.Eth = [0.7*1.2 + 0.5*2 + 1; -0.4*2 + 2] = [2.84; 1.2]
%
%   Messages ("shapeforecast: " and one of; identifier dyad:shapeforecast)
%     "invalid number of arguments"          not three inputs, or more than
%                                            one output
%     "data vector has invalid dimension"    a row dv of the wrong length
%     "attempt to get data vector outside of global DATA: channel C at
%     time T, DATA is M x N"                 a past value outside DATA
%     "no value for channel C in dv, and DATA holds no such channel at the
%     current time: time T, DATA is M x N"
%     "data vector contains NaN or Inf: DATA must be cleaned first"
%                                            NaN or Inf in the past data or
%                                            in a current value (dv or DATA)
%     "first input must be the cell of the factors of a projected component"
%     "second input must be the auxiliary cell of a projected component"
%     "projected factor expected (fields str, cove, Eth and states.pstr)"
%     "data vector must be a real matrix"    dv not a real matrix
%     "global matrix TIME is not defined", "the global matrix TIME is
%     empty", "the global matrix TIME is not a real matrix", "the global
%     matrix DATA is not defined", "the global matrix DATA is not a real
%     matrix"
%
%   See also blendproject, membercreatepoint.

%!test
%! global DATA TIME
%! F1 = termcreatepoint(1, [2 1 0; 0 1 1]); F1.Eth = [0.7 0.5 1]; F1.cove = 0.3;
%! F2 = termcreatepoint(2, [1 0; 1 1]);    F2.Eth = [-0.4 2];    F2.cove = 0.8;
%! Mix = blendbuild({F1, F2}, [1 2], 1);
%! DATA = [1 2 3; 4 5 6]; TIME = 3;
%! % The joint model of [y1; y2] at TIME from the regression equations
%! % y = A*y + b + e: mu = inv(I - A)*b, Sig = inv(I - A)*diag(v)*inv(I - A)'.
%! A = [0 0.7; 0 0]; b = [0.5 * DATA(1, 2) + 1; -0.4 * DATA(1, 2) + 2];
%! M = inv(eye(2) - A); mu = M * b; Sig = M * diag([0.3 0.8]) * M';
%! Pro = blendproject(Mix, [1 2]);
%! C = shapeforecast(Pro.Facs(Pro.coms(1, :)), Pro.states.comaux{1}, []);
%! assert(C.Eth, mu, 1e-14 * max(abs(b)));
%! L = tril(C.cove, -1) + eye(2);
%! assert(L' * diag(diag(C.cove)) * L, Sig, 1e-14);
%! assert(C.states.scale, 1);
%! % Channel 1 given channel 2 = 1.7: the conditional mean and variance of
%! % the joint model, and the log density of 1.7 under the marginal of y2.
%! z = 1.7;
%! Pc = blendproject(Mix, 1, 2);
%! C = shapeforecast(Pc.Facs(Pc.coms(1, :)), Pc.states.comaux{1}, z);
%! K = Sig(1, 2) / Sig(2, 2);
%! assert(C.Eth, mu(1) + K * (z - mu(2)), 1e-14 * 4);
%! assert(C.cove, Sig(1, 1) - K * Sig(2, 1), 1e-14);
%! ll = -0.5 * (log(2 * pi * Sig(2, 2)) + (z - mu(2))^2 / Sig(2, 2));
%! assert(C.states.scale, 1 + ll + 0.5 * log(2 * pi), 1e-13);
%! clear -global DATA TIME
