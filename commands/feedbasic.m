% FEEDBASIC  Stack or block-average a data array into the global DATA.
%
%   feedbasic(1, A, k)     stacking
%   feedbasic(2, B, k, m)  block averages
%
%   Mode 1: column t of DATA receives, from its first row on, the k columns
%   A(:, t*k), A(:, t*k-1), ..., A(:, t*k-k+1) one below the other (the
%   newest sample first), for t = 1 .. floor(columns(A)/k): the regressor
%   of k consecutive samples ending at sample t*k. Source samples after
%   the last complete block are not used.
%
%   Mode 2: DATA(i, t) becomes the mean of B(i, (t-1)*k+1 .. t*k) for every
%   row i and t = 1 .. ceil(m/k): the last block takes k samples even when
%   it runs past sample m, as long as B holds them; when B ends inside the
%   last block (m not a multiple of k and columns(B) < ceil(m/k)*k), that
%   block is kept and averages the samples it holds, from (t-1)*k+1 to
%   columns(B) (at least up to sample m). B may be DATA itself.
%
%   The rows and columns of DATA not written keep their values; DATA keeps
%   its size. The result is published as a fresh matrix, so a copy
%   B = DATA made before keeps its values. Any other mode does nothing
%   (DATA need not exist then). There is no output.
%
%   Limits, checked before anything is written: DATA and the source are
%   matrices (an array of more dimensions is refused); k >= 1; in mode 1
%   DATA has at least k*rows(A) rows and floor(columns(A)/k) columns (when
%   a block is complete); in mode 2 B has rows(DATA) rows and at least m
%   columns, and DATA at least ceil(m/k) columns.
%
%   Example
%     global DATA
%     DATA = zeros(2, 3);
%     feedbasic(1, [1 2 3 4 5], 2);
%     DATA                          % [2 4 0; 1 3 0]
%     DATA = [1 2 3 4 5 6];
%     feedbasic(2, DATA, 2, 6);
%     DATA                          % [1.5 3.5 5.5 4 5 6]
%     DATA = [1 2 3 4 5];
%     feedbasic(2, DATA, 2, 5);
%     DATA                          % [1.5 3.5 5 4 5]: the last block is 5
%
%   Messages ("feedbasic: " and one of; identifier dyad:feedbasic)
%     "feedbasic has no output: it writes the global DATA" (any call that
%                                                          asks for an output)
%     "use: feedbasic(1, A, k) or feedbasic(2, B, k, m)"
%     "the global matrix DATA is not defined"
%     "the global matrix DATA must be a real double matrix"
%     "the global matrix DATA must be a matrix, not an array of more dimensions"
%     "the source array must be a real double matrix"
%     "the source array must be a matrix, not an array of more dimensions"
%     "the block length k must be a number"
%     "the block length k must be at least 1"
%     "the number of samples m must be a number"
%     "the number of samples m must be finite"
%     "DATA has fewer rows than k times the rows of the source"
%     "DATA has fewer columns than the source has blocks of k samples"
%     "the source must have as many rows as DATA"
%     "the source has fewer than m samples"
%     "DATA has fewer than ceil(m/k) columns"
%
%   See also feedclean.

%!test
%! global DATA
%! A = [1 2 3 4 5];
%! DATA = zeros(2, 3);
%! feedbasic(1, A, 2);
%! S = flipud(reshape(A(1:4), 2, 2)); % blocks of 2 as columns, newest first
%! assert(DATA, [S, [0; 0]]);
%! DATA = [1 2 3 4 5 6];
%! feedbasic(2, DATA, 2, 6);
%! assert(DATA, [mean(reshape(1:6, 2, 3)), 4 5 6]);
%! DATA = [1 2 3 4 5];
%! feedbasic(2, DATA, 2, 5);          % the source ends inside the last block
%! assert(DATA, [1.5 3.5 5 4 5]);
%! clear -global DATA
