% dyad pictures: the picture of the README, made with `make pictures`
% (or octave-cli --norc examples/pictures.m from the repository root).
%
% Old Faithful geyser, 272 eruptions: the duration of each eruption and
% the waiting time to the next one (min). blendfit fits a mixture of two
% components (short and long eruptions), each the product of two factors:
% the duration on the previous waiting time and a constant, and the waiting
% time on the duration of the same eruption (delay 0), the previous
% waiting time and a constant. blendplot draws the fit: the waiting times
% with the mixture's one-step predictions (given the duration just seen),
% the component probabilities of every eruption, the standardised errors
% with their CUSUM, and the log-likelihood per pass of blendfit.
%
% Writes examples/pictures/blendplot.png (or the file named by the
% environment variable DYAD_PICTURE_PNG); run with the installed package
% instead of a build, the picture goes into the current folder.
here = fileparts(mfilename('fullpath'));
addpath(here, '-end');      % examplesetup.m (at the end: examples/ also holds demo.m)
% the commands (build or package) and the picture's folder (with a build:
% examples/pictures)
ex = examplesetup(here, fullfile(here, 'pictures'));
png = ex.picture('DYAD_PICTURE_PNG', 'blendplot.png');

geyser = dlmread(fullfile(here, 'data', 'faithful.csv'), ',', 1, 0);   % eruptions x 2
global DATA TIME
DATA = geyser';                 % channel 1 duration, channel 2 waiting time
TIME = 1;
template = {termcreate(1, [2 0; 1 1]), termcreate(2, [1 2 0; 0 1 1])};
[Mix, info] = blendfit(template, 2, 'Seed', 1);
S = blendsummary(Mix);
printf('Old Faithful, %d eruptions: %d components in %d passes of blendfit\n', ...
       columns(DATA), info.K, info.passes);
printf('component weights %s\n', sprintf('%.3f ', [S.weight]));

% drawn off screen with gnuplot, so that no display is needed
state = ex.offscreen();
[h, P] = blendplot(Mix, [], info, 'Channels', 2, 'Time', [2 121]);
printf('waiting times inside the +-2 sigma band (eruptions 2-121): %d of %d\n', ...
       sum(abs(P.y - P.mean) <= 2 * P.std), numel(P.y));
ex.save(h, png, state, '-r70');   % prints "picture saved to ..."
