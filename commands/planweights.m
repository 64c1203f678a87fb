% PLANWEIGHTS  Propose the user's component weights for the strategy design.
%
%   ufc = planweights(aMix, aMixu)
%
%   Runs the Riccati recursion of the loss kernels for every component of
%   the advisory mixture by itself: each step moves the component's kernel
%   one step back in time, then for every position i = 1..s of the data
%   record takes its expectation over the system factor (plancostmean) and,
%   when the channel of position i is among aMix.states.idealchns, adds the
%   divergence from the ideal factor of that position (plancost). Every
%   position is an output; nothing is mixed or designed. The kernel
%   constants q(c) accumulate over the steps; the recursion stops after
%   1000 steps, or once the constants settle (their largest change below
%   1e-5 of the largest constant, after at least 11 steps), or once a
%   constant exceeds 1e30, which warns "iter: N (...)" with the identifier
%   dyad:planweights:iterationsuntildivergence (N: the iterations run until
%   a constant passed 1e30).
%
%   ufc is a row of as many elements as aMixu.states.ufc has columns (one
%   per component when ufc is empty, as plantarget and planideal leave it,
%   or missing; in a record built by position without that name, the
%   columns of its tenth field): 1 for every component whose constant q(c)
%   satisfies
%   q(c) - min(q) <= 100*min(q), 0 for the others and beyond the last
%   component. The inputs are not changed; the result is returned even
%   when no output is asked for.
%
%   Inputs
%     aMix   advisory mixture: Facs (point-form factors with states.pEth),
%            coms (one row per component, a column per position 1..s),
%            dfcs (one element per component), states with xxx (the s
%            channels of the data record; "predicted" in a rearranged
%            mixture), strc (2 x d: channel and delay of each state
%            position, the last the constant) and idealchns (channels
%            1..s with an ideal factor)
%     aMixu  ideal: Facs (the ideal factor of position i at entry i) and
%            states with comconst (starting values of the convergence test,
%            one per component), comkern (a cell of the d x d starting UD
%            kernels) and, optionally, ufc (its columns: the length of the
%            result, at least the number of components); planideal makes
%            such a record, every field by name
%
%   Example
%     F = struct('Eth', [0.5 0], 'cove', 1, 'states', struct('pEth', [2 3]));
%     G = struct('Eth', [0.5 10], 'cove', 1, 'states', struct('pEth', [2 3]));
%     I = struct('Eth', [0 0], 'cove', 1, 'states', struct('pEth', [2 3]));
%     st = struct('xxx', 1, 'strc', [1 1 0; 0 1 1], 'idealchns', 1);
%     aMix = struct('Facs', {{F, G}}, 'coms', [1; 2], 'dfcs', [1 1], 'states', st);
%     aMixu = struct('Facs', {{I}}, 'states', ...
%                    struct('comconst', [0 0], 'comkern', {{zeros(3), zeros(3)}}));
%     ufc = planweights(aMix, aMixu)   % [1 0]: the second component's
%                                      % offset 10 costs far more
%
%   Messages ("planweights: " and one of; identifier dyad:planweights)
%     not enough arguments                   (fewer than 2 inputs)
%     planweights gives one output, ufc
%     aMix must be a structure; aMix has no field dfcs (states, Facs, coms)
%     aMix.dfcs is empty: the mixture has no components
%     aMix.states must be a structure
%     aMix.states has no field xxx; aMix.states.xxx must be a real matrix
%     aMix.states has no field strc (idealchns)
%     aMix.states.strc (idealchns) must be a real matrix
%     aMix.states.strc must be a real matrix of 2 rows, one column per state position
%     aMix.states.strc has N columns: the design takes at most 99001 state positions (MAXCHN - 1 channels at delays 0 to 999 and the constant, see mexlib)
%     aMix.states.xxx has N entries: a data record needs fewer than the d state positions of strc
%     aMix.states.idealchns(k) = V is not a channel of the data record (1..s)
%     aMix.states.strc(1, i) = V is not a channel of the data record (1..s)
%     aMixu must be a structure; aMixu has no field states
%     aMixu.states must be a structure; aMixu.states has no field comconst (comkern)
%     aMixu.states.comconst must be a real matrix
%     aMixu.states.comconst has N elements, fewer than the M components
%     aMixu.states.comkern must be a cell of at least M kernels
%     aMixu.states.comkern{c} must be a real d x d matrix
%     aMixu.states.ufc has N columns, fewer than the M components
%     the tenth field of aMixu.states has N columns, fewer than the M components
%     and the messages of plancostmean and plancost for the factors of
%     aMix.Facs, aMix.coms and aMixu.Facs
%
%   See also plancost, plancostmean.

%!test
%! F = struct('Eth', [0.5 0], 'cove', 1, 'states', struct('pEth', [2 3]));
%! G = struct('Eth', [0.5 10], 'cove', 1, 'states', struct('pEth', [2 3]));
%! I = struct('Eth', [0 0], 'cove', 1, 'states', struct('pEth', [2 3]));
%! st = struct('xxx', 1, 'strc', [1 1 0; 0 1 1], 'idealchns', 1);
%! f = {'f1', 'f2', 'f3', 'f4', 'f5', 'f6', 'f7', 'f8', 'comconst', 'f10', 'comkern'};
%! ideal = @(n) struct('Facs', {{I}}, 'states', cell2struct( ...
%!   {[], [], [], [], [], [], [], [], [0 0], zeros(1, n), {zeros(3), zeros(3)}}, f, 2));
%! % The loss of each component by itself: y = 0.5*y_prev + m + e against
%! % the ideal y = e, both of variance 1. The cost to go A*y^2 + B*y + C
%! % gains per step the mean of the previous one over the next y and the
%! % divergence term (0.5*y + m)^2 + log(1) + 1; q is C.
%! m = [0 10]; A = [0 0]; B = [0 0]; C = [0 0];
%! for k = 1:1000
%!   Cold = C;
%!   C = (A + 1) .* m.^2 + A + B .* m + C + 1;
%!   B = (A + 1) .* m + 0.5 * B;
%!   A = (A + 1) * 0.25;
%!   if k > 10 && max(abs(C - Cold)) < 1e-5 * max(C), break; end
%! end
%! want = double(C - min(C) <= 100 * min(C));
%! aMix = struct('Facs', {{F, G}}, 'coms', [1; 2], 'dfcs', [1 1], 'states', st);
%! assert(want, [1 0]);
%! assert(planweights(aMix, ideal(2)), want);
%! % a longer ufc is padded with zeros; two equal components are both kept
%! assert(planweights(aMix, ideal(3)), [want 0]);
%! aMix.Facs = {F, F};
%! assert(planweights(aMix, ideal(2)), [1 1]);
