% TERMSELECT  Choose the regressors of a normal factor by marginal likelihood.
%
%   rgr = termselect(L, d, nu, L0, d0, nu0)
%   [rgr, best, info] = termselect(L, d, nu, L0, d0, nu0, belief, nbest, ...
%                                  maxiter, stopratio, stopshift, seed)
%
%   Searches the structures reachable from the richest one by dropping
%   candidate regressors for the one with the highest Bayesian marginal
%   likelihood. Only the LD factorisations are used, no data: a regressor
%   is dropped by moving it in front of the output by adjacent
%   transpositions (dyadic reductions), after which the likelihood is read
%   off the diagonal. The search is a greedy descent by single removals,
%   restarted from the full structure, from the minimal one and from random
%   structures (each free regressor dropped with probability 1/2), and
%   stopped when the restarts keep finding the same local optima.
%
%   Entries: the n entries of the data vector in the caller's order; entry
%   1 is the modelled output, entries 2..n the candidate regressors. For a
%   factor Fac with n x n LD: L = tril(Fac.LD, -1) + eye(n), d = diag(Fac.LD),
%   and V = L'*diag(d)*L.
%
%   The log-likelihood of the structure that keeps the regressor set R is
%     ln G(nu/2) - nu/2*ln Dy - 1/2*ln det V(R,R) - nu/2*ln pi
%     - (the same of V0, nu0),
%   with Dy the remainder of the output given R (the Schur complement of
%   V(R,R) in V([1 R],[1 R])).
%
%   Inputs
%     L, d       data statistics: L unit lower-triangular n x n, d n positive
%                values (any vector shape); n is at most 499 (MAXPSI - 1)
%     nu         degrees of freedom of the data statistics, > 0 (for a
%                factor from termlearn: Fac.dfm + 2)
%     L0, d0     prior statistics of the same shapes
%     nu0        prior degrees of freedom, > 0
%     belief     n-1 values, one per candidate regressor (entry k+1 for
%                element k): 1 keeps the regressor in every structure
%                (also in the random starts), 4 drops it before the search,
%                any other value leaves it free. [] : all free.
%     nbest      structures kept in the best list, 1 .. 1000 (truncated;
%                above 1000 a notice is printed and 1000 used, below 1 gives
%                1). Default 10 when best is asked for, else 1.
%     maxiter    last random restart (default 300; below -1 counts as -1)
%     stopratio  stopping ratio, > 0 (default 0.75)
%     stopshift  stopping shift (default 2)
%     seed       seed of the generator of the random starts (std::mt19937),
%                an integer 0 .. 4294967295 (default 5489, the same in every
%                call, so a call is reproducible)
%   Empty optional inputs ([]) take their defaults.
%
%   Stopping: after restart C (C = 1 the full, C = 2 the minimal structure,
%   then the random ones) the search ends when C > 2 and
%   fix((C - stopshift - 1)/stopratio - C + 1) exceeds the number of
%   distinct local optima found so far.
%
%   Outputs
%     rgr   1 x k entry numbers (ascending) of the regressors of the best
%           structure
%     best  1 x m structure array of the best list, highest loglik first,
%           fields loglik, posit1 (number of removed entries), d0, nu0, L0,
%           d, nu, L (the statistics in the structure's order: the removed
%           entries first, then the output, then the kept regressors),
%           strL (1 x n, the entry at every position), strRgr and strMis
%           (entry numbers of the kept and the removed entries)
%     info  allstrs (structures possible under the beliefs), nrand (the
%           restart index i when the search ended, maxiter + 1 when it ran
%           to the end; i = -1 is the full start), to = nrand + 2, unique
%           and muto (distinct local optima), cputime_seconds (process CPU
%           time of the search), itemspeed = to / cputime_seconds (0 when
%           no CPU time was measured)
%
%   Example
%     global DATA TIME
%     randn('seed', 3); N = 400; u = randn(2, N);
%     y = filter(1, [1 -0.6], 0.8*[0 u(1, 1:end-1)] + 0.1*randn(1, N));
%     DATA = [y; u];
%     str = [1 1 2 2 3 3 0; 1 2 1 2 1 2 1];   % 7 candidate regressors
%     F0 = termcreate(1, str); F = F0;
%     for TIME = 3:N, F = termlearn(F); end
%     n = size(F.LD, 1);
%     rgr = termselect(tril(F.LD, -1) + eye(n), diag(F.LD), F.dfm + 2, ...
%                      tril(F0.LD, -1) + eye(n), diag(F0.LD), F0.dfm + 2);
%     chosen = str(:, rgr - 1)   % expected: [1 2; 1 1], y(t-1) and u1(t-1)
%
%   Messages ("termselect: " and one of; identifier dyad:termselect)
%     Incorrect number of input arguments in termselect
%     Incorrect number of output arguments
%     Incorrect dimension of matrices in termselect
%     L, d, nu, L0, d0 and nu0 must be real double arrays in termselect
%     Too many entries in termselect: at most MAXPSI - 1 = 499, see mexlib
%     NaN or Inf in the statistics of termselect
%     L must be unit lower-triangular in termselect
%     L0 must be unit lower-triangular in termselect
%     d and d0 must be positive in termselect
%     nu and nu0 must be positive in termselect
%     nbest, maxiter, stopratio, stopshift and seed must be real numbers in termselect
%     Incorrect dimension of matrix belief in termselect
%     NaN in belief of termselect
%     stopratio must be a positive number in termselect
%     seed must be an integer from 0 to 4294967295 in termselect
%     The best list of termselect would need more than 2 GB; ask for a smaller nbest
%     termselect(250): Unable to allocate memory.
%     Problem re-allocating array.
%   and the printed notice
%     termselect: nbest is bigger than 1000, setting to 1000
%
%   See also termcreate, termlearn, termscore.

%!test
%! global DATA TIME
%! randn('seed', 3); N = 400; u = randn(2, N);
%! y = filter(1, [1 -0.6], 0.8*[0 u(1, 1:end-1)] + 0.1*randn(1, N));
%! DATA = [y; u];
%! str = [1 1 2 2 3 3 0; 1 2 1 2 1 2 1];
%! F0 = termcreate(1, str); F = F0;
%! for TIME = 3:N, F = termlearn(F); end
%! n = size(F.LD, 1);
%! L = tril(F.LD, -1) + eye(n); L0 = tril(F0.LD, -1) + eye(n);
%! nu = F.dfm + 2; nu0 = F0.dfm + 2;
%! [rgr, best] = termselect(L, diag(F.LD), nu, L0, diag(F0.LD), nu0);
%! assert(str(:, rgr - 1), [1 2; 1 1]);
%! % Every one of the 2^7 structures by the dense formula: the best is the
%! % one found, with the log-likelihood reported.
%! V = L' * diag(diag(F.LD)) * L; V0 = L0' * diag(diag(F0.LD)) * L0;
%! lognorm = @(V, nu, R) gammaln(nu / 2) ...
%!   - nu / 2 * log(V(1, 1) - V(1, R) * (V(R, R) \ V(R, 1))) ...
%!   - log(det(V(R, R))) / 2 - nu / 2 * log(pi);
%! ll = zeros(1, 2^(n - 1));
%! for m = 0:2^(n - 1) - 1
%!   R = 1 + find(bitget(m, 1:n - 1));
%!   ll(m + 1) = lognorm(V, nu, R) - lognorm(V0, nu0, R);
%! end
%! [top, at] = max(ll);
%! assert(rgr, 1 + find(bitget(at - 1, 1:n - 1)));
%! assert(best(1).loglik, top, 1e-9 * (abs(lognorm(V, nu, rgr)) + abs(lognorm(V0, nu0, rgr))));
%! assert(sort(ll, 'descend')(2) < top);
%! clear -global DATA TIME
