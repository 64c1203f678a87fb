function S = blendsummary(Mix)
  % BLENDSUMMARY  Weights, coefficients, standard errors and noise variances.
  %
  %   S = blendsummary(Mix)
  %   blendsummary(Mix)            prints the estimates as a table
  %
  %   The estimates of a factor-based or component-based mixture in
  %   statistics or point form (types 21 to 24), read from its point form
  %   (blendtopoint). Without an output they are printed, one block per
  %   component.
  %
  %   Output: S is a 1 x ncom structure array with fields
  %     weight    expected weight of the component, dfcs(c) / sum(dfcs)
  %     count     the component's Dirichlet count dfcs(c)
  %     factors   structure array, one element per factor of the component
  %               (the nonzero entries of row c of Mix.coms), with fields
  %       factor        index of the factor in Mix.Facs
  %       channel       the modelled channel (ychn)
  %       regressors    2 x n structure str: row 1 channel, row 2 delay;
  %                     channel 0 is a constant whose row-2 entry is its value
  %       coefficients  1 x n least-squares coefficients (Eth)
  %       stderr        1 x n standard errors: the square roots of the
  %                     diagonal of noisevar * C, with C the matrix the packed
  %                     Cth stands for (L'*diag(d)*L)
  %       noisevar      the noise variance estimate (cove)
  %       dfm           the degrees of freedom
  %
  %   Example
  %     global DATA TIME
  %     randn('state', 1); y = zeros(1, 1000);
  %     for t = 2:1000, y(t) = 0.8 * y(t-1) + 0.1 * randn(); end
  %     DATA = y; TIME = 1;
  %     Mix = blendbuild({termcreate(1, [1 0; 1 1])}, 1, 1);
  %     Mix = blendlearn(Mix, 1, []);
  %     S = blendsummary(Mix);
  %     S.factors.coefficients        % close to [0.8 0]
  %     blendsummary(Mix)             % the same as a table
  %
  %   Errors (identifier dyad:blendsummary)
  %     "blendsummary: use: S = blendsummary(Mix)"
  %     "blendsummary: Mix must be a mixture of type 21 to 24"
  %     "blendsummary: invalid factor <k>: the fields ychn, str, dfm, cove,
  %      Eth and Cth are expected"
  %     "blendsummary: invalid factor <k>: Eth, Cth and cove must be real
  %      numeric arrays"
  %     "blendsummary: invalid factor <k>: Cth must be <n> x <n>, one row and
  %      column per coefficient of Eth (it is <size>)"
  %     "blendsummary: invalid factor <k>: the statistics are not positive
  %      definite (Cth(<i>,<i>) = <value>)"   (or "(cove = <value>)")
  %     and the errors of blendtopoint.
  %
  %   See also blendtopoint, termtopoint, blendlearn, blendrefine.
  if nargin != 1
    error('dyad:blendsummary', 'blendsummary: use: S = blendsummary(Mix)');
  end
  if ! (isstruct(Mix) && isscalar(Mix) && isfield(Mix, 'type') ...
        && isnumeric(Mix.type) && isreal(Mix.type) && ! isempty(Mix.type) ...
        && isfinite(Mix.type(1)) && any(fix(Mix.type(1)) == 21:24))
    error('dyad:blendsummary', 'blendsummary: Mix must be a mixture of type 21 to 24');
  end
  P = blendtopoint(Mix);
  dfcs = double(P.dfcs(:)');
  coms = double(P.coms);
  ncom = rows(coms);
  S = struct('weight', cell(1, ncom), 'count', [], 'factors', []);
  total = sum(dfcs);
  for c = 1:ncom
    S(c).weight = dfcs(c) / total;
    S(c).count = dfcs(c);
    idx = coms(c, coms(c, :) != 0);
    F = struct('factor', cell(1, numel(idx)), 'channel', [], 'regressors', [], ...
               'coefficients', [], 'stderr', [], 'noisevar', [], 'dfm', []);
    for j = 1:numel(idx)
      F(j) = factorsummary(P.Facs, idx(j));
    end
    S(c).factors = F;
  end
  if nargout == 0
    printsummary(S);
    clear S;
  end
end

function f = factorsummary(Facs, k)
  if iscell(Facs)
    fac = Facs{k};
  else
    fac = Facs(k);
  end
  names = {'ychn', 'str', 'dfm', 'cove', 'Eth', 'Cth'};
  if ! isstruct(fac) || ! all(isfield(fac, names))
    error('dyad:blendsummary', ['blendsummary: invalid factor %d: the fields ychn, ' ...
           'str, dfm, cove, Eth and Cth are expected'], k);
  end
  Eth = fac.Eth; Cth = fac.Cth; cove = fac.cove;
  real = @(x) isnumeric(x) && isreal(x) && ! issparse(x);
  if ! (real(Eth) && real(Cth) && real(cove) && ! isempty(cove))
    error('dyad:blendsummary', ['blendsummary: invalid factor %d: Eth, Cth and cove must be ' ...
           'real numeric arrays'], k);
  end
  n = numel(Eth);
  if ! (ndims(Cth) == 2 && rows(Cth) == n && columns(Cth) == n)
    error('dyad:blendsummary', ['blendsummary: invalid factor %d: Cth must be %d x %d, one ' ...
           'row and column per coefficient of Eth (it is %s)'], k, n, n, ...
          strjoin(arrayfun(@num2str, size(Cth), 'UniformOutput', false), ' x '));
  end
  % The packed Cth stands for L'*diag(d)*L with L unit lower triangular:
  % positive definite exactly when every d is positive; the noise variance
  % must be positive too, or the standard errors are not real.
  d = double(diag(Cth));
  bad = find(! (d > 0 & isfinite(d)), 1);
  if ! isempty(bad)
    error('dyad:blendsummary', ['blendsummary: invalid factor %d: the statistics are not ' ...
           'positive definite (Cth(%d,%d) = %g)'], k, bad, bad, d(bad));
  end
  [i, j] = find(! isfinite(tril(double(Cth), -1)), 1);
  if ! isempty(i)
    error('dyad:blendsummary', ['blendsummary: invalid factor %d: the statistics are not ' ...
           'positive definite (Cth(%d,%d) = %g)'], k, i, j, Cth(i, j));
  end
  v = double(cove(1));
  if ! (v > 0 && isfinite(v))
    error('dyad:blendsummary', ['blendsummary: invalid factor %d: the statistics are not ' ...
           'positive definite (cove = %g)'], k, v);
  end
  f.factor = k;
  f.channel = fac.ychn;
  f.regressors = fac.str;
  f.coefficients = Eth;
  if n == 0
    f.stderr = zeros(1, 0);
  else
    L = tril(double(Cth), -1) + eye(n);
    C = L' * diag(d) * L;
    f.stderr = sqrt(v * diag(C))';
  end
  f.noisevar = fac.cove;
  f.dfm = fac.dfm;
end

function printsummary(S)
  for c = 1:numel(S)
    printf('component %d: weight %.4f (count %.6g)\n', c, S(c).weight, S(c).count);
    for f = S(c).factors
      printf('  factor %d, channel %d: noise variance %.6g, dfm %.6g\n', ...
             f.factor, f.channel, f.noisevar(1), f.dfm);
      printf('    %-14s %14s %12s\n', 'regressor', 'coefficient', 'std. error');
      for r = 1:columns(f.regressors)
        printf('    %-14s %14.6g %12.4g\n', regressorname(f.regressors(:, r)), ...
               f.coefficients(r), f.stderr(r));
      end
    end
  end
end

function s = regressorname(item)
  if item(1) == 0
    s = sprintf('constant %g', item(2));
  elseif item(2) == 0
    s = sprintf('ch%d(t)', item(1));
  else
    s = sprintf('ch%d(t-%d)', item(1), item(2));
  end
end

%!test
%! global DATA TIME
%! randn('state', 1); y = zeros(1, 1000);
%! for t = 2:1000, y(t) = 0.8 * y(t-1) + 0.1 * randn(); end
%! DATA = y; TIME = 1;
%! Mix = blendbuild({termcreate(1, [1 0; 1 1])}, 1, 1);
%! Mix = blendlearn(Mix, 1, []);
%! S = blendsummary(Mix);
%! assert(S.weight, 1);
%! % least squares of y(t) on [y(t-1) 1] with the prior's information
%! X = [y(1:999)', ones(999, 1)]; Y = y(2:1000)';
%! V0 = triexpand(termcreate(1, [1 0; 1 1]).LD);
%! theta = (X' * X + V0(2:3, 2:3)) \ (X' * Y);
%! assert(S.factors.coefficients, theta', 1e-9);
%! assert(all(abs(S.factors.coefficients - [0.8 0]) < 4 * S.factors.stderr));
%! assert(! isempty(strfind(evalc('blendsummary(Mix)'), 'ch1(t-1)')));
%! clear -global DATA TIME
%!error <blendsummary: use: S = blendsummary\(Mix\)> blendsummary()
%!error <blendsummary: Mix must be a mixture of type 21 to 24> blendsummary(struct('type', 2))
