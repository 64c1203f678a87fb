% PLANCOSTMEAN  Expectation of a loss kernel over one entry of the state.
%
%   [LD, lin, cst] = plancostmean(LD, lin, cst, c, i, Mix, d)
%
%   The loss kernel of component c is the quadratic form in the state Psi
%   (d entries, the last one the constant 1)
%     omega(Psi) = sum_j D_j*(Psi_j + sum_{k>j} U(j,k)*Psi_k)^2
%                  + lin(c, 1:d-1)*Psi(1:d-1) + cst(c)
%   held as a d x d UD array LD (D on the diagonal, U above it; below the
%   diagonal is not read), a row of linear terms in lin (one row per
%   component, d-1 columns) and a constant in cst.
%
%   plancostmean replaces omega by its expectation over entry i, which the
%   system factor Mix.Facs{Mix.coms(c, i)} models as
%     Psi_i = theta'*Psi + e,  var(e) = cove(1),
%   theta being the factor's Eth laid over the state by its states.pEth.
%   Row i of LD is cleared, the rest of the row enters the kernel by one
%   dyadic reduction, lin(c, 1:i) become zero and the linear and constant
%   parts go to lin(c, :) and cst(c). The expectation is exact when the
%   kernel does not depend on the entries 1..i-1 (rows 1..i-1 of LD and
%   lin(c, 1:i-1) zero), as in a recursion that treats the positions in
%   ascending order. The inputs are not changed; an output is required.
%
%   Inputs
%     LD, lin, cst  the kernels (d x d, ncom x (d-1), at least c elements)
%     c             component, 1..rows(lin)
%     i             position of the entry, 1..d-1
%     Mix           mixture with fields Facs (cell of point-form factors
%                   with Eth, cove and states.pEth) and coms (coms(c, i)
%                   the index in Facs of component c's factor at position i)
%     d             number of state positions
%   Numbers are truncated toward zero.
%
%   Example
%     F = struct('ychn', 1, 'str', [1 0; 1 1], 'dfm', 10, 'type', 2, ...
%                'cove', 0.5, 'Eth', [0.8 0.2], 'Cth', eye(2), ...
%                'states', struct('reserved', 'reserved', 'pEth', [2 3]));
%     Mix = struct('Facs', {{F}}, 'coms', 1);
%     [LD, lin, cst] = plancostmean(diag([1 0 0]), zeros(1, 2), 0, 1, 1, Mix, 3)
%     % LD(2,2) = 0.64, lin = [0 0.32], cst = 0.54: the mean of
%     % (0.8*Psi_2 + 0.2 + e)^2
%
%   Messages ("plancostmean: " and one of; identifier dyad:plancostmean)
%     In place change is not allowed. Write [LD, lin, cst] = plancostmean(LD,
%       lin, cst, c, i, Mix, d)                  (no output asked for)
%     not enough inputs in call to plancostmean: use [LD, lin, cst] =
%       plancostmean(LD, lin, cst, c, i, Mix, d)  (fewer than 7 inputs)
%     at most three outputs: LD, lin, cst
%     d must be a number; d = N: a kernel needs at least 2 state positions
%     LD must be a real N x N matrix (d = N)
%     lin must be a real matrix of one row per component and d-1 = N columns
%     cst must be a real array; cst has N elements: no constant for component c = N
%     c must be a number; c = N lies outside 1..N (the rows of lin)
%     i must be a number; i = N lies outside 1..d-1 = 1..N
%     Mix must be a structure; Mix has no field Facs (coms)
%     Mix.Facs must be a cell row of factors; Mix.coms must be a real matrix
%     Mix.coms has no entry (c, i): it is M x N
%     Mix.coms(c, i) = V is not a factor of Mix.Facs (1..N)
%     Mix.Facs{k} must be a structure
%     Mix.Facs{k} has no field Eth (cove); Mix.Facs{k}.Eth must be a real matrix
%     Mix.Facs{k}.cove must be a number
%     Mix.Facs{k} has no states.pEth: the factor is not laid out over the design state
%     Mix.Facs{k}.states.pEth must be a real matrix
%     Mix.Facs{k}.states.pEth must have one entry per element of Eth (N)
%     Mix.Facs{k}.states.pEth(j) = V is not a state position (1..d)
%
%   See also plancost, plancostinput, planweights.

%!test
%! F = struct('ychn', 1, 'str', [1 0; 1 1], 'dfm', 10, 'type', 2, ...
%!            'cove', 0.5, 'Eth', [0.8 0.2], 'Cth', eye(2), ...
%!            'states', struct('reserved', 'reserved', 'pEth', [2 3]));
%! Mix = struct('Facs', {{F}}, 'coms', 1);
%! [LD, lin, cst] = plancostmean(diag([1 0 0]), zeros(1, 2), 0, 1, 1, Mix, 3);
%! % The kernel as a function of the state, against the mean of Psi_1^2
%! % over Psi_1 = 0.8*Psi_2 + 0.2 + e, var(e) = 0.5, at a few states.
%! U = triu(LD, 1) + eye(3); Q = U' * diag(diag(LD)) * U;
%! for p2 = [-3 0 0.5 2]
%!   Psi = [7; p2; 1];   % entry 1 no longer matters
%!   got = Psi' * Q * Psi + lin * Psi(1:2) + cst;
%!   assert(got, (0.8 * p2 + 0.2)^2 + 0.5, 1e-14 * (1 + p2^2));
%! end
%! assert([LD(1, :), lin(1)], [0 0 0 0]);
