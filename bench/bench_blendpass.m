% One pass of blendlearn against one iteration of Octave's fitgmdist
% (statistics package) on the static two-component bivariate Gaussian
% mixture of bench_blendfit.m (2e5 points): records per second of each,
% side by side in this one session. fitgmdist's iteration is the
% difference of runs of 21 and 1 iterations from the same k-means++
% start, divided by 20, so that its start is left out; the pass is the
% fastest of five. Target: the pass at least as fast as the iteration.
pkg load statistics

N = 2e5;
X = gaussmixdata(N);            % the points (gaussmixdata.m)

global DATA TIME
DATA = X';
% x1 = c1 + e1, x2 = b x1 + c2 + e2 per component, the components apart
a = termcreate(1, [0; 1]); b = termcreate(2, [1 0; 0 1]);
a2 = a; a2.LD(1, 1) = 2 * a.LD(1, 1);
Mix = blendbuild({a, b, a2, b}, [1 2; 3 4], [1 1]);

reps = 5;
tp = zeros(1, reps); tg = zeros(1, reps); iters = zeros(1, reps);
opts1 = struct('MaxIter', 1, 'TolFun', 0, 'Display', 'off');
opts21 = struct('MaxIter', 21, 'TolFun', 0, 'Display', 'off');
for r = 1:reps
  TIME = 1;
  tic; Est = blendlearn(Mix, 1, N); tp(r) = toc;
  rand('state', r);
  tic; G1 = fitgmdist(X, 2, 'Start', 'plus', 'Options', opts1); t1 = toc;
  rand('state', r);
  tic; G = fitgmdist(X, 2, 'Start', 'plus', 'Options', opts21); t21 = toc;
  iters(r) = G.NumIterations - G1.NumIterations;
  tg(r) = (t21 - t1) / max(iters(r), 1);
end
np = (N - Est.states.maxtd) / min(tp);
ng = N / min(tg(tg > 0));
printf('records/s: blendlearn pass %.3g, fitgmdist iteration %.3g (iterations timed: %s)\n', ...
       np, ng, sprintf('%d ', iters));
printf('pass / iteration, records per second: %.2f (target: at least 1)\n', np / ng);
