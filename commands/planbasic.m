% PLANBASIC  The loss kernels of an advisory mixture without inputs.
%
%   aMix = planbasic(aMix, aMixu, ufc)
%   aMix = planbasic(aMix, aMixu, ufc, horizon)
%   aMix = planbasic(aMix, aMixu, ufc, horizon, fromideal)
%
%   The recursion of planjoint for a mixture in which every position
%   1..s of the data record is an output: each step takes the expectation
%   of every component's kernel over the system factors and adds the
%   divergence from the ideal at the positions listed in idealchns; the
%   component kernels are mixed at every period end with weights
%   proportional to exp(-cst(c)/2)*ufc(c). A period starts each component
%   from the mixed kernel plus the ideal's comkern{c}, with the constant
%   comconst(c) - numel(idealchns), in the first period plus the starting
%   constant (0, or aMixu.states.kernconst with fromideal = 1). Nothing is
%   designed. The states record of the result receives comconst, comkern
%   and kern (kernconst is not written). The inputs are not changed.
%
%   Inputs as for planjoint, except that aMix.states.idealchns lists
%   positions 1..s (not channels); states.outs is not read.
%
%   Printed: "ufc not set correctly" at a period end where every weight is
%   0; the weights then come from the kernels alone.
%
%   Example
%     F = termcreatepoint(1, [1; 1]); F.Eth = 0.9; F.cove = 0.5;
%     aMix = plantarget(blendbuild({F}, 1, 1));
%     I = termcreatepoint(1, [0; 1]); I.Eth = 0; I.cove = 1;
%     aMixu = plantarget(blendbuild({I}, 1, 1), [], aMix.states.strc);
%     aMixu.states.comconst = 0; aMixu.states.comkern = {zeros(3)};
%     aMix.states.idealchns = 1;
%     R = planbasic(aMix, aMixu, 1, [50 1]);
%     R.states.comkern{1}(2, 2)    % the weight of y(t-1)^2 in the loss
%
%   Messages ("planbasic: " and one of; identifier dyad:planbasic)
%     "ufc was not correcly set, define it as a vector
%      of a length "ncom" having at least one nonzero element
%      or use a function planweights"
%     "planbasic gives one output, aMix"
%     "aMixu not correctly set, Facs{.}.cove must be >0"
%     "aMix.states.idealchns(<k>) = <v> is not a position of the data record (1..<s>)"
%     and the other messages of planjoint (but for those of states.outs and
%     of the designed factors)
%
%   See also planjoint, planweights, plantarget.

%!test
%! % Without inputs the recursion is P <- (q + P) a^2 for y(t) = a y(t-1) + e
%! % with the loss q y^2 (q the inverse variance of the ideal): after n
%! % steps the weight of y(t-1)^2 is q (a^2 + a^4 + ... + a^(2n)).
%! F = termcreatepoint(1, [1; 1]); F.Eth = 0.9; F.cove = 0.5;
%! aMix = plantarget(blendbuild({F}, 1, 1));
%! I = termcreatepoint(1, [0; 1]); I.Eth = 0; I.cove = 1;
%! aMixu = plantarget(blendbuild({I}, 1, 1), [], aMix.states.strc);
%! aMixu.states.comconst = 0; aMixu.states.comkern = {zeros(3)};
%! aMix.states.idealchns = 1;
%! R = planbasic(aMix, aMixu, 1, [50 1]);
%! P = 0;
%! for k = 1:50, P = (1 + P) * 0.81; end
%! assert(P, sum(0.81 .^ (1:50)), 1e-12 * P);
%! want = zeros(3); want(2, 2) = P;
%! assert(R.states.comkern{1}, want, 1e-10 * P);
%! assert(R.states.kern, want, 1e-10 * P);
%! assert(R.Facs, aMix.Facs);                     % nothing designed
