function dyad_check_png(png)
  % Checks that an example saved its picture: one file, not trivially small,
  % with the PNG signature.
  info = dir(png);
  assert(numel(info), 1);
  assert(info.bytes > 1000);
  fid = fopen(png, 'r'); sig = fread(fid, 8)'; fclose(fid);
  assert(sig, [137 80 78 71 13 10 26 10]);
end
