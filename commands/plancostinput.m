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
%   Messages
%     the messages of plancost
%
%   See also plancost, plancostmean.
