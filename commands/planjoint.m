% PLANJOINT  Design the advisory strategy of a mixture with inputs.
%
%   aMix = planjoint(aMix, aMixu, ufc)
%   aMix = planjoint(aMix, aMixu, ufc, horizon)
%   aMix = planjoint(aMix, aMixu, ufc, horizon, fromideal)
%
%   Runs the Riccati recursion of the loss kernels of every component
%   backwards over the horizon. In every step each component's kernel is
%   moved one step back in time, its expectation is taken over the system
%   factor of every output position 1..no (plus the divergence from the
%   ideal factor when the position's channel is among idealchns), and for
%   every input position no+1..s the ideal of the input is added and the
%   kernel is minimised over the input. At the end of every period the
%   component kernels are mixed into one kernel with weights proportional
%   to exp(-cst(c)/2)*sqrt(g(c))*ufc(c) (g(c): the product of the
%   kernel's input diagonal); a period starts every component from the
%   mixed kernel plus the ideal's comkern{c}, with the constant
%   comconst(c) - numel(idealchns). A component with ufc(c) = 0 gets the
%   constant 1e30 and is not designed.
%
%   At the end, for every component with ufc(c) ~= 0 and every input
%   position i, a new point-form factor of channel strc(1, i) on the
%   positions i+1..d replaces the component's factor of that channel: the
%   input is the linear feedback -U(i, i+1:d) * Psi(i+1:d) with noise of
%   variance 1/D(i). A factor shared by several components is replaced by
%   the one designed for the last of them. The states record of the result
%   receives comconst (the component constants), comkern (the component
%   kernels, UD arrays with the linear terms in their last column), kern
%   (the mixed kernel) and kernconst. The inputs are not changed.
%
%   A data record without delayed positions (s + 1 = d: strc holds the
%   current channels and the constant only) carries nothing from one step
%   to the next: every step, within a period and at its start, begins
%   from an empty kernel with no linear terms, so nothing of the previous
%   step's input remains. The designed input is then the same for every
%   horizon and period length, the one-step law proportional to
%   f_I(u) * exp(-KL(f(y|u) || f_I(y))).
%
%   Offsets of several inputs: the constant of the law of input i is
%   lin(c, i) / (2 D(i)). Completing the square of an earlier input
%   already moved its cross term into the linear terms of the later
%   inputs, so that term is subtracted once, where the square is
%   completed, and not again when the offsets are read off: the law is
%   the one the least-squares (LQ) recursion over the whole state gives.
%
%   Inputs
%     aMix      advisory mixture from plantarget with these states fields
%               added: comconst, comkern, kern, kernconst (the results are
%               written there; missing ones are added) and idealchns (the
%               channels with an ideal factor, each one of states.xxx)
%     aMixu     ideal: Facs (entry i: the ideal point-form factor of state
%               position i, with states.pEth, for every flagged output and
%               every input position), states with comconst (one offset per
%               component), comkern (d x d kernels, one per component),
%               and, for fromideal = 1, kern and kernconst
%     ufc       the user's component weights, at least one per component,
%               not all zero; divided by their sum (planweights proposes
%               them)
%     horizon   [periods, steps per period] (default [200, 1], also for
%               []); a single number is a number of one-step periods; a
%               part of 0 or less runs no step
%     fromideal 0 (default): the mixed kernel starts from zero; 1: from
%               aMixu.states.kern with the constant aMixu.states.kernconst
%
%   Printed: "ufc not set correctly" at a period end where every weight
%   ufc(c)*exp(...) is 0; the weights then come from the kernels alone.
%
%   Example
%     Fy = termcreatepoint(1, [2 1; 0 1]); Fy.Eth = [0.5 0.8]; Fy.cove = 0.3;
%     Fu = termcreatepoint(2, [0; 1]); Fu.Eth = 0; Fu.cove = 1;
%     aMix = plantarget(blendbuild({Fy, Fu}, [1 2], 1), 2);
%     d = columns(aMix.states.strc);
%     Iy = termcreatepoint(1, [0; 1]); Iy.Eth = 0; Iy.cove = 0.1;  % y near 0
%     Iu = termcreatepoint(2, [0; 1]); Iu.Eth = 0; Iu.cove = 2;    % u spread
%     aMixu = plantarget(blendbuild({Iy, Iu}, [1 2], 1), 2, aMix.states.strc);
%     aMixu.states.comconst = 0; aMixu.states.comkern = {zeros(d)};
%     aMix.states.idealchns = [1 2];
%     R = planjoint(aMix, aMixu, 1);
%     R.Facs{2}.Eth     % u(t) = -1.355*y(t-1): the LQ feedback
%
%   Messages ("planjoint: " and one of; identifier dyad:planjoint)
%     "ufc was not correcly set, define it as a vector
%      of a length "ncom" having at least one nonzero element
%      or use a function planweights"
%                      fewer than 3 inputs; ufc not a real array, shorter
%                      than the number of components, all zero, with a
%                      NaN or Inf, or summing to 0
%     "planjoint gives one output, aMix"
%     "aMix has no field <name>" (dfcs, states)
%     "aMix.dfcs is empty: the mixture has no components"
%     "aMix.states must be a structure"
%     "aMix.states has no field <name>" (xxx, strc, outs, idealchns)
%     "aMix.states.<name> must be a real matrix"
%     "aMix.states.strc must be a real matrix of 2 rows, one column per state position"
%     "aMix.states.xxx has <n> entries: a data record needs fewer than the <d> state positions of strc"
%     "aMix.states.outs has <n> entries, more than the <s> of the data record"
%     "aMix.states.idealchns(<k>) = <v> is not a channel of the data record (aMix.states.xxx)"
%     "aMixu not correctly set, Facs{.}.cove must be >0"
%                      every ideal looked up for idealchns has cove 0
%                      (also when idealchns is empty)
%     "aMixu has no field <name>" (Facs, states)
%     "aMixu.states must be a structure"
%     "aMixu.states has no field <name>" (comconst, comkern, kern, kernconst)
%     "aMixu.states.comconst has <n> elements, fewer than the <m> components"
%     "aMixu.states.comkern must be a cell of at least <m> kernels"
%     "aMixu.states.comkern{<c>} must be a real <d> x <d> matrix"
%     "aMixu.states.kern must be a real <d> x <d> matrix"
%     "aMixu.states.kernconst must be a number"
%     "the horizon must be [periods, steps per period] or a number of steps"
%     "the fifth input must be 0 (the mixed kernel starts from zero) or 1 (from aMixu.states.kern and kernconst)"
%     "component <c> has no factor of channel <v> to replace"
%     "target structure does not contain a source element"
%     "interrupted"    (Ctrl-C during the recursion)
%     and the messages of plancostmean and plancost for the factors of
%     aMix.Facs, aMix.coms and aMixu.Facs
%
%   See also planbasic, planweights, plantarget, plancost.

%!test
%! % The example against the finite-horizon Riccati recursion of the scalar
%! % system y(t) = b u(t) + a y(t-1) + e with the losses q y^2 and r u^2,
%! % q and r the inverse variances of the ideal, over the 200 default steps.
%! Fy = termcreatepoint(1, [2 1; 0 1]); Fy.Eth = [0.5 0.8]; Fy.cove = 0.3;
%! Fu = termcreatepoint(2, [0; 1]); Fu.Eth = 0; Fu.cove = 1;
%! aMix = plantarget(blendbuild({Fy, Fu}, [1 2], 1), 2);
%! d = columns(aMix.states.strc);
%! Iy = termcreatepoint(1, [0; 1]); Iy.Eth = 0; Iy.cove = 0.1;
%! Iu = termcreatepoint(2, [0; 1]); Iu.Eth = 0; Iu.cove = 2;
%! aMixu = plantarget(blendbuild({Iy, Iu}, [1 2], 1), 2, aMix.states.strc);
%! aMixu.states.comconst = 0; aMixu.states.comkern = {zeros(d)};
%! aMix.states.idealchns = [1 2];
%! R = planjoint(aMix, aMixu, 1);
%! a = 0.8; b = 0.5; q = 1 / 0.1; r = 1 / 2; P = 0;
%! for k = 1:200
%!   S = q + P;                  % weight of y(t) before the input is chosen
%!   H = S * b^2 + r;            % weight of u(t)
%!   L = S * a * b / H;          % u(t) = -L y(t-1)
%!   P = S * a^2 - (S * a * b)^2 / H;
%! end
%! F = R.Facs{2};
%! assert([F.ychn, F.str(:)'], [2, 1 1 2 1 0 1]);   % on y(t-1), u(t-1), 1
%! assert(F.Eth, [-L 0 0], 1e-10 * L);
%! assert(F.cove, 1 / H, 1e-10 / H);
%! K = R.states.comkern{1};      % UD: D on the diagonal, U above it
%! assert([K(2, 2) K(2, 3) K(3, 3)], [H L P], 1e-10 * max([H L P]));
%! assert(R.Facs{1}, aMix.Facs{1});                 % the system factor kept
