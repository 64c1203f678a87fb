% dyad demo: run from the repository root with `make demo`.
%
% Creates factors with default prior statistics and shows their records.
here = fileparts(mfilename('fullpath'));
addpath(fullfile(here, '..', 'build', 'mex'));

F = termcreate(2, [1 0; 1 1]);
printf('Factor of channel %d on channel 1 at delay 1 and a constant:\n', F.ychn);
disp(F);
printf('LD diagonal: %s\n', mat2str(diag(F.LD)', 4));
P = termcreatepoint(2, [1 0; 1 1], 's');
printf('Point form with default ''s'': noise variance %g, coefficient variance %g\n', ...
       P.cove, P.Cth(1, 1));
