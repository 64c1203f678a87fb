function probe = dyad_probe
  % The test-only plug-in dyadprobe (tests/octave/plugins), built beside the
  % toolbox's commands, which reaches library functions that have no command.
  addpath(fullfile(getenv('DYAD_BINARY_DIR'), 'testmex'));
  probe = @dyadprobe;
end
