% The cost of one-record calls at the prompt: each call in an Octave loop,
% as a ratio to a call of an empty plug-in (emptycall, built into
% build/testmex), for a mixture of 3 components x 2 factors with 5 and 6
% regressors, and for the same mixture with 200 more factors in Facs that
% no component names (a call's cost should follow the factors it uses).
% The last two rows are what GNU Octave's MEX layer costs before any
% arithmetic (mexfacts, a test plug-in): reading one field of every level a
% one-record step reads (the record, states, Facs and the used factors),
% and building the result of a copying blendlearn without its arithmetic
% (a shared copy with the arrays it writes replaced, returned).
1;
global DATA TIME
testmex = fullfile(fileparts(which('blendlearn')), '..', 'testmex');
addpath(testmex);
if exist('emptycall') != 3 || exist('mexfacts') != 3
  error('emptycall or mexfacts not found in %s: build the tests'' plug-ins first', testmex);
end
warning('off', 'dyad:inplace');

function Mix = callcost_mixture(nextra)
  s1 = [1 1 2 2 0; 1 2 1 2 1];
  s2 = [1 1 2 2 2 0; 0 1 1 2 3 1];
  F = {};
  for c = 1:3
    a = termcreate(1, s1); b = termcreate(2, s2);
    a.LD(1, 1) = 0.01 * c ^ 2; b.LD(1, 1) = 0.02 * c ^ 2;
    F = [F {a b}];
  end
  for k = 1:nextra
    F{end + 1} = termcreate(1 + mod(k, 2), s1);
  end
  Mix = blendbuild(F, [1 2; 3 4; 5 6], [1 1 1]);
end

rs = randn('state'); randn('state', 9); DATA = randn(2, 1000); randn('state', rs);
Ks = [5000 200];  % calls per loop: the large record's calls are slower
R = 5;            % repeats: the fastest of them is kept
names = {'empty plug-in call', 'shapematch(Mix, Mix)', 'M2 = Mix; M2.dfcs(1) = t (m-code)', ...
         'Mix = blendlearn(Mix, 1)', 'blendlearn(Mix, 1) in place', 'M2 = blendfade(Mix, 0.99)', ...
         'M2 = blendwiden(Mix, 0.9, 0.9)', 'x = blendcounts(Mix)', 'blendtally(Mix) in place', ...
         'M2 = blendtally(Mix)', 'v = termscore(F)', 'l = termforecast(Mix)', ...
         'floor: levels read (mexfacts)', ...
         'floor: result built (mexfacts)'};
mixes = {callcost_mixture(0), callcost_mixture(200)};
us = zeros(numel(names), 2);
for m = 1:2
  Mix = mixes{m};
  K = Ks(m);
  TIME = 10;
  t = inf(numel(names) + 1, 1);
  for r = 1:R
    tic; for k = 1:K, TIME = 4 + mod(k, 900); end; t(end) = min(t(end), toc);
    tic; for k = 1:K, emptycall(Mix, 1); end; t(1) = min(t(1), toc);
    tic; for k = 1:K, x = shapematch(Mix, Mix); end; t(2) = min(t(2), toc);
    tic; for k = 1:K, M2 = Mix; M2.dfcs(1) = k; end; t(3) = min(t(3), toc);
    M = Mix;
    tic; for k = 1:K, TIME = 4 + mod(k, 900); M = blendlearn(M, 1); end; t(4) = min(t(4), toc);
    M = callcost_mixture((m - 1) * 200);
    tic; for k = 1:K, TIME = 4 + mod(k, 900); blendlearn(M, 1); end; t(5) = min(t(5), toc);
    tic; for k = 1:K, M2 = blendfade(Mix, 0.99); end; t(6) = min(t(6), toc);
    tic; for k = 1:K, M2 = blendwiden(Mix, 0.9, 0.9); end; t(7) = min(t(7), toc);
    tic; for k = 1:K, x = blendcounts(Mix); end; t(8) = min(t(8), toc);
    M = callcost_mixture((m - 1) * 200);
    tic; for k = 1:K, TIME = 4 + mod(k, 900); blendtally(M); end; t(9) = min(t(9), toc);
    tic; for k = 1:K, TIME = 4 + mod(k, 900); M2 = blendtally(Mix); end; t(10) = min(t(10), toc);
    F = Mix.Facs{1};
    tic; for k = 1:K, v = termscore(F); end; t(11) = min(t(11), toc);
    tic; for k = 1:K, TIME = 4 + mod(k, 900); l = termforecast(Mix); end; t(12) = min(t(12), toc);
    tic; for k = 1:K, mexfacts('readlevels', Mix); end; t(13) = min(t(13), toc);
    tic; for k = 1:K, M2 = mexfacts('rebuild', Mix); end; t(14) = min(t(14), toc);
  end
  loop = t(end);
  t = t(1:end - 1);
  % the loops that also set TIME: its cost taken out
  withtime = [4 5 9 10 12];
  t(withtime) = t(withtime) - loop;
  us(:, m) = t / K * 1e6;
end
printf('%-36s %10s %8s %10s %8s\n', 'call', 'us (6 f)', 'ratio', 'us (206 f)', 'ratio');
for i = 1:numel(names)
  printf('%-36s %10.2f %8.1f %10.2f %8.1f\n', names{i}, us(i, 1), us(i, 1) / us(1, 1), ...
         us(i, 2), us(i, 2) / us(1, 2));
end
rmpath(testmex);
