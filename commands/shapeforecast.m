% SHAPEFORECAST  Evaluate one projected component at the current time.
%
%   C = shapeforecast(P, aux, dv)
%
%   From the data at the current sample (globals TIME and DATA) and the
%   given current values, computes the predicted values of the predicted
%   channels, their joint noise covariance and the score of the values of
%   the channels in condition, for one component of a projected mixture.
%   The regressions are run from the last predicted channel to the first,
%   each using the predictions of the later ones.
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
%   Messages
%     "invalid number of arguments"          not three inputs, or more than
%                                            one output
%     "data vector has invalid dimension"    a row dv of the wrong length
%     "attempt to get data vector outside of global DATA"
%                                            past data outside DATA
%     "no value for channel N in dv, and DATA holds no such channel at the
%     current time"
%     "global matrix TIME is not defined", "the global matrix TIME is
%     empty", "the global matrix DATA is not defined", and refusals of a
%     malformed P or aux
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
%   See also blendproject, membercreatepoint.
