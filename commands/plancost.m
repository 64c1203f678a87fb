% PLANCOST  Add the divergence of a system factor from its ideal to a loss kernel.
%
%   [LD, lin, cst] = plancost(LD, lin, cst, c, i, Mix, aMixu, d)
%
%   Adds to the loss kernel of component c (see plancostmean for the
%   kernel's form) twice the Kullback-Leibler divergence, plus 1, of the
%   system factor S = Mix.Facs{Mix.coms(c, i)} from the ideal factor
%   I = aMixu.Facs{i} of position i, both normal with means theta'*Psi:
%     ((theta_S - theta_I)'*Psi)^2 / r_I + log(r_I / r_S) + r_S / r_I,
%   r = cove(1). The quadratic part enters LD by one dyadic reduction (the
%   entries 1..i of theta are not used), its constant and linear parts go
%   to cst(c) and lin(c, :). The inputs are not changed. Called with no
%   output, plancost returns at once and computes nothing. A zero r_I gives
%   infinite weights and a non-positive ratio r_I/r_S an infinite or NaN
%   constant: such values are returned as computed.
%
%   Inputs as plancostmean, and
%     aMixu  the ideal: a structure whose cell Facs holds, at entry i, the
%            ideal point-form factor of position i (Eth, cove, states.pEth)
%
%   Example
%     S = struct('Eth', [0.8 0.2], 'cove', 0.5, 'states', struct('pEth', [2 3]));
%     I = struct('Eth', [0.5 0], 'cove', 1, 'states', struct('pEth', [2 3]));
%     Mix = struct('Facs', {{S}}, 'coms', 1);
%     aMixu = struct('Facs', {{I}});
%     [LD, lin, cst] = plancost(zeros(3), zeros(1, 2), 0, 1, 1, Mix, aMixu, 3)
%     % LD(2,2) = 0.09, lin = [0 0.12], cst = 0.04 + log(2) + 0.5
%
%   Messages ("plancost: " and one of; identifier dyad:plancost)
%     not enough inputs in call to plancost: use [LD, lin, cst] =
%       plancost(LD, lin, cst, c, i, Mix, aMixu, d)    (fewer than 8 inputs)
%     at most three outputs: LD, lin, cst
%     the messages of plancostmean for LD, lin, cst, c, i, d and Mix (not
%     "In place change is not allowed.": with no output nothing is checked),
%     and
%     aMixu must be a structure; aMixu has no field Facs
%     aMixu.Facs must be a cell row of factors
%     aMixu.Facs has no ideal factor for position i (it holds N)
%     aMixu.Facs{i} ...: the factor messages of plancostmean
%
%   See also plancostmean, plancostinput, planweights.

%!test
%! S = struct('Eth', [0.8 0.2], 'cove', 0.5, 'states', struct('pEth', [2 3]));
%! I = struct('Eth', [0.5 0], 'cove', 1, 'states', struct('pEth', [2 3]));
%! Mix = struct('Facs', {{S}}, 'coms', 1);
%! aMixu = struct('Facs', {{I}});
%! LD0 = [0 0 0; 0 2 0.5; 0 0 1]; lin0 = [0 1]; cst0 = 3;
%! [LD, lin, cst] = plancost(LD0, lin0, cst0, 1, 1, Mix, aMixu, 3);
%! % What the kernel gains at a state is twice the divergence of the two
%! % normal densities plus 1, from their means and variances.
%! kern = @(LD, lin, cst, Psi) Psi' * (triu(LD, 1) + eye(3))' * diag(diag(LD)) ...
%!                             * (triu(LD, 1) + eye(3)) * Psi + lin * Psi(1:2) + cst;
%! for p2 = [-2 0 1 4]
%!   Psi = [0; p2; 1];
%!   mS = [0.8 0.2] * Psi(2:3); mI = [0.5 0] * Psi(2:3);
%!   gain = (mS - mI)^2 / 1 + log(1 / 0.5) + 0.5 / 1;
%!   assert(kern(LD, lin, cst, Psi) - kern(LD0, lin0, cst0, Psi), gain, 1e-13 * (4 + p2^2));
%! end
%! [LD, lin, cst] = plancost(zeros(3), zeros(1, 2), 0, 1, 1, Mix, aMixu, 3);
%! assert([LD(2, 2), lin, cst], [0.09, 0, 0.12, 0.04 + log(2) + 0.5], 1e-14);
