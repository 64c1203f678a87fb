function s = dyad_snapshot(x)
  % A byte-exact description of a value (cells and structs walked field by
  % field, numbers by their hex form), to prove it unchanged.
  if iscell(x)
    s = sprintf('cell%dx%d{', rows(x), columns(x));
    for k = 1:numel(x)
      s = [s dyad_snapshot(x{k}) ','];
    end
    s = [s '}'];
  elseif isstruct(x)
    f = fieldnames(x);
    s = 'struct{';
    for k = 1:numel(f)
      s = [s f{k} '=' dyad_snapshot(x.(f{k})) ';'];
    end
    s = [s '}'];
  else
    s = sprintf('%s%dx%d:%s', class(x), rows(x), columns(x), ...
                strjoin(cellstr(num2hex(double(x(:)))), ''));
  end
end
