% Records per second of factor learning, one record at a time, for AR
% factors with n = 2, 5, 10, 20 regressors (n - 1 delayed values and a
% constant):
%   termlearn   one termlearn call per record in an Octave loop
%   m-code      the recursive least-squares update a user would write in
%               m-code, inline in the loop: the covariance P = inv(V_psipsi),
%               the estimate and the remainder, updated per record
%   factorupdt  the library's update over the whole record (bench_learn,
%               the C++ benchmark beside this file, run from here)
% and the ratios of the first and the last to the m-code, from one run.
global DATA TIME
randn('state', 1);
N = 20000;
DATA = randn(1, N);
ns = [2 5 10 20];
lib = nan(size(ns));
build = fileparts(fileparts(which('termlearn')));
[status, out] = system(fullfile(build, 'bench_learn'));
if status == 0
  tab = sscanf(out(find(out == sprintf('\n'), 1):end), '%f %f %f', [3 Inf]);
  for k = 1:numel(ns)
    lib(k) = tab(2, tab(1, :) == ns(k));
  end
end
printf('%4s %14s %14s %14s %10s %10s\n', 'n', 'termlearn/s', 'm-code/s', 'factorupdt/s', ...
       'tl/m', 'fu/m');
for k = 1:numel(ns)
  n = ns(k);
  str = [ones(1, n - 1) 0; 1:n - 1 1];
  F = termcreate(1, str);
  tic;
  for TIME = n:N
    F = termlearn(F);
  end
  ttl = toc;
  P = 1e6 * eye(n); theta = zeros(n, 1); D0 = 1e-4;
  tic;
  for t = n:N
    % One record of recursive least squares, written inline: gain,
    % prediction error, estimate, covariance and remainder.
    psi = [DATA(t - (1:n - 1))'; 1];
    Pp = P * psi;
    zeta = psi' * Pp;
    e = DATA(t) - theta' * psi;
    g = Pp / (1 + zeta);
    theta = theta + g * e;
    P = P - g * Pp';
    D0 = D0 + e^2 / (1 + zeta);
  end
  tm = toc;
  records = N - n + 1;
  printf('%4d %14.0f %14.0f %14.0f %10.1f %10.1f\n', n, records / ttl, records / tm, lib(k), ...
         tm / ttl, lib(k) * tm / records);
  % The two agree on the estimate (the prior of termcreate is the P above).
  L = tril(F.LD, -1) + eye(n + 1);
  est = L(2:end, 2:end) \ L(2:end, 1);
  if max(abs(est - theta)) > 1e-6 * max(1, max(abs(theta)))
    printf('     estimates differ by %g\n', max(abs(est - theta)));
  end
end
