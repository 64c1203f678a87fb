% PLANCOSTINPUT  Add the ideal factor of an input position to a loss kernel.
%
%   [LD, lin, cst] = plancostinput(LD, lin, cst, c, i, Mix, aMixu, d)
%
%   Position i of the state is an input (action). plancostinput adds to the
%   loss kernel of component c (see plancostmean) the term of the ideal
%   factor I = aMixu.Facs{i} of that position,
%     (Psi_i - theta_I'*Psi)^2 / r_I,
%   by one dyadic reduction with weight 1/r_I, its constant and linear
%   parts to cst(c) and lin(c, :) (lin(c, i) included), and then
%   log(LD(i,i) * r_I) with LD(i,i) read after the reduction. Row i stays in
%   the kernel: the strategy design completes the square in the input entry.
%   The system factor Mix.coms(c, i) must exist but takes no part. The
%   inputs are not changed; with no output the command returns at once.
%
%   Inputs as plancost.
%
%   Example
%     I = struct('Eth', 0, 'cove', 1, 'states', struct('pEth', 2));
%     Mix = struct('Facs', {{I}}, 'coms', 1);
%     aMixu = struct('Facs', {{I}});
%     [LD, lin, cst] = plancostinput(zeros(2), 0, 0, 1, 1, Mix, aMixu, 2)
%     % LD = [1 0; 0 0], lin = 0, cst = log(1) = 0
%
%   Messages ("plancostinput: " and one of; identifier dyad:plancostinput)
%     not enough inputs in call to plancostinput: use [LD, lin, cst] =
%       plancostinput(LD, lin, cst, c, i, Mix, aMixu, d)  (fewer than 8 inputs)
%     at most three outputs: LD, lin, cst
%     the messages of plancostmean for LD, lin, cst, c, i and d
%     Mix must be a structure; Mix has no field Facs (coms)
%     Mix.Facs must be a cell row of factors; Mix.coms must be a real matrix
%     Mix.coms has no entry (c, i): it is M x N
%     Mix.coms(c, i) = V is not a factor of Mix.Facs (1..N)
%     (the system factor itself is not read), and the messages of plancost
%     for aMixu
%
%   See also plancost, plancostmean.

%!test
%! I = struct('Eth', 0, 'cove', 1, 'states', struct('pEth', 2));
%! Mix = struct('Facs', {{I}}, 'coms', 1);
%! aMixu = struct('Facs', {{I}});
%! [LD, lin, cst] = plancostinput(zeros(2), 0, 0, 1, 1, Mix, aMixu, 2);
%! assert({LD, lin, cst}, {[1 0; 0 0], 0, 0});
%! % An ideal input 0.5 of variance 2 on a kernel Psi_1^2: the kernel gains
%! % (Psi_1 - 0.5)^2 / 2 and log(D_1 * 2), D_1 = 1 + 1/2 the weight of
%! % Psi_1^2 after the addition.
%! I = struct('Eth', 0.5, 'cove', 2, 'states', struct('pEth', 2));
%! [LD, lin, cst] = plancostinput([1 0; 0 0], 0, 0, 1, 1, Mix, struct('Facs', {{I}}), 2);
%! assert(LD(1, 1), 1.5, 1e-15);
%! for p1 = [-1 0 0.5 3]
%!   Psi = [p1; 1];
%!   got = Psi' * (triu(LD, 1) + eye(2))' * diag(diag(LD)) * (triu(LD, 1) + eye(2)) * Psi ...
%!         + lin * p1 + cst;
%!   assert(got, p1^2 + (p1 - 0.5)^2 / 2 + log(1.5 * 2), 1e-14 * (2 + p1^2));
%! end
