% TRIRESHAPE  Split or join an LD factor, or restrict it to a new structure.
%
%   [L, D] = trireshape(LD)
%   LD = trireshape(L, D)
%   R = trireshape(LD, strs, strt)
%
%   With one input: L is LD with a unit diagonal, D the diagonal matrix of
%   its D_i. With two inputs: the LD array L + D - I (the diagonal summed as
%   (1 + D_i) - 1, so D_i below about 5.6e-17 become 0).
%   With three inputs: the LD factor of the part of V on the items of the
%   target structure strt, in its order. strs names the variables of LD
%   (2 x n), or its regressors only (2 x (n-1)): then the first row of LD is
%   the modelled output, which is kept in front. An item is a column
%   (channel; delay); two items are the same when both agree after
%   truncation toward zero. An empty strt gives LD(1,1). An item named k
%   times in strt must be named at least k times in strs.
%
%   Example
%     LD = [2 0 0; 0.5 3 0; -0.4 0.25 1.5];
%     R = trireshape(LD, [1 1; 1 2], [1; 2]);   % output and regressor (1,2)
%
%   Messages ("trireshape: " and one of; identifier dyad:trireshape)
%     "one to three input arguments required in trireshape"
%     "too many output arguments in trireshape"
%     "one output argument required, usage: LD = trireshape(LD, strs, strt)"
%     "LD must be a square real matrix"
%     "L and D must be real matrices of the same size"
%     "a structure must be a real matrix of two rows"
%
%   See also trireorder, triexpand.

%!test
%! LD = [2 0 0; 0.5 3 0; -0.4 0.25 1.5];
%! R = trireshape(LD, [1 1; 1 2], [1; 2]);
%! V = triexpand(LD);
%! assert(triexpand(R), V([1 3], [1 3]), 1e-12);
%! [L, D] = trireshape(LD);
%! assert(trireshape(L, D), LD, 1e-15);
