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
%   Example
%     F1 = termcreatepoint(1, [2 1 0; 0 1 1]); F1.Eth = [0.7 0.5 1];
%     F2 = termcreatepoint(2, [1 0; 1 1]);    F2.Eth = [-0.4 2];
%     Mix = blendbuild({F1, F2}, [1 2], 1);
%     Pro = blendproject(Mix, 1, 2);          % channel 1 given channel 2
%     Pro.Facs{1}                             % regresses on (2, 0) too
%
%   Messages ("blendproject: " and one of; identifier dyad:blendproject)
%     "use: Pro = blendproject(Mix, pchns, cchns)"   no input, more than
%                                          three, or more than one output
%     "predicted channels are not unique"
%     "invalid predicted channel"
%     "channels in condition are not unique"
%     "invalid channel in condition"
%     "predicted channel as channel in condition"
%     "channels must be given as a real numeric row"
%     "mixture expected"
%     "factor <k>: the statistics are not positive definite (<entry> = <v>)"
%                   an LD with a diagonal entry that is not positive or an
%                   entry that is not finite (LD(i,j)), and in the point
%                   form a noise variance (cove) or a diagonal entry of Cth
%                   (Cth(i,i)) that is not positive and finite
%     "the mixture's states do not hold its modelled channels"
%     "Facs of the mixture must be a cell of factors"
%     "coms of the mixture must list a factor of Facs for every component"
%     "dfcs of the mixture must be a non-empty row"
%     "first argument must be a component"
%     "a component models a channel twice"
%     "a channel to project is not modelled by the component"
%     and the messages of the form conversions (of mixtures and components,
%     shapemembernormal, shapereduce) for a malformed mixture
%
%   See also shapeforecast, shapelayout, shapedelta, shapereduce.

%!test
%! F1 = termcreatepoint(1, [2 1 0; 0 1 1]); F1.Eth = [0.7 0.5 1];
%! F2 = termcreatepoint(2, [1 0; 1 1]);    F2.Eth = [-0.4 2];
%! Mix = blendbuild({F1, F2}, [1 2], 1);
%! before = Mix;
%! Pro = blendproject(Mix, 1, 2);
%! assert(isequal(Mix, before));
%! assert([Pro.type, Pro.coms, Pro.dfcs], [122, 1 2, Mix.dfcs]);
%! assert([Pro.states.predicted, Pro.states.incondition], [1 2]);
%! % Channel 1 given channel 2 keeps its own equation; channel 2 comes
%! % after it and keeps its own. Coefficients are looked up by (channel,
%! % delay), whatever the column order of the projected structure.
%! coef = @(F, ch, d) F.Eth(F.str(1, :) == ch & F.str(2, :) == d);
%! P1 = Pro.Facs{1}; P2 = Pro.Facs{2};
%! assert([P1.ychn, P2.ychn], [1 2]);
%! assert([coef(P1, 2, 0), coef(P1, 1, 1), coef(P1, 0, 1)], [0.7 0.5 1], 1e-14);
%! assert([coef(P2, 1, 1), coef(P2, 0, 1)], [-0.4 2], 1e-14);
%! assert([columns(P1.str), columns(P2.str)], [3 2]);
%! assert([P1.cove, P2.cove], [F1.cove, F2.cove], 1e-14 * F1.cove);
