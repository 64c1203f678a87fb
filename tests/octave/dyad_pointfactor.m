function F = dyad_pointfactor(ychn, str, th, v)
  % The point factor of channel ychn on the regressors str with
  % coefficients th and noise variance v.
  F = termcreatepoint(ychn, str);
  F.Eth = th;
  F.cove = v;
end
