% dyad advisory example: run from the repository root with
%   octave-cli examples/advise.m   (after make build)
%
% A simulated controlled system: one output y (channel 1) and one input u
% (channel 2) in two operating regimes that take turns in stretches of
% about 60 samples,
%   regime 1: y(t) = 0.9 y(t-1) + 0.5 u(t) + 1.0 + e,  sd(e) = 0.15
%   regime 2: y(t) = 0.6 y(t-1) + 1.2 u(t) - 0.5 + e,  sd(e) = 0.25
% (A mixture holds fixed component weights, while regimes that persist
% make the regime of a record depend on y(t-1); where the regimes' outputs
% overlap much, as with noise twice this size, the maximum-likelihood fit
% of the mixture itself then lies off the simulated weights.)
% First the system is run with a white-noise input and a two-component
% mixture is fitted to the record by blendfit, from the data alone: its
% regime estimates lie within 0.05 of the simulated coefficients and
% weights (printed beside them). blendtopoint and plantarget prepare it
% for the design (input channel 2); the user's ideal (planideal) asks for
% the output near the level 2 (variance 0.05) and the input near 0 with
% the spread sd 5; planweights proposes the component weights and
% planjoint designs,
% for each component, the input as a feedback on y(t-1), u(t-1) and the
% constant. The loop is then closed: at every step the input comes from
% the designed factor of the component most probable for the last record
% (blendtally), its law u(t) = F.Eth * [y(t-1); u(t-1); 1] read off the
% factor F = Adv.Facs{Adv.coms(c, 2)}. With estimates this close, the
% designed input holds the output near the wanted level in both regimes,
% regime 2 included. Prints the output's mean and spread with and without
% the advice, and in each regime, and saves a PNG beside the
% build (run with the installed package instead: in the current folder).
here = fileparts(mfilename('fullpath'));
addpath(here, '-end');      % examplesetup.m (at the end: examples/ also holds demo.m)
ex = examplesetup(here);    % the commands (build or package) and the picture's folder

rand('state', 7); randn('state', 7);
N = 1200;
a = [0.9 0.6]; b = [0.5 1.2]; k0 = [1.0 -0.5]; sd = [0.15 0.25];
regime = ones(1, N);                      % stretches of about 60 samples
for t = 2:N
  regime(t) = regime(t - 1);
  if rand() < 1 / 60, regime(t) = 3 - regime(t); end
end
step = @(y1, u, k, e) a(k) * y1 + b(k) * u + k0(k) + sd(k) * e;

% ---- the open-loop record and the estimate
global DATA TIME
u = randn(1, N); e = randn(1, N); y = zeros(1, N);
for t = 2:N
  y(t) = step(y(t - 1), u(t), regime(t), e(t));
end
DATA = [y; u];
TIME = 1;
% the structure of one component: y on u(t), y(t-1) and the constant, u on
% the constant
Template = {termcreate(1, [2 1 0; 0 1 1]), termcreate(2, [0; 1])};
Est = blendfit(Template, 2, 'Seed', 1);

% ---- the advisory mixture, the user's ideal, the weights, the strategy
% (the road of help planjoint): the point estimates, the layout on one
% state (positions y(t) u(t) y(t-1) u(t-1) 1; plantarget writes every
% design field by name), the ideal laid out on it, the weights, the design
P = blendtopoint(Est);
aMix = plantarget(P, 2);                  % channel 2 is the input
aMix.states.idealchns = [1 2];            % both channels have an ideal
ylevel = 2; yvar = 0.05; uspread = 5;
Iy = termcreatepoint(1, [0; 1]); Iy.Eth = ylevel; Iy.cove = yvar;
Iu = termcreatepoint(2, [0; 1]); Iu.Eth = 0;      Iu.cove = uspread^2;
aMixu = planideal(aMix, {Iy, Iu});
ufc = planweights(aMix, aMixu);
Adv = planjoint(aMix, aMixu, ufc);

% the component of each regime: the nearer in the simulated coefficients
S = blendsummary(Est);
theta = [S(1).factors(1).coefficients; S(2).factors(1).coefficients];
sim = [b(:), a(:), k0(:)];
if norm(theta - sim) > norm(theta([2 1], :) - sim)
  of = [2 1];                             % of(k): the component of regime k
else
  of = [1 2];
end
printf('Estimated regimes (y on u(t), y(t-1), 1; simulated in brackets) and designed inputs (u on y(t-1), u(t-1), 1):\n');
for k = 1:2
  c = of(k);
  Fu = Adv.Facs{Adv.coms(c, 2)};
  printf('  regime %d: weight %.3f (%.3f)  y = %6.3f (%4.2f) u %+6.3f (%+4.2f) y1 %+6.3f (%+4.2f)   u = %6.3f y1 %+6.3f u1 %+6.3f\n', ...
         k, S(c).weight, mean(regime(2:end) == k), theta(c, 1), b(k), theta(c, 2), a(k), ...
         theta(c, 3), k0(k), Fu.Eth);
end

% ---- the closed loop with the same regimes and fresh noise
e = randn(1, N); yc = zeros(1, N); uc = zeros(1, N); active = ones(1, N);
DATA = zeros(2, N);
c = 1;
for t = 2:N
  F = Adv.Facs{Adv.coms(c, 2)};
  uc(t) = F.Eth * [yc(t - 1); uc(t - 1); 1];
  yc(t) = step(yc(t - 1), uc(t), regime(t), e(t));
  DATA(:, t) = [yc(t); uc(t)];
  TIME = t;
  W = blendtally(Est);                    % the component of this record
  [~, c] = max(W.states.comwgs);
  active(t) = c;
end
% the open loop with the same noise, for comparison
yo = zeros(1, N);
for t = 2:N
  yo(t) = step(yo(t - 1), u(t), regime(t), e(t));
end

skip = 50;                                % leave out the start
printf('\nwanted output: level %.2f, spread %.3f\n', ylevel, sqrt(yvar));
printf('without the advice:  output mean %7.3f  spread %6.3f\n', mean(yo(skip:end)), std(yo(skip:end)));
printf('with the advice:     output mean %7.3f  spread %6.3f  (input mean %.3f, spread %.3f)\n', ...
       mean(yc(skip:end)), std(yc(skip:end)), mean(uc(skip:end)), std(uc(skip:end)));
for k = 1:2
  in = find(regime == k); in = in(in >= skip);
  printf('with the advice, regime %d: output mean %7.3f  spread %6.3f\n', k, mean(yc(in)), std(yc(in)));
end

% the picture (DYAD_ADVISE_PNG names another file), drawn off screen
% with gnuplot
png = ex.picture('DYAD_ADVISE_PNG', 'advise.png');
state = ex.offscreen();
h = figure('position', [0 0 900 650]);
subplot(2, 1, 1);
plot(1:N, yo, 'color', [0.6 0.6 0.6], 1:N, yc, 'b', [1 N], [ylevel ylevel], 'r--');
xlabel('sample'); ylabel('output y');
title('output without (grey) and with (blue) the advice; the wanted level (red)');
subplot(2, 1, 2);
plot(1:N, uc, 'b', 1:N, regime - 1.5, 'k');
xlabel('sample'); ylabel('input u');
title('advised input (blue) and the operating regime (black)');
ex.save(h, png, state);                   % prints "picture saved to ..."
