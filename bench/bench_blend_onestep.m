% One-step calls Mix = blendlearn(Mix, 1) in an Octave loop: time per call
% against a call of an empty plug-in (built here with mkoctfile), as a
% ratio. Mixture: 3 components x 2 factors, 5 regressors per factor.
1;
global DATA TIME
dir = tempname(); mkdir(dir);
src = fullfile(dir, 'emptyplugin.c');
fid = fopen(src, 'w');
fprintf(fid, '#include "mex.h"\nvoid mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {\n  (void)nlhs; (void)plhs; (void)nrhs; (void)prhs;\n}\n');
fclose(fid);
old = cd(dir);
[st, out] = system('mkoctfile --mex emptyplugin.c 2>&1');
cd(old);
if st != 0
  error('building the empty plug-in failed: %s', out);
end
addpath(dir);

s1 = [1 1 2 2 0; 1 2 1 2 1]; s2 = [1 1 2 2 0; 0 1 1 2 1];
F = {};
for c = 1:3
  a = termcreate(1, s1); b = termcreate(2, s2);
  a.LD(1, 1) = 0.01 * c ^ 2; b.LD(1, 1) = 0.02 * c ^ 2;
  F = [F {a b}];
end
Mix = blendbuild(F, [1 2; 3 4; 5 6], [1 1 1]);
rs = randn('state'); randn('state', 9); DATA = randn(2, 1000); randn('state', rs);

K = 20000;
for k = 1:100, emptyplugin(Mix, 1); end
tic;
for k = 1:K
  emptyplugin(Mix, 1);
end
te = toc / K;
TIME = 3;
for k = 1:100, M = blendlearn(Mix, 1); end
tic;
for k = 1:K
  TIME = 3 + mod(k, 900);
  Mix = blendlearn(Mix, 1);
end
tb = toc / K;
tic;
for k = 1:K
  TIME = 3 + mod(k, 900);
end
tl = toc / K;
% the cost of handing the mixture to a plug-in at all: blendcounts reads it
% and returns two numbers
tic;
for k = 1:K
  [s, s0] = blendcounts(Mix);
end
tc = toc / K;
printf('%-36s %10.2f us\n', 'empty plug-in call', te * 1e6);
printf('%-36s %10.2f us\n', 'Mix = blendlearn(Mix, 1)', tb * 1e6);
printf('%-36s %10.2f us\n', '(setting TIME in the loop)', tl * 1e6);
printf('%-36s %10.2f us\n', '[s, s0] = blendcounts(Mix)', tc * 1e6);
printf('one-step call / empty plug-in call: %.1f\n', (tb - tl) / te);
rmpath(dir);
confirm_recursive_rmdir(false, 'local');
rmdir(dir, 's');
