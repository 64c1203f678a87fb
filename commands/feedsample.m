% FEEDSAMPLE  Data vector of a factor or a regressor structure at TIME.
%
%   psi = feedsample(Fac)
%   psi = feedsample(str)
%
%   Assembles the data vector at the current sample, the global TIME
%   (truncated toward zero), from the global matrix DATA (one row per
%   channel, one column per sample). Neither global is changed.
%
%   Inputs
%     Fac   factor record (fields ychn, str, ...): the vector is
%           [DATA(ychn, TIME), regressors of str]
%     str   2 x n regressor structure: row 1 channels, row 2 delays; a
%           column with channel 0 gives its row-2 value (a constant)
%
%   Output
%     psi   1 x (n+1) row for a factor, 1 x n row for a structure. Regressor
%           k is DATA(str(1,k), TIME - str(2,k)). For a factor the delay is
%           truncated before it is subtracted, for a structure the
%           difference is truncated.
%
%   A structure whose delays are all at least 1 may be asked for at
%   TIME = columns(DATA) + 1: it gives the regressors of the next sample.
%   Errors: "data pointer outside limits" (factor), "attempt to get data
%   vector outside of global DATA" (structure), each followed by what
%   reaches outside: "TIME = 501, DATA has 500 samples", "ychn = 3, DATA
%   has 2 channels (rows)", or the regressor, its channel and delay and the
%   sample it reaches.
%
%   Example
%     global DATA TIME
%     DATA = magic(4); TIME = 3;
%     psi = feedsample([1 2 0; 1 2 1])   % [DATA(1,2) DATA(2,1) 1]
%
%   Messages ("feedsample: " and one of; identifier dyad:feedsample)
%     "use: psi = feedsample(Fac) or psi = feedsample(str)"
%     "a factor or a regressor structure is expected"
%     "invalid factor: a structure with fields ychn, str, dfm, type, LD is expected"
%     "invalid structure: a real matrix is expected"
%     "invalid structure: two rows are expected"
%     "attempt to get data vector outside of global DATA"
%     "the global matrix TIME must hold one number, the current sample"
%
%   Data messages (every command that reads DATA or TIME; "<command>: "
%   and one of)
%     "the global matrix TIME is empty"
%     "the global matrix TIME is not a real matrix"
%     "global matrix TIME is not defined"
%     "the global matrix DATA is not defined"
%     "the global matrix DATA is not a real matrix"
%     "the global matrix DATA is too large"
%     "TIME outside DATA range"
%     "pointer to DATA is outside range"
%     "data pointer outside limits"
%
%   See also termlearn, termforecast.

%!test
%! global DATA TIME
%! DATA = magic(4); TIME = 3;
%! assert(feedsample([1 2 0; 1 2 1]), [DATA(1,2) DATA(2,1) 1]);
%! F = termcreate(4, [1 4; 0 2]);
%! assert(feedsample(F), [DATA(4,3) DATA(1,3) DATA(4,1)]);
%! TIME = 5;                      % one past the end: next-sample regressors
%! assert(feedsample([1; 1]), DATA(1, 4));
%! clear -global DATA TIME
