% BLENDTALLY  Evaluate a fixed estimator mixture on data (nothing is learnt).
%
%   Mix = blendtally(Mix)          the record at the current TIME
%   Mix = blendtally(Mix, ndat)    a run over many records
%   blendtally(Mix, ...)           in place
%
%   Computes the predictions and weights of the mixture update step without
%   updating any statistic: comlls, mixll, comwgs and facwgs in states.
%   With ndat (a number, [] or {file, x}, as for blendlearn) they are totals
%   over the records maxtd+1 ... end: mixll is then the log-likelihood of
%   the data under the fixed mixture and comwgs(c) the expected number of
%   records from component c. TIME is left one past the last record. Facs,
%   dfcs and faceps keep their values.
%
%   Input
%     Mix    factor-based estimator mixture (type 21)
%
%   With no output the caller's array is changed in place (every variable
%   sharing it changes too) and nothing is returned.
%
%   Example
%     TIME = 100; Day = blendtally(Mix); Day.states.comwgs
%
%   See also blendlearn.
