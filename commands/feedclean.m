% FEEDCLEAN  Clean channels of DATA of outliers, or filter them, by recursive
% location-and-scale estimators whose state is the record Pre.
%
%   Pre = feedclean(method, time, Pre)           cleans the global DATA
%   [Pre, DATA2] = feedclean(method, time, Pre)  leaves DATA as it is
%   feedclean(method, time, Pre)                 as with one output
%
%   For each channel Pre.c(k) (a row of the global matrix DATA) and each
%   time instant of time (columns of DATA, in the order given), the value
%   x = DATA(c(k), t) is compared with the channel's location m(k) and
%   scale s(k) estimated before it; then the estimators take x in. The
%   detecting methods replace x by the location when the window holds more
%   than startup_period values and |m - x| > level*s; the replacing methods
%   replace every value by the location. The windows and the estimates
%   always take the measured value in, never its replacement.
%
%   A value that is not finite (NaN, Inf) is an outlier of every method:
%   it is replaced by the location, whatever startup_period, and never
%   taken in: the window, m, s and the count seen stay as they were, so
%   the next finite value is compared as if the gap were not there. A
%   channel whose window missed such values may hold fewer values than
%   the others: its row of data_memory then starts with NaN for the slots
%   not filled, and a NaN or Inf in data_memory is skipped when the window
%   is loaded.
%
%   Methods
%     101  window mean, window sample standard deviation         (detects)
%     102  window median, spread of two quantiles                (detects)
%          (the sample deviation while the window holds 2 to 10 values)
%     103  forgotten mean and deviation, factor lambda           (detects)
%     104  forgetting-weighted window median and spread, lambda  (detects)
%     105  window mean                                          (replaces)
%     106  window median                                        (replaces)
%     107  forgotten mean, lambda                               (replaces)
%     108  forgetting-weighted window median, lambda            (replaces)
%     109  as 104, the spread weighted by mu                     (detects)
%   The spread is half the distance of the quantiles at 0.84135 and
%   0.15865. In a weighted window the value of age a (0 for the newest)
%   weighs lambda^a; a weighted quantile is the smallest value whose
%   cumulative weight, in ascending order, exceeds the level times the
%   total weight.
%
%   Fields of Pre (by name, in any order; a method reads what it needs)
%     c                  channels to clean (rows of DATA)
%     m                  location per channel (updated)
%     s                  scale per channel (updated; 101-104, 109)
%     startup_period     detection starts once the window holds more
%                        values than this; for 103 the count is the
%                        number of values seen (field seen)
%     level              outlier distance in scales (101-104, 109)
%     forgetting_constant        lambda (103, 104, 107, 108, 109)
%     range_forgetting_constant  mu (109)
%     window_size        window length, 1 to 1000 (windowed methods:
%                        all but 103 and 107)
%     data_memory        the window of each channel, one row per channel,
%                        oldest value first (updated; windowed methods;
%                        NaN marks a slot not filled)
%     seen               number of values each channel has taken in since
%                        the state was made; added to the returned Pre when
%                        missing (counted from 0, or from the values in
%                        data_memory). A windowed method keeps its sums in
%                        blocks counted by it, so that a run continued in
%                        several calls gives exactly what one call gives.
%
%   With one output (or none) the cleaned values replace the global DATA:
%   a fresh matrix is published, so a copy B = DATA made before keeps its
%   values; an instant met twice then reads the value cleaned the first
%   time. With two outputs DATA is not changed and DATA2 holds the cleaned
%   copy. The returned Pre is a copy; the input record is not changed.
%
%   Example
%     global DATA
%     DATA = [1 2 3 2 1 2 40 2 3 2];
%     Pre = struct('c', 1, 'm', 0, 's', 0, 'level', 3, 'startup_period', 4, ...
%                  'data_memory', [], 'window_size', 5);
%     [Pre, D] = feedclean(102, 1:10, Pre);
%     D            % the 40 at sample 7 is replaced by the median 2
%     Pre = feedclean(102, 1:10, struct('c', 1, 'm', 0, 's', 0, 'level', 3, ...
%                   'startup_period', 4, 'data_memory', [], 'window_size', 5));
%     DATA         % cleaned in place
%
%   Messages ("feedclean: " and one of; identifier dyad:feedclean)
%     "insufficient number of parameters"
%     "the global matrix DATA is not defined"
%     "DATA must be numeric"
%     "DATA must be a real double matrix"
%     "unknown method: the method code must be one of 101 to 109"
%     "parameter time have to be numeric"
%     "parameter time must hold real double numbers"
%     "time parameter is referencing data above the top of DATA matrix"
%     "parameter Pre must be the structure"
%     "parameter Pre must be a 1x1 structure"
%     "is missing in structure Pre: field <name> (help feedclean lists the
%       fields of Pre)" (after the printed "Field <name> ...")
%     "startup_period must be scalar"
%     "inconsistent number of channels and size of m"
%     "level must be scalar"
%     "inconsistent number of channels and size of s"
%     "forgetting_constant must be scalar"
%     "range_forgetting_constant must be scalar"
%     "window_size must be scalar"
%     "incorrect window size"
%     "incorrect number of channels in data_memory"
%     "field <name> of Pre must hold real double numbers"
%     "channel <c> in c is not a row of DATA (1 to <rows>)"
%     "field seen of Pre must hold one count of values per channel"
%     "field seen of Pre must hold whole numbers from 0 on"
%     "interrupted" (Ctrl-C during a long run; DATA and Pre unchanged)
%   and the warnings (no identifier)
%     "additional input parameters will be ignored"
%     "there can be only two output parameters, additional output paramters will not be created"
%
%   See also feedbasic.

%!test
%! % The example: window median and deviation of the 5 values before each
%! % sample, detection from the sixth sample on (window of more than 4).
%! global DATA
%! x = [1 2 3 2 1 2 40 2 3 2];
%! DATA = x;
%! P0 = struct('c', 1, 'm', 0, 's', 0, 'level', 3, 'startup_period', 4, ...
%!             'data_memory', [], 'window_size', 5);
%! [Pre, D] = feedclean(102, 1:10, P0);
%! want = x;
%! for t = 6:10
%!   w = x(t-5:t-1);                 % measured values, never replacements
%!   if abs(median(w) - x(t)) > 3 * std(w), want(t) = median(w); end
%! end
%! assert(want(7), 2);
%! assert(D, want);
%! assert(DATA, x);                  % two outputs: DATA as it was
%! assert([Pre.m Pre.s], [median(x(6:10)) std(x(6:10))], 1e-12 * max(abs(x)));
%! assert(Pre.data_memory, x(6:10));
%! assert(Pre.seen, 10);
%! Pre = feedclean(102, 1:10, P0);   % one output: DATA cleaned
%! assert(DATA, want);
%! % a gap is filled with the location and skipped by the window
%! DATA = x; DATA(4) = NaN;
%! [Pre, D] = feedclean(105, 1:10, P0);
%! assert(D(4), mean(x(1:3)));
%! assert(Pre.data_memory, x(6:10));
%! assert(Pre.seen, 9);
%! clear -global DATA
