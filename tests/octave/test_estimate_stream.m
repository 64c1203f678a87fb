function checks = test_estimate_stream
  % Runs streamed from a file of raw doubles through a window in DATA: the
  % same results as in memory, bit for bit; DATA keeps its size whatever
  % the file's; the file is closed after every run and every error.
  checks = {@check_file_equals_memory, @check_long_file_small_window, ...
            @check_file_closed};
end

function name = writefile(D)
  name = [tempname() '.bin'];
  fid = fopen(name, 'wb');
  fwrite(fid, D, 'double');
  fclose(fid);
end

function n = openfiles()
  n = numel(dir('/proc/self/fd'));
end

function check_file_equals_memory
  global DATA TIME
  D = estimate_simdata(500, 21);
  file = writefile(D);
  unwind_protect
    M = dyad_twocomp();
    % window of 37 columns (it moves 13 times), and a window holding all
    for w = [37 500 800]
      for frg = [1 0.97]
        DATA = D; TIME = 1;
        A = blendlearn(M, frg, []);
        DATA = zeros(2, w); TIME = 1;
        W = DATA; t0 = TIME;      % the user's copies never change
        B = blendlearn(M, frg, {file, 0});
        assert(isequal(A, B), sprintf('blendlearn, window %d, frg %g', w, frg));
        assert(TIME, 501);
        assert(size(DATA), [2 w]);
        assert(isequal(W, zeros(2, w)) && t0 == 1);
        assert(isequal(DATA(:, 1), D(:, 1 + (w < 500) * (500 - 1 - mod(500 - w, w - 1)))));
        DATA = D; TIME = 1;
        A = blendtally(M, []);
        DATA = zeros(2, w);
        B = blendtally(M, {file, 0});
        assert(isequal(A, B), sprintf('blendtally, window %d', w));
      end
      DATA = D;
      [A, la] = blendrefine(M, 1, [], 3);
      DATA = zeros(2, w);
      [B, lb] = blendrefine(M, 1, {file, 0}, 3);
      assert(isequal(A, B) && isequal(la, lb), sprintf('blendrefine, window %d', w));
    end
    % the last window is left in DATA: the file's last samples, in order
    DATA = zeros(2, 37); TIME = 1;
    blendlearn(M, 1, {file, 0});
    k = mod(500 - 37, 37 - 1);     % samples of the last window beyond maxtd
    assert(DATA(:, 1:k + 1), D(:, 500 - k:500));
  unwind_protect_cleanup
    delete(file);
  end_unwind_protect
end

function check_long_file_small_window
  global DATA TIME
  % a file of 200 000 samples through a window of 50: DATA stays 2 x 50 and
  % the run equals the same run in memory
  D = estimate_simdata(200000, 5);
  file = writefile(D);
  unwind_protect
    M = dyad_twocomp();
    DATA = D; TIME = 1;
    A = blendlearn(M, 1, []);
    clear D;
    DATA = zeros(2, 50); TIME = 1;
    B = blendlearn(M, 1, {file, []});
    assert(size(DATA), [2 50]);
    assert(TIME, 200001);
    assert(isequal(A, B));
    assert(sum(B.states.comwgs), 199999, 1e-6);
  unwind_protect_cleanup
    delete(file);
  end_unwind_protect
end

function check_file_closed
  global DATA TIME
  D = estimate_simdata(300, 2);
  file = writefile(D);
  unwind_protect
    M = dyad_twocomp();
    n0 = openfiles();
    DATA = zeros(2, 40); TIME = 1;
    blendlearn(M, 1, {file, 0});
    assert(openfiles(), n0);
    blendtally(M, {file, 0});
    assert(openfiles(), n0);
    blendrefine(M, 1, {file, 0}, 2);
    assert(openfiles(), n0);
    % errors after the file was opened: a factor of a channel the file does
    % not hold, an invalid forgetting factor, a window too small to move
    Bad = blendbuild({termcreate(3, [1; 1])}, 1, 1);
    dyad_expect_error(@() blendlearn(Bad, 1, {file, 0}), 'blendlearn', ...
                      'data pointer outside limits: ychn = 3, DATA has 2 channels (rows)');
    assert(openfiles(), n0);
    Deep = blendbuild({termcreate(1, [1; 45])}, 1, 1);
    dyad_expect_error(@() blendlearn(Deep, 1, {file, 0}), 'blendlearn', ...
        'the window of DATA cannot move: maxtd must lie below the number of columns of DATA');
    assert(openfiles(), n0);
    dyad_expect_error(@() blendtally(Bad, {file, 0}), 'blendtally', ...
                      'data pointer outside limits: ychn = 3, DATA has 2 channels (rows)');
    assert(openfiles(), n0);
    % a run of no records from a file: ndat selects the file, the mixture's
    % maxtd lies beyond its last sample
    DATA = zeros(2, 400);
    Z = blendlearn(blendbuild({termcreate(1, [1; 350])}, 1, 1), 1, {file, 0});
    assert(Z.states.mixll, 0);
    assert(openfiles(), n0);
    % a stopped run leaves TIME at the record where it stopped
    DATA = zeros(2, 40); TIME = 1;
    dyad_expect_error(@() blendlearn(Deep, 1, {file, 0}), 'blendlearn', ...
        'the window of DATA cannot move: maxtd must lie below the number of columns of DATA');
    assert(TIME, 46);
  unwind_protect_cleanup
    delete(file);
  end_unwind_protect
end
