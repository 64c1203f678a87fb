function ex = examplesetup(here, buildpicdir)
  % ex = examplesetup(here) makes the toolbox's commands callable for an
  % example script in the folder here and says where its picture goes.
  % The commands are those of the build (the folder DYAD_BINARY_DIR, by
  % default here/../build, when it holds mex/), or else those of the
  % installed package (pkg load dyad). The picture goes beside the build,
  % or with the package into the current folder (a temporary one when that
  % cannot be written). ex = examplesetup(here, buildpicdir) puts the
  % picture of a build into buildpicdir instead.
  %   ex.picdir                       the folder of the picture
  %   png = ex.picture(envvar, name)  its file: the value of the environment
  %                                   variable envvar, else picdir/name
  %   state = ex.offscreen()          draws with gnuplot on invisible
  %                                   figures, so that no display is needed
  %   ex.save(h, png, state, opts...) prints figure h to png (print's
  %                                   options opts after '-dpng'), closes
  %                                   it, restores what offscreen changed
  %                                   and says where the picture is
  bindir = getenv('DYAD_BINARY_DIR');
  if isempty(bindir)
    bindir = fullfile(here, '..', 'build');
  end
  if exist(fullfile(bindir, 'mex'), 'dir')
    addpath(fullfile(bindir, 'mex'));
    if nargin < 2
      buildpicdir = bindir;
    end
    picdir = buildpicdir;
  else
    if exist('blendlearn') != 3
      pkg load dyad
    end
    picdir = pwd();
    [~, attr] = fileattrib(picdir);
    if ! attr.UserWrite
      picdir = tempdir();
    end
  end
  ex.picdir = picdir;
  ex.picture = @(envvar, name) picturefile(picdir, envvar, name);
  ex.offscreen = @offscreen;
  ex.save = @savepicture;
end

function png = picturefile(picdir, envvar, name)
  png = getenv(envvar);
  if isempty(png)
    png = fullfile(picdir, name);
  end
end

function state = offscreen()
  state.warning = warning('off', 'Octave:gnuplot-graphics');
  state.visible = get(0, 'defaultfigurevisible');
  graphics_toolkit('gnuplot');
  set(0, 'defaultfigurevisible', 'off');
end

function savepicture(h, png, state, varargin)
  print(h, png, '-dpng', varargin{:});
  close(h);
  set(0, 'defaultfigurevisible', state.visible);
  warning(state.warning);
  printf('picture saved to %s\n', png);
end
