function clusterfigure(csv, png, label)
  % CLUSTERFIGURE  Time of the cluster fleet against the number of hosts.
  %
  %   clusterfigure(csv, png)
  %   clusterfigure(csv, png, label)
  %
  %   Reads the times.csv that scripts/clustercheck.m writes (hosts,
  %   seconds, serial, connect) and draws the cluster's wall-clock time
  %   against the number of hosts, with the part of it spent connecting,
  %   the serial time and the ideal serial/hosts, to the PNG file png (off
  %   screen, through gnuplot). label (the fleet's size and the machine's
  %   load; default: the label.txt beside csv, if any) goes into the title.
  T = dlmread(csv, ',', 1, 0);
  hosts = T(:, 1)';
  secs = T(:, 2)';
  serial = T(1, 3);
  connect = T(:, 4)';
  oldwarn = warning('off', 'Octave:gnuplot-graphics');
  graphics_toolkit('gnuplot');
  h = figure('visible', 'off', 'position', [0 0 640 420]);
  plot(hosts, secs, 'o-', 'linewidth', 1.5, hosts, connect, 's-', hosts, serial ./ hosts, 'k--', ...
       [0.8 max(hosts) + 0.2], [serial serial], 'r:');
  axis([0.8, max(hosts) + 0.2, 0, 1.15 * max([secs, serial])]);
  set(gca, 'xtick', hosts);
  xlabel('hosts (one process each)');
  ylabel('wall-clock seconds');
  legend('fleetcluster (connecting included)', 'of it connecting (pconnect, path)', ...
         'serial / hosts', 'serial', 'location', 'northeast');
  if nargin < 3
    label = '';
    file = fullfile(fileparts(csv), 'label.txt');
    if exist(file, 'file')
      label = strtrim(fileread(file));
    end
  end
  text = sprintf('the same fleet on 1-%d hosts, one run', max(hosts));
  if ~isempty(label)
    text = [text ': ' label];
  end
  title(text);
  print(h, png, '-dpng');
  close(h);
  warning(oldwarn);
end
