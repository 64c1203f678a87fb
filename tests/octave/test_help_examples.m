function checks = test_help_examples
  % The help of the toolbox: every command is listed in Contents.m (and so
  % by help dyad), every help text has an example and a list of messages,
  % and the examples' test blocks pass under Octave's test.
  checks = {@check_contents_lists_every_command, @check_help_sections, ...
            @check_examples_pass, @check_help_dyad, @check_demos_run};
end

function check_demos_run
  % The demo blocks of the main commands run as a user runs them.
  old = get(0, 'defaultfigurevisible');
  set(0, 'defaultfigurevisible', 'off');
  unwind_protect
    for name = {'blendlearn', 'blendrefine', 'blendfit', 'termlearn', 'termcreate', 'blendplot', 'termplot'}
      out = evalc(sprintf('demo(''%s'')', name{1}));
      assert(! isempty(strtrim(out)), 'demo %s printed nothing', name{1});
      assert(isempty(regexp(out, '(^|\n)\s*error:', 'once')), 'demo %s: %s', name{1}, out);
    end
  unwind_protect_cleanup
    set(0, 'defaultfigurevisible', old);
    close all;
  end_unwind_protect
end

function names = commandnames()
  src = getenv('DYAD_SOURCE_DIR');
  c = dir(fullfile(src, 'commands', '*.cpp'));
  h = dir(fullfile(src, 'commands', '*.m'));
  names = unique(regexprep([{c.name}, {h.name}], '\.(cpp|m)$', ''));
end

function listed = contentsnames()
  text = fileread(fullfile(getenv('DYAD_SOURCE_DIR'), 'mfiles', 'Contents.m'));
  listed = regexp(text, '(?m)^%   ([a-z][a-z0-9_]*) +- ', 'tokens');
  listed = cellfun(@(t) t{1}, listed, 'uniformoutput', false);
end

function check_contents_lists_every_command
  listed = contentsnames();
  names = commandnames();
  missing = setdiff(names, listed);
  assert(isempty(missing), 'not listed in mfiles/Contents.m: %s', strjoin(missing, ', '));
  % and every listed name is a command or a shipped m-file
  m = dir(fullfile(getenv('DYAD_SOURCE_DIR'), 'mfiles', '*.m'));
  known = [names, regexprep({m.name}, '\.m$', '')];
  unknown = setdiff(listed, known);
  assert(isempty(unknown), 'listed in Contents.m but not in the toolbox: %s', strjoin(unknown, ', '));
  % every command has its help file
  c = dir(fullfile(getenv('DYAD_SOURCE_DIR'), 'commands', '*.cpp'));
  nohelp = {};
  for k = 1:numel(c)
    [~, n] = fileparts(c(k).name);
    if ! exist(fullfile(getenv('DYAD_SOURCE_DIR'), 'commands', [n '.m']), 'file')
      nohelp{end + 1} = n;
    end
  end
  assert(isempty(nohelp), 'commands without a help file: %s', strjoin(nohelp, ', '));
end

function check_help_sections
  bad = {};
  for n = commandnames()
    text = help(n{1});
    if isempty(strfind(text, 'Example')) || isempty(strfind(text, 'Messages'))
      bad{end + 1} = n{1};
    end
    src = fileread(fullfile(getenv('DYAD_SOURCE_DIR'), 'commands', [n{1} '.m']));
    if isempty(regexp(src, '(?m)^%!test', 'once'))
      bad{end + 1} = [n{1} ' (no test block)'];
    end
  end
  assert(isempty(bad), 'help without an example, a list of messages or a test: %s', strjoin(bad, ', '));
end

function check_examples_pass
  m = dir(fullfile(getenv('DYAD_SOURCE_DIR'), 'mfiles', '*.m'));
  names = [commandnames(), regexprep({m.name}, '\.m$', '')];
  failed = {};
  log = [tempname() '.log'];
  cleanup = onCleanup(@() unlink_if(log));
  for n = names
    src = fileread(which([n{1} '.m']));
    if isempty(regexp(src, '(?m)^%!(test|error|assert)', 'once'))
      continue;
    end
    fid = fopen(log, 'w');
    [npass, ntest] = test(n{1}, 'quiet', fid);
    fclose(fid);
    if npass != ntest || ntest == 0
      failed{end + 1} = sprintf('%s (%d of %d passed):\n%s', n{1}, npass, ntest, fileread(log));
    end
  end
  assert(isempty(failed), 'help examples that fail:\n%s', strjoin(failed, '\n'));
end

function check_help_dyad
  % the version Contents.m shows is the package's
  src = getenv('DYAD_SOURCE_DIR');
  v = regexp(fileread(fullfile(src, 'package', 'DESCRIPTION')), '(?m)^Version:\s*(\S+)', 'tokens');
  c = regexp(fileread(fullfile(src, 'mfiles', 'Contents.m')), '(?m)^% Version (\S+)', 'tokens');
  assert(! isempty(v) && ! isempty(c) && strcmp(v{1}{1}, c{1}{1}), ...
         'the versions of package/DESCRIPTION and mfiles/Contents.m differ');
  text = evalc('help dyad');
  for n = contentsnames()
    assert(! isempty(strfind(text, n{1})), 'help dyad does not name %s', n{1});
  end
end

function unlink_if(f)
  if exist(f, 'file')
    unlink(f);
  end
end
