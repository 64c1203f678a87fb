function checks = test_example_forecast
  % The forecast example runs on the measured geyser data, predicts better
  % than the last value and the autoregression, saves its picture and
  % forecasts five eruptions past the end of the data.
  checks = {@check_forecast_example};
end

function check_forecast_example
  png = [tempname() '.png'];
  setenv('DYAD_FORECAST_PNG', png);
  unwind_protect
    out = evalc('run(fullfile(getenv(''DYAD_SOURCE_DIR''), ''examples'', ''forecast.m''))');
    rms = @(label) str2double(regexp(out, [label '\s+([0-9.]+)'], 'tokens', 'once'){1});
    mix = rms('mixture \(blendproject \+ shapeforecast\)');
    last = rms('last waiting time');
    ar = rms('least-squares AR\(2\) of the waiting time');
    assert(isfinite(mix) && mix > 0, out);
    assert(mix < last && mix < ar, out);
    inside = str2double(regexp(out, 'band: (\d+) of (\d+)', 'tokens', 'once'));
    assert(inside(1) >= 0.85 * inside(2), out);
    dyad_check_png(png);
    % the forecast past the end: eruptions 273-277, each mean inside its
    % interval, durations and waits within the range the geyser shows
    rowsout = regexp(out, '(?m)^(27[3-7])\s+([0-9.]+) \[\s*([0-9.]+),\s*([0-9.]+)\]\s+([0-9.]+) \[\s*([0-9.]+),\s*([0-9.]+)\]', 'tokens');
    assert(numel(rowsout), 5, out);
    v = str2double(vertcat(rowsout{:}));
    assert(v(:, 1)', 273:277);
    assert(all(v(:, 3) <= v(:, 2) & v(:, 2) <= v(:, 4) & v(:, 6) <= v(:, 5) & v(:, 5) <= v(:, 7)), out);
    assert(all(v(:, 2) > 1.5 & v(:, 2) < 5.5 & v(:, 5) > 40 & v(:, 5) < 100), out);
  unwind_protect_cleanup
    setenv('DYAD_FORECAST_PNG', '');
    if exist(png, 'file')
      delete(png);
    end
  end_unwind_protect
end
