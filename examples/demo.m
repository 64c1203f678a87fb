% dyad demo: run from the repository root with `./dyad demo` (or `make demo`).
%
% Estimates a two-component mixture on measured data: the daily log returns
% (in per cent) of the DAX, SMI, CAC and FTSE stock indices, business days
% 1991-1998. Each component is a product of four factors, one per index;
% the factor of index i regresses it on the indices before it (at delay 0)
% and a constant. blendfit fits the mixture from the data alone: it seeds
% the two components apart on the data (k-means++ over several replicates)
% and runs passes until the log-likelihood settles; the components come
% out as a calm and a turbulent market. blendsummary reads out the
% estimates, and one evaluation run of blendtally gives the probability of
% the turbulent component on every day (its second output). Prints a
% table and saves a PNG beside the
% build (run with the installed package instead: in the current folder).
here = fileparts(mfilename('fullpath'));
addpath(here, '-end');      % examplesetup.m (at the end: examples/ also holds demo.m)
ex = examplesetup(here);    % the commands (build or package) and the picture's folder

prices = dlmread(fullfile(here, 'data', 'eustockmarkets.csv'), ',', 1, 0);
names = {'DAX', 'SMI', 'CAC', 'FTSE'};
returns = 100 * diff(log(prices));          % days x indices
ndays = rows(returns);
day = 1991.4962 + (1:ndays) / 260;          % R's time base of the series

global DATA TIME
DATA = returns';                            % one row per index
TIME = 1;

% the structure of one component: index i on the indices before it (at
% delay 0) and a constant
Template = cell(1, 4);
for i = 1:4
  Template{i} = termcreate(i, [1:i-1 0; zeros(1, i - 1) 1]);
end

tic;
[Est, info] = blendfit(Template, 2, 'Seed', 1);
mll = info.loglik;
% the probability of each component on every day: the weights of every
% record of one evaluation run
TIME = 1;
[~, prob] = blendtally(Est, []);
prob = [zeros(2, ndays - columns(prob)), prob];   % the first day has no record
elapsed = toc;

% the estimates: weights, and each factor's noise standard deviation
S = blendsummary(Est);
w = [S.weight];
sd = zeros(2, 4);
for c = 1:2
  for i = 1:4
    sd(c, i) = sqrt(S(c).factors(i).noisevar);
  end
end
[~, turbulent] = max(mean(sd, 2));
label = {'calm', 'calm'}; label{turbulent} = 'turbulent';

printf('Daily log returns of %s, %d days: two-component mixture\n', strjoin(names, ', '), ndays);
printf('log-likelihood per pass of blendfit: %s\n', sprintf('%.1f ', mll));
printf('converged after %d passes (best of %d replicates)\n\n', info.passes, info.replicates);
printf('%-10s %7s   noise standard deviation (%%, given the indices before it)\n', ...
       'component', 'weight');
printf('%-10s %7s  %s\n', '', '', sprintf('%8s', names{:}));
for c = 1:2
  printf('%-10s %7.3f  %s\n', label{c}, w(c), sprintf('%8.3f', sd(c, :)));
end
printf('\nturbulent days (probability > 0.5): %d of %d\n', sum(prob(turbulent, :) > 0.5), ndays);
printf('estimation and evaluation took %.2f s\n', elapsed);

% the picture: probability of the turbulent component over time, and the
% log-likelihood per pass
% (DYAD_DEMO_PNG names another file), drawn off screen with gnuplot
png = ex.picture('DYAD_DEMO_PNG', 'demo.png');
state = ex.offscreen();
h = figure('position', [0 0 900 650]);
subplot(2, 1, 1);
smooth = filter(ones(1, 20) / 20, 1, prob(turbulent, :));   % 20-day mean
plot(day, prob(turbulent, :), 'color', [1 0.75 0.75], day, smooth, 'r', 'linewidth', 1.5);
axis([day(1) day(end) 0 1]);
xlabel('year'); ylabel('probability');
title('probability of the turbulent component (daily, and its 20-day mean)');
subplot(2, 1, 2);
plot(1:numel(mll), mll, 'o-');
xlabel('pass of blendfit'); ylabel('log-likelihood');
title('log-likelihood per pass');
ex.save(h, png, state);                     % prints "picture saved to ..."
