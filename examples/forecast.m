% dyad forecast example: run from the repository root with
%   octave-cli --norc examples/forecast.m
%
% Old Faithful geyser, 272 consecutive eruptions: the duration of each
% eruption (min) and the waiting time to the next one (min). When an
% eruption has ended its duration is known, and the waiting time to the
% next eruption is to be predicted: long eruptions are followed by long
% waits, short ones by short waits.
%
% A two-component mixture (short and long eruptions) is fitted by blendfit
% to the first 180 eruptions, from the data alone. Each component is a product of two factors: the
% duration on the previous waiting time and a constant, and the waiting time
% on the duration of the same eruption (delay 0), the previous waiting time
% and a constant. blendproject turns the estimate into a predictor of the
% waiting time (channel 2) given the duration (channel 1, in condition).
% For every later eruption each component's shapeforecast gives the
% predicted waiting time, its variance and the score of the known
% duration; the components are weighted by their estimated weights times
% the exponential of the score (the probability of each component given the
% duration just seen). The mixture's mean is the prediction, its standard
% deviation the band. The root-mean-square error is compared with that of
% the last waiting time and of least-squares fits on the same 180 eruptions.
% Prints a table and saves a PNG beside the
% build (run with the installed package instead: in the current folder).
here = fileparts(mfilename('fullpath'));
addpath(here, '-end');      % examplesetup.m (at the end: examples/ also holds demo.m)
ex = examplesetup(here);    % the commands (build or package) and the picture's folder

geyser = dlmread(fullfile(here, 'data', 'faithful.csv'), ',', 1, 0);   % eruptions x 2
n = rows(geyser);
ntrain = 180;
global DATA TIME
DATA = geyser';                 % channel 1 duration, channel 2 waiting time
TIME = 1;

% the structure of one component
Template = {termcreate(1, [2 0; 1 1]), ...      % duration on previous wait, 1
            termcreate(2, [1 2 0; 0 1 1])};     % wait on duration, previous wait, 1

tic;
Est = blendfit(Template, 2, 'Data', ntrain, 'Seed', 1);
Pro = blendproject(Est, 2, 1);      % the waiting time given the duration
w = Est.dfcs / sum(Est.dfcs);
test = ntrain + 1:n;
pred = zeros(size(test)); sd = pred; pshort = pred;
ncom = numel(w);
for k = 1:numel(test)
  TIME = test(k);
  m = zeros(1, ncom); v = m; sc = m;
  for i = 1:ncom
    C = shapeforecast(Pro.Facs(Pro.coms(i, :)), Pro.states.comaux{i}, []);
    m(i) = C.Eth; v(i) = C.cove; sc(i) = C.states.scale;
  end
  q = w .* exp(sc - max(sc)); q = q / sum(q);
  pred(k) = q * m';
  sd(k) = sqrt(q * (v + m .^ 2)' - pred(k) ^ 2);
  [~, s] = min(m); pshort(k) = q(s);
end
elapsed = toc;

% the competitors, fitted by least squares on the same eruptions
y = DATA(2, :); x = DATA(1, :);
t = 3:ntrain;
ar = [ones(numel(t), 1), y(t - 1)', y(t - 2)'] \ y(t)';
arpred = ar' * [ones(1, numel(test)); y(test - 1); y(test - 2)];
lin = [ones(numel(t), 1), x(t)', y(t - 1)'] \ y(t)';
linpred = lin' * [ones(1, numel(test)); x(test); y(test - 1)];
rms = @(e) sqrt(mean(e .^ 2));
actual = y(test);

printf('Old Faithful: waiting time to the next eruption (min), predicted when an\n');
printf('eruption ends; estimated on eruptions 1-%d, predicted for %d-%d\n\n', ntrain, test(1), n);
printf('component weights %s\n', sprintf('%.3f ', w));
printf('%-46s %8s\n', 'predictor', 'RMS');
printf('%-46s %8.2f\n', 'mixture (blendproject + shapeforecast)', rms(actual - pred));
printf('%-46s %8.2f\n', 'last waiting time', rms(actual - y(test - 1)));
printf('%-46s %8.2f\n', 'least-squares AR(2) of the waiting time', rms(actual - arpred));
printf('%-46s %8.2f\n', 'least squares on the duration and last wait', rms(actual - linpred));
printf('\nwaiting times inside the +-2 sigma band: %d of %d\n', ...
       sum(abs(actual - pred) <= 2 * sd), numel(test));
printf('estimation and prediction took %.2f s\n', elapsed);

% the picture (DYAD_FORECAST_PNG names another file), drawn off screen
% with gnuplot
png = ex.picture('DYAD_FORECAST_PNG', 'forecast.png');
state = ex.offscreen();
h = figure('position', [0 0 900 500]);
fill([test fliplr(test)], [pred + 2 * sd, fliplr(pred - 2 * sd)], [0.85 0.9 1], ...
     'edgecolor', 'none');
hold on;
plot(test, actual, 'ko', 'markersize', 4, test, pred, 'b.-');
hold off;
xlim([test(1) - 1, test(end) + 1]);
xlabel('eruption'); ylabel('waiting time (min)');
legend('+-2 sigma', 'measured', 'predicted', 'location', 'southoutside', 'orientation', 'horizontal');
title('Old Faithful: one-step-ahead prediction of the waiting time from the eruption''s duration');
ex.save(h, png, state);         % prints "picture saved to ..."

% Past the end of the record: from all 272 eruptions, the next five under
% the same estimate (blendforecast). Both channels are forecast: the
% duration of each coming eruption and the wait after it, with their 90 %
% intervals (step 1 exact; later steps from simulated paths of the
% mixture). Short and long eruptions mix, so the intervals are wide.
ahead = 5;
Fc = blendforecast(Est, ahead, 'Level', 0.9);
printf('\nforecast past the end of the data (eruptions %d-%d), 90%% intervals:\n', ...
       Fc.time(1), Fc.time(end));
printf('%-9s %22s %24s\n', 'eruption', 'duration (min)', 'waiting time (min)');
for k = 1:ahead
  printf('%-9d %6.2f [%5.2f, %5.2f] %9.1f [%5.1f, %5.1f]\n', Fc.time(k), ...
         Fc.mean(1, k), Fc.lower(1, k), Fc.upper(1, k), ...
         Fc.mean(2, k), Fc.lower(2, k), Fc.upper(2, k));
end
