% The Octave package: make it with scripts/mkpackage.sh, pkg install it
% into a temporary prefix (the user's package lists are not touched), load
% it, read its help and run one estimation and the help examples from the
% installed package. Exits non-zero on any failure.
1;

function check(cond, varargin)
  if ! cond
    error(varargin{:});
  end
end

function out = runexample(file)
  % Runs an example script in a workspace of its own; its printed output.
  out = evalc(sprintf('source(''%s'');', file));
end

src = getenv('DYAD_SOURCE_DIR');
if isempty(src)
  src = fileparts(fileparts(fileparts(mfilename('fullpath'))));
end
work = tempname();
mkdir(work);
confirm_recursive_rmdir(false);
status = 1;
try
  % the package
  [st, out] = system(sprintf('bash "%s" "%s"', fullfile(src, 'scripts', 'mkpackage.sh'), work));
  check(st == 0, 'mkpackage.sh failed: %s', out);
  desc = fileread(fullfile(src, 'package', 'DESCRIPTION'));
  version = regexp(desc, '(?m)^Version:\s*(\S+)', 'tokens'){1}{1};
  tarball = fullfile(work, sprintf('dyad-%s.tar.gz', version));
  check(exist(tarball, 'file') == 2, 'no %s', tarball);
  [st, listing] = system(sprintf('tar tzf "%s"', tarball));
  check(st == 0, 'tar cannot read the package');
  for f = {'DESCRIPTION', 'COPYING', 'INDEX', 'inst/Contents.m', 'inst/dyad.m', ...
           'inst/iterplot.m', 'inst/blendsummary.m', 'inst/blendplot.m', 'inst/termplot.m', 'src/Makefile', 'src/help/termcreate.m', ...
           'src/commands/termcreate.cpp', 'src/mexlib/mex/boundary.h'}
    check(! isempty(strfind(listing, sprintf('dyad-%s/%s', version, f{1}))), 'package lacks %s', f{1});
  end
  check(isempty(strfind(listing, 'testhost')), 'the package must use Octave''s mex.h');
  check(! isempty(regexp(desc, '(?m)^License: BSD-3-Clause$', 'once')), 'DESCRIPTION names no BSD-3-Clause');

  % pkg install into a temporary prefix, package lists of its own
  prefix = fullfile(work, 'prefix');
  mkdir(prefix);
  pkg('prefix', prefix, prefix);
  pkg('local_list', fullfile(prefix, 'octave_packages'));
  pkg('global_list', fullfile(prefix, 'octave_packages_global'));
  lastwarn('');
  pkg('install', '-local', tarball);
  [msg, id] = lastwarn();
  check(isempty(msg), 'pkg install warned: %s (%s)', msg, id);
  list = pkg('list');
  k = find(cellfun(@(p) strcmp(p.name, 'dyad'), list));
  check(numel(k) == 1 && strcmp(list{k}.version, version), 'dyad %s is not installed', version);
  check(strncmp(list{k}.dir, prefix, numel(prefix)), 'installed outside the prefix: %s', list{k}.dir);

  pkg('load', 'dyad');
  % every command is a MEX file of the installed package, its help beside it
  cmds = dir(fullfile(src, 'commands', '*.cpp'));
  for c = 1:numel(cmds)
    [~, name] = fileparts(cmds(c).name);
    w = which(name);
    check(strncmp(w, prefix, numel(prefix)) && strcmp(w(end-3:end), '.mex'), ...
          '%s is not a MEX file of the package: %s', name, w);
    check(exist(fullfile(fileparts(w), [name '.m']), 'file') == 2, 'no help beside %s', w);
  end
  text = evalc('help dyad');
  check(! isempty(strfind(text, 'termcreate')) && ! isempty(strfind(text, 'blendlearn')), ...
        'help dyad does not list the commands');
  text = evalc('help termcreate');
  check(! isempty(strfind(text, 'TERMCREATE')), 'help termcreate shows no help text');

  % one estimation from the installed package: two regimes of an AR(1)
  global DATA TIME
  randn('state', 1); rand('state', 1);
  N = 2000; y = zeros(1, N); r = rand(1, N) < 0.6;
  for t = 2:N
    if r(t), y(t) = 0.9 * y(t-1) + 0.1 * randn(); else, y(t) = -0.5 * y(t-1) + 0.1 * randn(); end
  end
  DATA = y; TIME = 1;
  F1 = termcreate(1, [1; 1]); F1.LD = [0.01 0; -0.5 1];
  F2 = termcreate(1, [1; 1]); F2.LD = [0.01 0; 0.5 1];
  Mix = blendlearn(blendbuild({F1, F2}, [1; 2], [1 1]), 1, []);
  S = blendsummary(Mix);
  check(abs(S(1).weight - 0.4) < 0.05 && abs(S(2).weight - 0.6) < 0.05, 'weights %g %g', S.weight);
  check(abs(S(1).factors.coefficients + 0.5) < 0.15 && abs(S(2).factors.coefficients - 0.9) < 0.15, ...
        'coefficients %g %g', S(1).factors.coefficients, S(2).factors.coefficients);
  check(TIME == N + 1, 'TIME after the run: %g', TIME);

  % a picture of the fit from the installed package, drawn off screen
  check(strncmp(which('blendplot'), prefix, numel(prefix)), 'blendplot is not the package''s');
  warning('off', 'Octave:gnuplot-graphics');
  graphics_toolkit('gnuplot');
  set(0, 'defaultfigurevisible', 'off');
  png = fullfile(work, 'fit.png');
  h = blendplot(Mix);
  print(h, png, '-dpng');
  close(h);
  info = dir(png);
  check(numel(info) == 1 && info.bytes > 1000, 'blendplot of the package wrote no picture');

  % the examples with the installed package and no build: each writes its
  % picture into the current folder and says where
  folder = fullfile(work, 'pictures');
  mkdir(folder);
  here = pwd();
  setenv('DYAD_BINARY_DIR', fullfile(work, 'no-build'));
  unwind_protect
    cd(folder);
    for e = {'demo', 'forecast', 'advise', 'pictures'}
      out = runexample(fullfile(src, 'examples', [e{1} '.m']));
      png = fullfile(folder, [regexprep(e{1}, '^pictures$', 'blendplot') '.png']);
      info = dir(png);
      check(numel(info) == 1 && info.bytes > 1000, 'example %s wrote no picture into %s', e{1}, folder);
      check(! isempty(strfind(out, ['picture saved to ' png])), 'example %s did not say where: %s', e{1}, out);
    end
  unwind_protect_cleanup
    cd(here);
    setenv('DYAD_BINARY_DIR', '');
  end_unwind_protect

  % the help examples from the installed files
  for name = {'termcreate', 'blendlearn', 'blendtopoint', 'blendplot', 'termplot'}
    [npass, ntest] = test(name{1}, 'quiet');
    check(ntest > 0 && npass == ntest, 'test %s: %d of %d passed', name{1}, npass, ntest);
  end
  pkg('unload', 'dyad');
  check(isempty(strfind(which('termcreate'), prefix)), 'pkg unload left the package on the path');
  printf('test_package: dyad %s installed, loaded and used from %s\n', version, prefix);
  status = 0;
catch err
  printf('test_package: FAIL: %s\n', err.message);
  for s = err.stack(:)'
    printf('        at %s line %d\n', s.name, s.line);
  end
end
clear -global DATA TIME
rmdir(work, 's');
exit(status);
