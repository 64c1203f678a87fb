% Speed of the ordered set difference shapedelta against Octave's
% a(! ismember(a, b)) on rows of 10^6 elements (integers drawn from a range
% twice as long, so about 60 % of a is removed, repetitions in both), and
% on 10^5 elements to show the n log n growth. Both sides run in the same
% script; the best of five runs each.
function bench_shapedelta
  printf('%9s %14s %14s %8s %6s\n', 'n', 'shapedelta s', 'ismember s', 'ratio', 'same');
  for n = [1e5 1e6]
    rand('state', 3);
    a = floor(2 * n * rand(1, n)); b = floor(2 * n * rand(1, n));
    a(1:1000:end) = NaN; b(1:997:end) = NaN;
    ts = Inf; ti = Inf;
    for rep = 1:5
      tic; d = shapedelta(a, b); ts = min(ts, toc);
      tic; want = a(! ismember(a, b)); ti = min(ti, toc);
    end
    printf('%9d %14.4f %14.4f %8.2f %6d\n', n, ts, ti, ts / ti, isequaln(d, want));
  end
end
