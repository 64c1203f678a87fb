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
%     aMix      advisory mixture from plantarget; of its states fields
%               (all read by name, in any order) the caller sets
%               idealchns (the channels with an ideal factor, each one of
%               states.xxx; plantarget's default: the outputs); comconst,
%               comkern, kern, kernconst receive the results (missing
%               ones are added)
%     aMixu     ideal, as planideal makes it: Facs (entry i: the ideal
%               point-form factor of state position i, with states.pEth,
%               for every flagged output and every input position), states
%               with comconst (one offset per component), comkern (d x d
%               kernels, one per component), and, for fromideal = 1, kern
%               and kernconst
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
%   Example: one complete design, from an estimated mixture to the loop
%     % 1. Estimate: y (channel 1) in two regimes, recorded with a random u
%     global DATA TIME
%     randn('state', 4); rand('state', 4);
%     N = 600; k = 1 + mod(floor((1:N) / 50), 2);     % the regime of t
%     a = [0.9 0.5]; b = [0.5 1.2]; c0 = [1 -0.5];
%     sys = @(y1, u, t) a(k(t)) * y1 + b(k(t)) * u + c0(k(t)) + 0.3 * randn();
%     u = randn(1, N); y = zeros(1, N);
%     for t = 2:N, y(t) = sys(y(t-1), u(t), t); end
%     DATA = [y; u]; TIME = 1;
%     Est = blendfit({termcreate(1, [2 1 0; 0 1 1]), termcreate(2, [0; 1])}, 2, 'Seed', 1);
%     % 2. Point form, then the layout: channel 2 is the input; the state
%     %    is y(t) u(t) y(t-1) u(t-1) 1; the design fields come by name
%     P = blendtopoint(Est);
%     aMix = plantarget(P, 2);
%     aMix.states.idealchns = [1 2];           % channels with an ideal
%     % 3. The ideal: y near 2 (variance 0.05), u near 0 with spread 5
%     Iy = termcreatepoint(1, [0; 1]); Iy.Eth = 2; Iy.cove = 0.05;
%     Iu = termcreatepoint(2, [0; 1]); Iu.Eth = 0; Iu.cove = 25;
%     aMixu = planideal(aMix, {Iy, Iu});
%     % 4. The weights, 5. the strategy
%     ufc = planweights(aMix, aMixu);          % [1 1]: both worth it
%     Adv = planjoint(aMix, aMixu, ufc);
%     % 6. The designed input law of component c, read off its factor:
%     %    u(t) = F.Eth * [y(t-1); u(t-1); 1] (the columns of F.str),
%     %    spread sqrt(F.cove)
%     F = Adv.Facs{Adv.coms(1, 2)};
%     F.str, F.Eth, F.cove
%     % 7. The closed loop: at every step the law of the component most
%     %    probable for the last record (blendtally)
%     yc = zeros(1, N); uc = zeros(1, N); DATA = zeros(2, N); c = 1;
%     for t = 2:N
%       F = Adv.Facs{Adv.coms(c, 2)};
%       uc(t) = F.Eth * [yc(t-1); uc(t-1); 1];
%       yc(t) = sys(yc(t-1), uc(t), t);
%       DATA(:, t) = [yc(t); uc(t)]; TIME = t;
%       W = blendtally(Est); [~, c] = max(W.states.comwgs);
%     end
%     [mean(yc(50:end)), mean(y(50:end))]     % 1.84 near 2; 3.07 with random u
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
%     "aMix.states.strc has <n> columns: the design takes at most 99001 state positions (MAXCHN - 1 channels at delays 0 to 999 and the constant, see mexlib)"
%     "the kernels of <m> components over <d> state positions would hold <v> values; at most 125000000 (MAXFAC kernels of MAXPSI x MAXPSI, see mexlib)"
%                      one d x d kernel per component is made and returned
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
%! % The walk-through of the help, as written, and what it must show: the
%! % designed laws on y(t-1), u(t-1) and 1, and the closed loop's output
%! % near the wanted level, nearer than with the random input.
%! h = strsplit(help('planjoint'), "\n");
%! at = find(! cellfun(@isempty, regexp(h, '^\s*Example')), 1);
%! stop = find(! cellfun(@isempty, regexp(h, '^\s*Messages')), 1);
%! evalc(strjoin(h(at+1:stop-1), "\n"));
%! for c = 1:2
%!   G = Adv.Facs{Adv.coms(c, 2)};
%!   assert(G.ychn == 2 && isequal(G.str, [1 2 0; 1 1 1]));
%!   assert(G.Eth(1) < 0 && G.cove > 0);     % y too high: less input
%! end
%! assert(isequal(ufc, [1 1]));
%! assert(isequal(Adv.Facs{Adv.coms(1, 1)}, aMix.Facs{aMix.coms(1, 1)}));
%! assert(abs(mean(yc(50:end)) - 2) < 0.3);
%! assert(mean((yc(50:end) - 2).^2) < mean((y(50:end) - 2).^2));
%! clear -global DATA TIME

%!test
%! % A scalar system against the finite-horizon Riccati recursion of
%! % y(t) = b u(t) + a y(t-1) + e with the losses q y^2 and r u^2,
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
