function R = fleetshare(items, nlocal)
  % FLEETSHARE  One host's share of the fleet of examples/fleetcluster.m.
  %
  %   R = fleetshare(items, nlocal)
  %
  %   items is a cell row whose elements are either data rows or names of
  %   files on this host, each file holding the row as the variable y (as
  %   written by save('-binary', file, 'y') or any format load reads).
  %   Every item is estimated by examples/fleetseries.m; R is the 1 x
  %   numel(items) structure array of the estimates. nlocal is the number
  %   of local worker processes (parcellfun of the parallel package): 1
  %   runs the items one after the other in this process, 0 uses every
  %   core of the host (nproc()).
  if nlocal == 0
    nlocal = nproc();
  end
  if nlocal <= 1 || numel(items) <= 1
    R = cellfun(@fleetitem, items);
  else
    pkg load parallel
    R = parcellfun(min(nlocal, numel(items)), @fleetitem, items, 'VerboseLevel', 0);
  end
end

function r = fleetitem(x)
  if ischar(x)
    S = load(x);
    if ~isfield(S, 'y')
      error('fleetshare: file %s holds no variable y', x);
    end
    x = S.y;
  end
  r = fleetseries(x);
end
