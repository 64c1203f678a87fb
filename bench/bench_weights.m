% The component weights of every record of a run: [Mix, W] = blendtally(Mix,
% []) against a loop of one blendtally call per record (20 000 records, a
% mixture of 3 components x 2 factors).
global DATA TIME
randn('state', 1);
N = 20000;
DATA = randn(2, N);
F = {};
for c = 1:3
  F{end + 1} = termcreate(1, [1 0; 1 1]);
  F{end}.LD(1, 1) = 0.1 * c;
  F{end + 1} = termcreate(2, [1 2 0; 0 1 1]);
  F{end}.LD(1, 1) = 0.2 * c;
end
M = blendbuild(F, [1 2; 3 4; 5 6], [1 1 1]);
best = Inf;
for r = 1:3
  TIME = 1; t0 = tic(); [~, W] = blendtally(M, []); best = min(best, toc(t0));
end
nloop = 2000;              % the loop over a tenth of the records, scaled
t0 = tic();
Wl = zeros(3, nloop);
for t = 2:nloop + 1
  TIME = t; X = blendtally(M); Wl(:, t - 1) = X.states.comwgs';
end
loop = toc(t0) * (N - 1) / nloop;
assert(max(max(abs(W(:, 1:nloop) - Wl))) < 1e-14);
printf('weights of %d records: one call %.4f s, a call per record %.2f s (scaled from %d): %.0fx\n', ...
       N - 1, best, loop, nloop, loop / best);
