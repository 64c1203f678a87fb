% Cost per record of blendlearn as the number of regressors of a factor
% grows (one component of one factor: the LD work is quadratic in the size
% of the factor) and as the number of components grows (two factors of 5
% regressors each: the work is linear in the number of components).
1;

function D = ar_data(m, n)
  rs = randn('state'); randn('state', 5);
  e = randn(m, n);
  randn('state', rs);
  D = filter(1, [1 -0.5], e, [], 2);
end

function ns = per_record(Mix, N)
  global TIME
  TIME = 1;
  Est = blendlearn(Mix, 1, min(N, 2000));   % warm-up
  best = Inf;
  for r = 1:3
    TIME = 1;
    tic; Est = blendlearn(Mix, 1, N); best = min(best, toc);
  end
  ns = best / (N - Mix.states.maxtd) * 1e9;
end

global DATA
DATA = ar_data(2, 200000);

ns_n = []; ns_c = [];
nn = [2 5 10 20 30 40];
printf('%10s %14s %22s\n', 'regressors', 'ns/record', 'ns/record/(n+1)^2');
for n = nn
  F = termcreate(1, [ones(1, n - 1) 0; 1:n - 1 1]);
  Mix = blendbuild({F}, 1, 1);
  N = min(200000, round(4e7 / (n + 1) ^ 2));
  ns = per_record(Mix, N);
  printf('%10d %14.1f %22.2f\n', n, ns, ns / (n + 1) ^ 2);
  ns_n(end + 1) = ns;
end
% least squares: cost = a + b*(n+1) + c*(n+1)^2: a fixed part per record and
% factor, the work per row of the factor (its divisions and logarithms) and
% the work per entry of its LD (the reduction of the data vector and the
% rows of L)
r = nn(:) + 1;
A = [ones(numel(nn), 1), r, r .^ 2];
ab = A \ ns_n(:);
printf('fit: %.0f ns + %.2f ns x (n+1) + %.3f ns x (n+1)^2; largest relative residual %.2f\n', ...
       ab(1), ab(2), ab(3), max(abs(A * ab - ns_n(:)) ./ ns_n(:)));
printf('quadratic part of the cost at n = %d: %.0f%%\n', nn(end), 100 * ab(3) * r(end) ^ 2 / ns_n(end));

printf('\n%10s %14s %22s\n', 'components', 'ns/record', 'ns/record/component');
s1 = [1 1 2 2 0; 1 2 1 2 1]; s2 = [1 1 2 2 0; 0 1 1 2 1];
cc = [1 2 5 10 20 50];
for ncom = cc
  F = cell(1, 2 * ncom);
  for c = 1:ncom
    F{2 * c - 1} = termcreate(1, s1); F{2 * c - 1}.LD(1, 1) = 1e-4 * c;
    F{2 * c} = termcreate(2, s2);     F{2 * c}.LD(1, 1) = 2e-4 * c;
  end
  Mix = blendbuild(F, reshape(1:2 * ncom, 2, ncom)', ones(1, ncom));
  N = min(200000, round(2e6 / ncom));
  ns = per_record(Mix, N);
  printf('%10d %14.1f %22.1f\n', ncom, ns, ns / ncom);
  ns_c(end + 1) = ns;
end
A = [ones(numel(cc), 1), cc(:)];
ab = A \ ns_c(:);
printf('fit: %.0f ns + %.1f ns x components; largest relative residual %.2f\n', ab(1), ab(2), ...
       max(abs(A * ab - ns_c(:)) ./ ns_c(:)));
