% TERMORDER  Processing order of the factors of one component.
%
%   positions = termorder(Facs)
%
%   Within a component, a factor whose regressors include the current value
%   (delay 0) of another factor's channel must be processed after that
%   factor. termorder finds such an order for a row of factors: positions(j)
%   is the place (1-based) of factor j in it. Without any delay-0 dependency
%   between the factors the result is 1:n.
%
%   Input
%     Facs       1 x n cell row of factors in statistics form (termcreate)
%
%   Output
%     positions  1 x n row of processing positions
%
%   Example
%     F1 = termcreate(1, [1; 1]);
%     F2 = termcreate(2, [1; 1]);
%     F3 = termcreate(3, [2; 0]);      % uses the current value of channel 2
%     termorder({F1, F2, F3})          % [2 1 3]: F2 first, then F1, F3
%
%   Messages ("termorder: " and one of; identifier dyad:termorder)
%     "one input argument required in termorder"
%     "one output argument required in termorder"
%     "1st argument is not a cell vector"
%     "1st argument does not contain structures"
%
%   See also blendbuild, termcreate.

%!test
%! F1 = termcreate(1, [1; 1]);
%! F2 = termcreate(2, [1; 1]);
%! F3 = termcreate(3, [2; 0]);
%! assert(termorder({F1, F2, F3}), [2 1 3]);
%! assert(termorder({F1, F2}), [1 2]);
