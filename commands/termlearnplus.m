% TERMLEARNPLUS  Update a factor by a record that belongs to it with a probability.
%
%   Fac = termlearnplus(Fac)
%   [Fac, e2] = termlearnplus(Fac, alpha, e, zeta)
%   ... = termlearnplus(..., 'Missing', 'skip')
%
%   The record at the current sample (global TIME, data from the global
%   DATA) belongs to this factor with probability alpha. The statistics
%   "updated" (probability alpha) and "not updated" (1 - alpha) are merged
%   into one statistic of the same form by matching moments: the regressor
%   information gains J*psi'*psi, the noise statistic and dfm match the
%   mixture of the two. The input record is not changed; an output is
%   required.
%
%   Inputs (missing trailing inputs take their defaults)
%     Fac    factor in statistics form (fields ychn, str, dfm, type, LD)
%     alpha  probability that the record belongs to the factor (default 1)
%     e      prediction error of the record (default 1)
%     zeta   psi * inv(V_psipsi) * psi' of the record (default 2)
%
%   Outputs
%     Fac    the updated copy; its dfm is at least 2
%     e2     e^2
%
%   With alpha = 1, the true e and zeta and dfm >= 1 the result equals
%   termlearn(Fac, 1); with alpha = 0 LD is kept and dfm becomes
%   max(dfm, 2).
%
%   Option ('Missing', any case, after the positional inputs)
%     'error'  (default) a data vector holding NaN or Inf ends the call
%              with "data vector contains NaN or Inf: DATA must be cleaned
%              first"
%     'skip'   such a record leaves the factor as it was (e2 is e^2 as
%              always); the warning dyad:missing says so: "1 factor update
%              skipped: its data vector holds NaN or Inf".
%
%   Example
%     global DATA TIME
%     DATA = randn(1, 10); TIME = 5;
%     F = termlearnplus(termcreate(1, [1; 1]), 0.3, 0.5, 0.1);
%
%   Messages ("termlearnplus: " and one of; identifier dyad:termlearnplus)
%     "use: [Fac, e2] = termlearnplus(Fac, alpha, e, zeta)"
%     "update in-place is not available more: write Fac = termlearnplus(Fac, ...)"
%     "invalid factor: a structure with fields ychn, str, dfm, type, LD is expected"
%     "invalid structure: two rows are expected"
%     "invalid factor: LD must be square with one row more than str has columns"
%     "invalid probability: a finite number is expected"
%     "invalid prediction error: a finite number is expected"
%     "invalid zeta: a finite number is expected"
%     "data vector contains NaN or Inf: DATA must be cleaned first"
%     "the option 'Missing' needs a value: 'error' or 'skip'"
%     "the option 'Missing' must be 'error' or 'skip'"
%     "unknown option 'NAME': the only option is 'Missing'"
%     "options must be name-value pairs, e.g. 'Missing', 'skip'"
%     "the update would leave statistics that are not finite or negative (a weight far below 0, or data too large); the factor is left as it was"
%     and the data messages of feedsample
%     and the warning dyad:missing (a record skipped with 'Missing', 'skip')
%
%   See also termlearn.

%!test
%! global DATA TIME
%! DATA = randn(1, 10); TIME = 5;
%! F0 = termcreate(1, [1; 1]);
%! [F, e2] = termlearnplus(F0, 0.3, 0.5, 0.1);
%! assert(e2, 0.25);
%! G = termlearnplus(F0, 0);          % alpha 0 keeps LD, dfm at least 2
%! assert(G.LD, F0.LD, 1e-9 * max(abs(F0.LD(:))));
%! assert(G.dfm, 2);
%! % a gap, skipped: the factor is kept whole
%! DATA(5) = NaN;
%! w = warning('off', 'dyad:missing');
%! [H, e2] = termlearnplus(F0, 0.3, 0.5, 0.1, 'Missing', 'skip');
%! warning(w);
%! assert(isequal(H, F0) && e2 == 0.25);
%! clear -global DATA TIME
