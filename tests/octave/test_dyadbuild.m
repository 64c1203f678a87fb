function checks = test_dyadbuild
  % The m-file build (dyadbuild, through Octave's own mex command) reads the
  % sources and flags of every build from sources.mk, and its plug-ins
  % compute exactly what the CMake build's plug-ins compute.
  checks = {@check_builds_and_agrees_with_cmake_build, @check_sources_of_one_name, @check_refusals};
end

function check_builds_and_agrees_with_cmake_build
  if ! isempty(strfind(getenv('LD_PRELOAD'), 'asan'))
    % the sanitizer build's plug-ins are not optimised: nothing to compare
    return;
  end
  src = getenv('DYAD_SOURCE_DIR');
  out = fullfile(tempname(), 'dyad');
  confirm_recursive_rmdir(false);
  unwind_protect
    got = dyadbuild(src, out, {'termcreate', 'blendbuild', 'blendlearn'});
    assert(strcmp(got, out));
    for name = {'termcreate', 'blendbuild', 'blendlearn'}
      assert(numel(dir(fullfile(out, [name{1} '.mex']))) == 1, name{1});
      assert(exist(fullfile(out, [name{1} '.m']), 'file') == 2, name{1});
    end
    assert(exist(fullfile(out, 'blendsummary.m'), 'file') == 2);
    assert(isempty(dir(fullfile(out, 'termlearn.mex'))));

    % the same estimation with both builds' plug-ins, in fresh processes
    script = [tempname() '.m'];
    fid = fopen(script, 'w');
    fprintf(fid, ['global DATA TIME; randn(''state'', 3);\n' ...
                  'DATA = [randn(1, 400), 3 + 0.5 * randn(1, 400)];\n' ...
                  'F1 = termcreate(1, [1 0; 1 1]); F2 = termcreate(1, [1 0; 1 1]);\n' ...
                  'F1.LD(3, 1) = -1; F2.LD(3, 1) = 1;\n' ...
                  'TIME = 1; M = blendlearn(blendbuild({F1, F2}, [1; 2], [1 1]), 1, []);\n' ...
                  'fwrite(1, typecast([M.Facs{1}.LD(:); M.Facs{2}.LD(:); M.dfcs(:); M.states.mixll], ''uint8''));\n']);
    fclose(fid);
    cmake = fullfile(getenv('DYAD_BINARY_DIR'), 'mex');
    runs = {out, cmake};
    bytes = cell(1, 2);
    for r = 1:2
      cmd = sprintf('octave-cli --norc --no-history --quiet --eval "addpath(''%s''); run(''%s'')" 2>/dev/null', ...
                    runs{r}, script);
      [st, bytes{r}] = system(cmd);
      assert(st == 0, 'the estimation failed with the plug-ins of %s', runs{r});
    end
    delete(script);
    assert(numel(bytes{1}) == 8 * (2 * 9 + 2 + 1), 'unexpected output of %d bytes', numel(bytes{1}));
    assert(strcmp(bytes{1}, bytes{2}), 'dyadbuild''s plug-ins differ from the CMake build''s');
  unwind_protect_cleanup
    if exist(fileparts(out), 'dir')
      rmdir(fileparts(out), 's');
    end
  end_unwind_protect
end

function check_sources_of_one_name
  % two library sources named alike in different folders keep objects of
  % their own: the plug-in calls both
  src = tempname();
  confirm_recursive_rmdir(false);
  unwind_protect
    mkdir(fullfile(src, 'mexlib', 'a'));
    mkdir(fullfile(src, 'mexlib', 'b'));
    mkdir(fullfile(src, 'commands'));
    copyfile(fullfile(getenv('DYAD_SOURCE_DIR'), 'sources.mk'), src);
    write(fullfile(src, 'mexlib', 'a', 'same.cpp'), 'int fromfirst() { return 1; }\n');
    write(fullfile(src, 'mexlib', 'b', 'same.cpp'), 'int fromsecond() { return 2; }\n');
    write(fullfile(src, 'commands', 'twosame.cpp'), ...
          ['#include "mex.h"\nint fromfirst();\nint fromsecond();\n' ...
           'extern "C" __attribute__((visibility("default")))\n' ...
           'void mexFunction(int, mxArray* plhs[], int, const mxArray*[]) {\n' ...
           '  plhs[0] = mxCreateDoubleScalar(fromfirst() + 10 * fromsecond());\n}\n']);
    out = dyadbuild([src '/'], fullfile(src, 'out', 'dyad'));
    addpath(out);
    unwind_protect
      assert(twosame(), 21);
    unwind_protect_cleanup
      rmpath(out);
    end_unwind_protect
  unwind_protect_cleanup
    if exist(src, 'dir')
      rmdir(src, 's');
    end
  end_unwind_protect
end

function write(file, text)
  fid = fopen(file, 'w');
  fprintf(fid, text);
  fclose(fid);
end

function check_refusals
  src = getenv('DYAD_SOURCE_DIR');
  none = tempname();
  dyad_expect_error(@() dyadbuild(none), 'dyadbuild', sprintf('no sources.mk in %s', none));
  dyad_expect_error(@() dyadbuild(src, tempname(), {'nosuchcommand'}), 'dyadbuild', ...
                    sprintf('no command named nosuchcommand in %s', fullfile(src, 'commands')));
end
