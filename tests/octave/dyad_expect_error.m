function dyad_expect_error(f, command, message)
  % Calls f() and checks that it fails with the message the host shows for
  % command's error: "<command>: <message>".
  try
    f();
  catch err
    expected = [command ': ' message];
    if ! strcmp(err.message, expected)
      error('expected error "%s", got "%s"', expected, err.message);
    end
    if ! strcmp(err.identifier, ['dyad:' command])
      error('expected identifier dyad:%s, got "%s"', command, err.identifier);
    end
    return;
  end
  error('expected error "%s: %s", but the call succeeded', command, message);
end
