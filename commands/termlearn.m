% TERMLEARN  Update a factor by the data record at TIME.
%
%   Fac = termlearn(Fac)
%   Fac = termlearn(Fac, w)
%   [Fac, err] = termlearn(Fac, w)
%   ... = termlearn(..., 'Missing', 'skip')
%
%   Adds the data vector d = [y, psi] of the factor at the current sample
%   (global TIME, data from the global DATA; see feedsample) with weight w
%   to the factor's statistics: LD becomes the LD factor of V + w*d'*d and
%   dfm grows by w. The input record is not changed; an output is required.
%
%   Inputs
%     Fac   factor in statistics form (fields ychn, str, dfm, type, LD)
%     w     weight of the record, a finite number (default 1)
%
%   Outputs
%     Fac   the updated copy
%     err   filtration error sqrt(w / (1 + w*zeta)) * e, where e is the
%           prediction error of the statistics before the update and
%           zeta = psi * inv(V_psipsi) * psi'
%
%   Option ('Missing', any case, after the positional inputs)
%     'error'  (default) a data vector holding NaN or Inf ends the call
%              with "data vector contains NaN or Inf: DATA must be cleaned
%              first"
%     'skip'   such a record leaves the factor as it was and err is 0 (as
%              for weight 0); the warning dyad:missing says so: "1 factor
%              update skipped: its data vector holds NaN or Inf".
%
%   Example
%     global DATA TIME
%     DATA = randn(1, 100); F = termcreate(1, [1; 1]);
%     for TIME = 2:100, F = termlearn(F); end
%
%   Messages ("termlearn: " and one of; identifier dyad:termlearn)
%     "use: [Fac, err] = termlearn(Fac, w)"
%     "update in-place is not available more: write Fac = termlearn(Fac, ...)"
%     "invalid factor: a structure with fields ychn, str, dfm, type, LD is expected"
%     "invalid structure: two rows are expected"
%     "invalid factor: LD must be square with one row more than str has columns"
%     "invalid weight: a finite number is expected"
%     "data vector contains NaN or Inf: DATA must be cleaned first"
%     "the option 'Missing' needs a value: 'error' or 'skip'"
%     "the option 'Missing' must be 'error' or 'skip'"
%     "unknown option 'NAME': the only option is 'Missing'"
%     "options must be name-value pairs, e.g. 'Missing', 'skip'"
%     "the update would leave statistics that are not finite or negative (a weight far below 0, or data too large); the factor is left as it was"
%     and the data messages of feedsample
%     and the warning dyad:missing (a record skipped with 'Missing', 'skip')
%
%   See also termlearnplus, termcreate, termscore, feedsample.

%!test
%! global DATA TIME
%! randn('state', 8); DATA = randn(1, 100); F = termcreate(1, [1; 1]);
%! for TIME = 2:100, F = termlearn(F); end
%! % the statistics are the prior's plus the sum of the data products
%! P = [DATA(2:100)', DATA(1:99)'];
%! V = triexpand(termcreate(1, [1; 1]).LD) + P' * P;
%! assert(triexpand(F.LD), V, 1e-12 * max(abs(V(:))));
%! assert(F.dfm, 100);
%! clear -global DATA TIME
%!test
%! % skipped: the records whose data vectors hold the gap change nothing
%! global DATA TIME
%! randn('state', 8); DATA = randn(1, 100); DATA(40) = NaN;
%! F = termcreate(1, [1; 1]); G = F;
%! w = warning('off', 'dyad:missing');
%! for TIME = 2:100, F = termlearn(F, 1, 'Missing', 'skip'); end
%! warning(w);
%! for TIME = [2:39, 42:100], G = termlearn(G); end
%! assert(isequal(F, G));
%! clear -global DATA TIME
%!demo
%! % Learning a first-order auto-regression y(t) = 0.7 y(t-1) + e(t) one
%! % record at a time; the estimate after every 100 records.
%! global DATA TIME
%! randn('state', 2); y = zeros(1, 500);
%! for t = 2:500, y(t) = 0.7 * y(t-1) + 0.2 * randn(); end
%! DATA = y; F = termcreate(1, [1; 1]);
%! for TIME = 2:500
%!   F = termlearn(F);
%!   if mod(TIME, 100) == 0
%!     [Eth, ~, cove] = termtopoint(F);
%!     printf('TIME %3d: coefficient %.4f, noise variance %.4f\n', TIME, Eth, cove);
%!   end
%! end
