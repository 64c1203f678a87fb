function checks = test_readme
  % Every code block of README.md fenced as ```octave runs as written, each
  % on its own, from the repository root.
  checks = {@check_readme_examples};
end

function check_readme_examples
  src = getenv('DYAD_SOURCE_DIR');
  text = fileread(fullfile(src, 'README.md'));
  blocks = regexp(text, '(?ms)^```octave[ \t]*\n(.*?)^```[ \t]*$', 'tokens');
  assert(! isempty(blocks), 'README.md has no octave blocks');
  here = pwd();
  cleanup = onCleanup(@() cd(here));
  failed = {};
  for k = 1:numel(blocks)
    code = blocks{k}{1};
    cd(src);
    clear -global DATA TIME
    try
      runblock(code);
    catch err
      failed{end + 1} = sprintf('block %d (from "%s"): %s', k, ...
                                strtok(code, "\n"), err.message);
    end
    cd(here);
  end
  clear -global DATA TIME
  assert(isempty(failed), 'README examples that fail:\n%s', strjoin(failed, '\n'));
end

% A block runs in a workspace of its own; its printed output is not shown.
function runblock(code__)
  evalc(code__);
end
