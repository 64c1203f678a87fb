% DYADBUILD  Build the toolbox's commands with the host's own mex command.
%
%   dyadbuild(srcdir)
%   dyadbuild(srcdir, outdir)
%   dyadbuild(srcdir, outdir, names)
%   outdir = dyadbuild(...)
%
%   Compiles every command of the toolbox from its sources with the mex
%   command of the running host: MATLAB's (with a configured C++17
%   compiler, see "mex -setup C++") or GNU Octave's (mkoctfile). This is
%   the build for users without make or CMake; the sources and the flags
%   are those of every other build of the toolbox, read from the file
%   sources.mk of srcdir, so a plug-in built here computes what the CMake
%   build and the Octave package compute.
%
%   The library (mexlib/) is compiled once into object files that every
%   command links statically; then each command of commands/ becomes one
%   MEX file in outdir, with its help text (commands/<name>.m) beside it,
%   and the m-files of the toolbox (mfiles/, among them Contents.m for
%   "help dyad" when outdir is a folder named dyad) are copied there too.
%   Add outdir to the path to use the commands.
%
%   Inputs (defaults when absent)
%     srcdir  the toolbox's source folder: a checkout of the repository, or
%             the src folder of the unpacked package with mfiles beside it
%             (the folder that holds sources.mk, mexlib and commands)
%     outdir  where the MEX files go (fullfile(srcdir, 'build-mex', 'dyad'))
%     names   cell of command names to build (all commands)
%
%   MATLAB builds with the R2017b array interface ("-R2017b": real double
%   arrays read through mxGetPr), which every release since then
%   supports. The flags are the optimised build's without -Werror: a
%   compiler may warn where the toolbox's own does not. On Linux the
%   plug-ins are linked with -Bsymbolic, so that each keeps its own copy of
%   the library when the host loads many of them.
%
%   Example
%     % from the repository root, with Octave (or MATLAB):
%     %   out = dyadbuild(pwd);
%     %   addpath(out); help termcreate
%
%   Messages ("dyadbuild: " and one of; identifier dyad:dyadbuild)
%     "no sources.mk in <srcdir>"
%     "sources.mk has no <NAME>"
%     "no command named <name> in <srcdir>/commands"
%     "mex failed on <file>: <the host's message>"
function outdir = dyadbuild(srcdir, outdir, names)
  if nargin < 1 || ~ischar(srcdir)
    error('dyad:dyadbuild', 'dyadbuild: use: dyadbuild(srcdir [, outdir [, names]])');
  end
  while numel(srcdir) > 1 && any(srcdir(end) == '/\\')
    srcdir = srcdir(1:end - 1);
  end
  if nargin < 2 || isempty(outdir)
    outdir = fullfile(srcdir, 'build-mex', 'dyad');
  end
  mk = readsources(srcdir);

  libsrc = globall(srcdir, mk.DYAD_LIBRARY);
  cmdsrc = globall(srcdir, mk.DYAD_COMMANDS);
  cmdnames = cell(size(cmdsrc));
  for k = 1:numel(cmdsrc)
    [~, cmdnames{k}] = fileparts(cmdsrc{k});
  end
  if nargin >= 3
    if ischar(names)
      names = {names};
    end
    for k = 1:numel(names)
      if ~any(strcmp(cmdnames, names{k}))
        error('dyad:dyadbuild', 'dyadbuild: no command named %s in %s', ...
              names{k}, fullfile(srcdir, 'commands'));
      end
    end
    keep = ismember(cmdnames, names);
    cmdsrc = cmdsrc(keep);
    cmdnames = cmdnames(keep);
  end

  objdir = fullfile(fileparts(outdir), 'obj');
  ensuredir(outdir);
  ensuredir(objdir);
  inc = ['-I' fullfile(srcdir, mk.DYAD_INCLUDE{1})];
  flags = [{['-std=' mk.DYAD_STANDARD{1}]}, mk.DYAD_OPTIMISE, mk.DYAD_MATH, ...
           mk.DYAD_WARNINGS, mk.DYAD_VISIBILITY];
  link = {};
  if isunix() && ~ismac()
    link = mk.DYAD_PLUGIN_LINK;
  end

  % the library, once: the objects in a tree of folders that mirrors the
  % sources', so that sources of one name in different folders (MATLAB's
  % mex names an object after its source) keep objects of their own
  objs = cell(1, numel(libsrc));
  for k = 1:numel(libsrc)
    [reldir, base] = fileparts(libsrc{k}(numel(srcdir) + 2:end));
    where = fullfile(objdir, reldir);
    ensuredir(where);
    objs{k} = fullfile(where, [base objext()]);
    compile(libsrc{k}, flags, inc, where, objs{k});
  end
  % one plug-in per command, its help beside it
  for k = 1:numel(cmdsrc)
    plugin(cmdsrc{k}, flags, inc, [objs link], outdir, cmdnames{k});
    help = fullfile(fileparts(cmdsrc{k}), [cmdnames{k} '.m']);
    if exist(help, 'file')
      copyfile(help, outdir);
    end
  end
  % the toolbox's m-files: in a checkout mfiles/ beside commands/, in the
  % unpacked package inst/ beside src/
  for m = {fullfile(srcdir, 'mfiles'), fullfile(srcdir, '..', 'inst')}
    if exist(m{1}, 'dir')
      files = dir(fullfile(m{1}, '*.m'));
      for f = 1:numel(files)
        copyfile(fullfile(m{1}, files(f).name), outdir);
      end
      break;
    end
  end
end

% The NAME := words lines of sources.mk, as a structure of cells of words.
function mk = readsources(srcdir)
  file = fullfile(srcdir, 'sources.mk');
  if ~exist(file, 'file')
    error('dyad:dyadbuild', 'dyadbuild: no sources.mk in %s', srcdir);
  end
  mk = struct();
  lines = regexp(fileread(file), '\r?\n', 'split');
  for k = 1:numel(lines)
    tok = regexp(lines{k}, '^([A-Z_]+) :=(.*)$', 'tokens', 'once');
    if ~isempty(tok)
      words = regexp(strtrim(tok{2}), '\s+', 'split');
      mk.(tok{1}) = words(~cellfun(@isempty, words));
    end
  end
  need = {'DYAD_LIBRARY', 'DYAD_COMMANDS', 'DYAD_INCLUDE', 'DYAD_STANDARD', ...
          'DYAD_OPTIMISE', 'DYAD_MATH', 'DYAD_WARNINGS', 'DYAD_VISIBILITY', ...
          'DYAD_PLUGIN_LINK'};
  for k = 1:numel(need)
    if ~isfield(mk, need{k})
      error('dyad:dyadbuild', 'dyadbuild: sources.mk has no %s', need{k});
    end
  end
end

% The files matching the globs (one folder level per *), sorted.
function files = globall(srcdir, patterns)
  files = {};
  for k = 1:numel(patterns)
    files = [files; globone(srcdir, regexp(patterns{k}, '/', 'split'))];
  end
  files = sort(files(:))';
end

function files = globone(dirpath, parts)
  files = {};
  if isempty(strfind(parts{1}, '*'))
    % a plain name: dir would list a folder's contents, not the folder
    path = fullfile(dirpath, parts{1});
    if numel(parts) == 1 && exist(path, 'file') == 2
      files = {path};
    elseif numel(parts) > 1 && exist(path, 'dir')
      files = globone(path, parts(2:end));
    end
    return;
  end
  entries = dir(fullfile(dirpath, parts{1}));
  for e = 1:numel(entries)
    name = entries(e).name;
    if name(1) == '.'
      continue;
    end
    path = fullfile(dirpath, name);
    if numel(parts) == 1
      if ~entries(e).isdir
        files{end + 1, 1} = path;
      end
    elseif entries(e).isdir
      files = [files; globone(path, parts(2:end))];
    end
  end
end

% Octave's mex is mkoctfile --mex, which takes the compiler's flags from the
% environment; MATLAB's mex takes them as CXXFLAGS (GCC, Clang, MinGW-w64).
function compile(src, flags, inc, objdir, obj)
  if isoctave()
    runoctave(src, flags, {inc, '-c', src, '-o', obj});
  else
    runmatlab(src, flags, {inc, '-c', src, '-outdir', objdir});
  end
end

function plugin(src, flags, inc, objs, outdir, name)
  if isoctave()
    runoctave(src, flags, [{inc, src}, objs, {'-o', fullfile(outdir, [name '.' mexext()])}]);
  else
    runmatlab(src, flags, [{inc, src}, objs, {'-outdir', outdir, '-output', name}]);
  end
end

function runoctave(src, flags, args)
  old = getenv('CXXFLAGS');
  setenv('CXXFLAGS', strjoin(flags, ' '));
  try
    [out, status] = mkoctfile('--mex', args{:});
  catch err
    out = err.message;
    status = 1;
  end
  setenv('CXXFLAGS', old);
  if status ~= 0
    error('dyad:dyadbuild', 'dyadbuild: mex failed on %s: %s', src, strtrim(out));
  end
end

function runmatlab(src, flags, args)
  try
    mex('-R2017b', '-silent', ['CXXFLAGS=$CXXFLAGS ' strjoin(flags, ' ')], ...
        'CXXOPTIMFLAGS=', args{:});
  catch err
    error('dyad:dyadbuild', 'dyadbuild: mex failed on %s: %s', src, err.message);
  end
end

function yes = isoctave()
  yes = exist('OCTAVE_VERSION', 'builtin') ~= 0;
end

function e = objext()
  if ispc()
    e = '.obj';
  else
    e = '.o';
  end
end

function ensuredir(d)
  if ~exist(d, 'dir')
    [ok, msg] = mkdir(d);
    if ~ok
      error('dyad:dyadbuild', 'dyadbuild: cannot make %s: %s', d, msg);
    end
  end
end

%!error <no sources.mk in> dyadbuild(tempname())
%!error <use: dyadbuild> dyadbuild(1)
