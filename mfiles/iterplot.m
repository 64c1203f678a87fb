function iterplot(Mix, Prior, pass, itime)
  % ITERPLOT  Monitor of blendrefine: log-likelihood of the passes so far.
  %
  %   iterplot(Mix, Prior, pass, itime)
  %
  %   blendrefine calls this function after every estimation pass when the
  %   global DEBUG is above 1 (and more than one pass is asked for). Mix is
  %   the mixture estimated in this pass, Prior the prior it started from,
  %   pass the pass number (1, 2, ...) and itime the current data column.
  %
  %   The log-likelihood of each pass (Mix.states.mixll) is kept between
  %   calls; pass 1 starts a new history. With a display the history is
  %   drawn in the figure named "iterplot" so that convergence is seen as
  %   the passes go on; without one a line per pass is printed.
  %
  %   Replace this file by your own iterplot.m (earlier on the path) to show
  %   something else; blendrefine relies on nothing it returns or changes.
  %
  %   Example
  %     global DEBUG; DEBUG = 2;
  %     [Mix, mll] = blendrefine(Mix, 1, [], 10);
  %
  %   See also blendrefine.
  persistent history
  if pass <= 1 || isempty(history)
    history = [];
  end
  ll = NaN;
  if isstruct(Mix) && isfield(Mix, 'states') && isstruct(Mix.states) ...
     && isfield(Mix.states, 'mixll') && ! isempty(Mix.states.mixll)
    ll = Mix.states.mixll(1);
  end
  history(pass) = ll;
  history(pass + 1:end) = [];
  if isempty(getenv('DISPLAY')) && ! isguirunning()
    printf('iterplot: pass %d, log-likelihood %.6g (data column %d)\n', pass, ll, itime);
    return;
  end
  h = findobj(0, 'type', 'figure', 'name', 'iterplot');
  if isempty(h)
    h = figure('name', 'iterplot', 'numbertitle', 'off');
  end
  set(0, 'currentfigure', h(1));
  plot(1:numel(history), history, 'o-');
  xlabel('pass'); ylabel('log-likelihood');
  title(sprintf('blendrefine: pass %d, log-likelihood %.6g', pass, ll));
  grid on;
  drawnow;
end
