% Speed-up of examples/fleet.m: 300 series of 20000 samples, one mixture
% each (blendrefine, 4 passes), serial loop against
% parcellfun on 2, 4, ... workers up to all cores, from one run each.
% The machine's load average is printed with it: other work on the cores
% lowers the speed-up.
root = fileparts(fileparts(mfilename('fullpath')));
addpath(fullfile(root, 'examples'), '-end');   % examples/ also holds demo.m
[~, load] = system('cat /proc/loadavg');
printf('cores %d, load average %s', nproc(), load);
workers = unique([2 4 8 nproc()]);
workers = workers(workers <= nproc());
for w = workers
  [R, info] = fleet(300, w, 20000);
  printf('%2d workers: serial %.3f s, parallel %.3f s, speed-up %.2f, identical %d\n', ...
         w, info.tserial, info.tparallel, info.speedup, info.identical);
end
