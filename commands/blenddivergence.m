% BLENDDIVERGENCE  Pairwise divergence matrix between mixture components.
%
%   D = blenddivergence(Mix, n)
%
%   With T the global TIME, processes n - T records, at time indices
%   maxtd+1, maxtd+2, ... (nothing when n <= T). For every record the log
%   predictive density q(c) of each component is the sum of its factors'
%   log predictive densities (plain convention, as termforecast), and
%   D(r, i) accumulates exp(q(r)) * (q(r) - q(i)). D is ncom x ncom with a
%   zero diagonal. Neither the mixture nor TIME changes.
%
%   Inputs
%     Mix    factor-based estimator mixture (type 21)
%     n      time index (truncated toward zero)
%
%   See also termforecast, blendtally.
