function [mu, Sig, chans] = dyad_jointmodel(Facs, value)
  % The joint normal model of the channels of one component at one time,
  % from its regression equations y = A*y + b + e, cov(e) = diag(v):
  % mu = inv(I - A)*b, Sig = inv(I - A)*diag(v)*inv(I - A)', in the order
  % of the factors, whose channels are chans. value(ch, d) gives the value
  % of channel ch at delay d (past data, and channels no factor models at
  % delay 0).
  n = numel(Facs);
  chans = cellfun(@(F) F.ychn, Facs);
  A = zeros(n); b = zeros(n, 1); v = zeros(n, 1);
  for i = 1:n
    F = Facs{i};
    v(i) = F.cove;
    for k = 1:columns(F.str)
      ch = F.str(1, k); d = F.str(2, k);
      j = find(chans == ch);
      if ch == 0
        b(i) += F.Eth(k) * d;
      elseif d == 0 && ! isempty(j)
        A(i, j) += F.Eth(k);
      else
        b(i) += F.Eth(k) * value(ch, d);
      end
    end
  end
  Mi = inv(eye(n) - A);
  mu = Mi * b;
  Sig = Mi * diag(v) * Mi';
end
