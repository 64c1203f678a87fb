% BLENDPROJECT  Project a mixture into a predictor of chosen channels.
%
%   Pro = blendproject(Mix)
%   Pro = blendproject(Mix, pchns)
%   Pro = blendproject(Mix, pchns, cchns)
%
%   Turns every component of Mix into a chain of regressions: the predicted
%   channels pchns given the channels in condition cchns (their values at
%   the current time are known), the past data and the constant. Each
%   component goes through its canonical form (shapemembernormal), which is
%   re-triangularised so that its channels come in the order: other channels,
%   pchns, cchns (shapereduce). Equation r then gives channel r from the
%   channels after it and the regressors, and becomes one projected factor.
%   Mix is not changed.
%
%   Inputs
%     Mix     mixture of any type (21 to 24, or 121 to 124); other than 22
%             and 122 it is first converted to the point form 22 (122)
%     pchns   row of modelled channels to predict, distinct; [] or left out:
%             the channels of component 1's factors, in their order, less
%             cchns
%     cchns   row of modelled channels in condition, distinct, none in
%             pchns ([] or left out: none)
%
%   Output: the projected mixture (type 122) with fields
%     Facs    cell of projected factors (type 102: ychn, str, dfm, type,
%             cove, Eth, Cth, states), the factors of component i at
%             positions (i-1)*ny + 1 ... i*ny, in the order: other channels,
%             predicted channels, channels in condition. Factor j predicts
%             ychn as Eth * psi plus noise of variance cove, psi the values
%             named by str; states.pstr gives the positions of its
%             regressors in the component's variable list (empty for other
%             channels)
%     coms    ncom x ny, coms(i, j) = (i-1)*ny + j
%     dfcs    the component counts of Mix
%     type    122
%     states  the projection record: modelled, notmodelled (of Mix),
%             predicted, incondition, zerodelayed (unmodelled channels some
%             component needs at delay 0) and comaux, a cell of one
%             auxiliary cell per component for shapeforecast:
%               {S, V, W, Q, pchns, cchns, zero-delayed channels}
%             S the variable list (predicted channels, channels in
%             condition, regressors), V the noise variances of the
%             predicted channels, W the positions in S of the past-data
%             regressors, Q those of the values needed at the current time
%
%   Messages
%     "use: Mix = mix2pro(Mix, pchns, cchns)"   no input, more than three,
%                                                or more than one output
%     "predicted channels are not unique"
%     "invalid predicted channel"
%     "channels in condition are not unique"
%     "invalid channel in condition"
%     "predicted channel as channel in condition"
%     "mixture expected", "the mixture's states do not hold its modelled
%     channels", the messages of the form conversions (mix2mix, com2com,
%     shapemembernormal, shapereduce) and of malformed records
%
%   Example
%     F1 = termcreatepoint(1, [2 1 0; 0 1 1]); F1.Eth = [0.7 0.5 1];
%     F2 = termcreatepoint(2, [1 0; 1 1]);    F2.Eth = [-0.4 2];
%     Mix = blendbuild({F1, F2}, [1 2], 1);
%     Pro = blendproject(Mix, 1, 2);          % channel 1 given channel 2
%     Pro.Facs{1}                             % regresses on (2, 0) too
%
%   See also shapeforecast, shapelayout, shapedelta, shapereduce.
