% TERMCREATE  Create a normal ARX factor with default prior statistics.
%
%   Fac = termcreate(ychn, str)
%   Fac = termcreate(ychn, str, default)
%
%   Creates the statistics form (type 1) of a factor that models data
%   channel ychn (a row of the global DATA) by a normal auto-regression on
%   the regressors described by str.
%
%   Inputs
%     ychn     modelled channel, a natural number (truncated toward zero)
%     str      2 x n regressor structure: column k is regressor k, row 1 its
%              channel, row 2 its delay in samples (>= 0). Channel 0 is a
%              constant whose row-2 entry is its value. [] for no regressor.
%     default  letter choosing the prior (only the first character counts):
%              'a' (default): coefficient variance 1e6, noise variance 1e-4,
%                  prior degrees of freedom 1
%              'b': 1e10, 0.1, 0.1     'B': 1e32, 1e-15, 1e-5
%              's': 2, 1, 1            'e': 3, 3, 10
%              'i': coefficient variance 100, the rest as 'a'
%              'f': 0.999999, 0.995, degrees of freedom as 'a'
%              'x': coefficient variance 10, the rest as 'a'
%
%   Output
%     Fac      structure with fields ychn, str, dfm, type, LD (in this
%              order). LD is the (n+1) x (n+1) LD factor of the extended
%              information matrix: D_0 = noise variance * dfm on position 0
%              (the output), 1 / coefficient variance on the regressors.
%
%   Example
%     F = termcreate(2, [1 0; 1 1]);  % channel 2 on channel 1 at delay 1
%                                     % and a constant 1
%     F.LD                            % diag([1e-4 1e-6 1e-6])
%
%   Messages ("termcreate: " and one of; identifier dyad:termcreate)
%     "use: termcreate(ychn, str, default)"
%     "invalid output channel: it as to be natural number: ychn = <value>, ..."
%     "invalid structure: a real matrix is expected"
%     "invalid structure: two rows are expected: str is <m> x <n> (...)"
%     "invalid structure: time delays must be non-negative: str(<i>,<k>) =
%       <value>; row <i> holds ..." (a negative channel or delay)
%     "invalid structure: str(:,<j>) and str(:,<k>) are the same regressor
%       (channel <c>, delay <d>); each regressor appears once in str" (also
%       two constants of one value)
%     "invalid default type: a letter is expected"
%     "unknown default type"
%     "Markov factor not implemented yet"
%     "invalid structure: the factor's own channel at delay 0 cannot be its regressor"
%     "invalid structure: a factor has at most 499 regressors (MAXPSI - 1, see mexlib)"
%
%   See also termcreatepoint, termlearn.

%!test
%! F = termcreate(2, [1 0; 1 1]);
%! assert(F.LD, diag([1e-4 1e-6 1e-6]));
%! assert(fieldnames(F)', {'ychn', 'str', 'dfm', 'type', 'LD'});
%! assert([F.ychn F.dfm F.type], [2 1 1]);
%!demo
%! % A factor of channel 2 on channel 1 at delay 1 and a constant, learnt
%! % from simulated data y(t) = 2 u(t-1) + 1 + noise.
%! global DATA TIME
%! randn('state', 1); u = randn(1, 500); y = [0, 2 * u(1:end-1) + 1 + 0.1 * randn(1, 499)];
%! DATA = [u; y];
%! F = termcreate(2, [1 0; 1 1])
%! for TIME = 2:500, F = termlearn(F); end
%! [Eth, Cth, cove] = termtopoint(F)   % close to [2 1] and 0.01
