% TERMLEARNPLUS  Update a factor by a record that belongs to it with a probability.
%
%   Fac = termlearnplus(Fac)
%   [Fac, e2] = termlearnplus(Fac, alpha, e, zeta)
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
%   Example
%     global DATA TIME
%     DATA = randn(1, 10); TIME = 5;
%     F = termlearnplus(termcreate(1, [1; 1]), 0.3, 0.5, 0.1);
%
%   See also termlearn.
