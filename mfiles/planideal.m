function aMixu = planideal(aMix, Ideal)
  % PLANIDEAL  The user's ideal laid out on the state of an advisory mixture.
  %
  %   aMixu = planideal(aMix, Ideal)
  %
  %   Makes the ideal record that planjoint, planbasic and planweights take
  %   as their second input. Ideal holds one point-form factor per channel
  %   of the data record of aMix (in any order; each is matched by its
  %   ychn): the wanted behaviour of that channel, Eth on the regressors of
  %   its str (which must be (channel, delay) pairs of aMix.states.strc)
  %   and the wanted spread cove. The result holds these factors by state
  %   position (aMixu.Facs{i} is the ideal of position i, with states.pEth
  %   set against aMix.states.strc) and a states record of the fields the
  %   design reads of an ideal, by name, for the mixture's ncom
  %   components: strc (a copy of aMix.states.strc), comconst =
  %   zeros(1, ncom), ufc = [] (planweights then proposes one weight per
  %   component), comkern = ncom zero d x d kernels, kern = zeros(d) and
  %   kernconst = 0. Any of them can be changed by name afterwards (a
  %   record with fewer fields is also cheaper to pass: every field of a
  %   level read costs the call time). The inputs are not changed.
  %
  %   Inputs
  %     aMix    advisory mixture from plantarget (states with strc, outs
  %             and xxx, or predicted for a rearranged mixture; dfcs)
  %     Ideal   cell of point-form factors (termcreatepoint, then Eth and
  %             cove), one for every channel of the data record
  %
  %   Example
  %     Fy = termcreatepoint(1, [2 1; 0 1]); Fy.Eth = [0.5 0.8]; Fy.cove = 0.3;
  %     Fu = termcreatepoint(2, [0; 1]); Fu.Eth = 0; Fu.cove = 1;
  %     aMix = plantarget(blendbuild({Fy, Fu}, [1 2], 1), 2);
  %     Iu = termcreatepoint(2, [0; 1]); Iu.Eth = 0; Iu.cove = 2;    % u spread
  %     Iy = termcreatepoint(1, [0; 1]); Iy.Eth = 1; Iy.cove = 0.1;  % y near 1
  %     aMixu = planideal(aMix, {Iu, Iy});
  %     aMixu.Facs{1}.ychn          % 1: the ideal of position 1, y(t)
  %     R = planjoint(aMix, aMixu, 1);
  %
  %   Messages ("planideal: " and one of; identifier dyad:planideal)
  %     "use: aMixu = planideal(aMix, Ideal)"
  %     "aMix must be an advisory mixture from plantarget (fields dfcs and states with strc, outs and xxx)"
  %     "Ideal must be a cell of point-form factors, one per channel of the data record"
  %     "Ideal{<k>} must be a point-form factor with a channel number ychn"
  %     "Ideal{<k>} models channel <v>, not a channel of the data record (<channels>)"
  %     "two ideal factors of channel <v>"
  %     "no ideal factor of channel <v>"
  %     and the messages of blendbuild and plantarget for the factors
  %     (e.g. "plantarget: target structure does not contain a source
  %     element": an ideal regresses on a pair that strc lacks)
  %
  %   See also plantarget, planjoint, planweights.
  if nargin != 2
    error('dyad:planideal', 'planideal: use: aMixu = planideal(aMix, Ideal)');
  end
  notmix = ['planideal: aMix must be an advisory mixture from plantarget ' ...
            '(fields dfcs and states with strc, outs and xxx)'];
  if ! isstruct(aMix) || ! isscalar(aMix) || ! isfield(aMix, 'dfcs') || ! isfield(aMix, 'states') ...
     || ! isstruct(aMix.states) || ! isscalar(aMix.states)
    error('dyad:planideal', notmix);
  end
  st = aMix.states;
  if isfield(st, 'xxx')
    chans = st.xxx;
  elseif isfield(st, 'predicted')
    chans = st.predicted;
  else
    error('dyad:planideal', notmix);
  end
  if ! isfield(st, 'strc') || ! isfield(st, 'outs') || ! isnumeric(chans) || ! isnumeric(st.outs) ...
     || ! isnumeric(st.strc) || numel(st.outs) > numel(chans)
    error('dyad:planideal', notmix);
  end
  chans = fix(double(chans(:)'));
  s = numel(chans); no = numel(st.outs);
  if ! iscell(Ideal) || numel(Ideal) != s
    error('dyad:planideal', ['planideal: Ideal must be a cell of point-form factors, ' ...
                             'one per channel of the data record']);
  end
  at = zeros(1, s);
  for k = 1:s
    F = Ideal{k};
    if ! isstruct(F) || ! isscalar(F) || ! isfield(F, 'ychn') || ! isnumeric(F.ychn) ...
       || isempty(F.ychn) || ! isfinite(F.ychn(1))
      error('dyad:planideal', 'planideal: Ideal{%d} must be a point-form factor with a channel number ychn', k);
    end
    i = find(chans == fix(double(F.ychn(1))), 1);
    if isempty(i)
      error('dyad:planideal', 'planideal: Ideal{%d} models channel %g, not a channel of the data record (%s)', ...
            k, F.ychn(1), num2str(chans));
    end
    if at(i)
      error('dyad:planideal', 'planideal: two ideal factors of channel %g', chans(i));
    end
    at(i) = k;
  end
  % Every channel has its factor now (s factors, no two on one channel).
  % Laid out as a mixture of one component in the data record's order:
  % the outputs first, then the inputs, on the system's state structure.
  aMixu = plantarget(blendbuild(Ideal(at), 1:s, 1), chans(no+1:s), st.strc);
  ncom = numel(aMix.dfcs); d = columns(st.strc);
  aMixu.states = struct('strc', aMixu.states.strc, 'comconst', zeros(1, ncom), 'ufc', [], ...
                        'comkern', {repmat({zeros(d)}, 1, ncom)}, 'kern', zeros(d), 'kernconst', 0);
end

%!test
%! % The ideal by position, its fields by name for two components.
%! Fy = termcreatepoint(1, [2 1; 0 1]); Fy.Eth = [0.5 0.8]; Fy.cove = 0.3;
%! Fu = termcreatepoint(2, [0; 1]); Fu.Eth = 0; Fu.cove = 1;
%! aMix = plantarget(blendbuild({Fy, Fu, Fy, Fu}, [1 2; 3 4], [1 1]), 2);
%! Iu = termcreatepoint(2, [1 0; 1 1]); Iu.Eth = [-0.2 0.1]; Iu.cove = 2;
%! Iy = termcreatepoint(1, [0; 1]); Iy.Eth = 1; Iy.cove = 0.1;
%! before = {aMix, Iu, Iy};
%! U = planideal(aMix, {Iu, Iy});
%! assert(isequal(before, {aMix, Iu, Iy}));
%! assert([U.Facs{1}.ychn, U.Facs{2}.ychn], [1 2]);
%! assert(U.Facs{2}.Eth, [-0.2 0.1]);
%! assert(aMix.states.strc(:, U.Facs{2}.states.pEth), [1 0; 1 1]);
%! assert(U.states.comconst, [0 0]);
%! assert(U.states.comkern, {zeros(5), zeros(5)});
%! assert(U.states.kern, zeros(5));
%! assert(fieldnames(U.states)', {'strc', 'comconst', 'ufc', 'comkern', 'kern', 'kernconst'});
%! assert(U.states.strc, aMix.states.strc);
%! % the same design as an ideal built by hand
%! H = plantarget(blendbuild({Iy, Iu}, [1 2], 1), 2, aMix.states.strc);
%! H.states.comconst = [0 0]; H.states.comkern = {zeros(5), zeros(5)};
%! aMix.states.idealchns = [1 2];
%! assert(isequal(planjoint(aMix, U, [1 1]), planjoint(aMix, H, [1 1])));
%! assert(isequal(planweights(aMix, U), [1 1]));

%!test
%! Fy = termcreatepoint(1, [2 1; 0 1]); Fy.Eth = [0.5 0.8]; Fy.cove = 0.3;
%! Fu = termcreatepoint(2, [0; 1]); Fu.Eth = 0; Fu.cove = 1;
%! aMix = plantarget(blendbuild({Fy, Fu}, [1 2], 1), 2);
%! Iy = termcreatepoint(1, [0; 1]); Iu = termcreatepoint(2, [0; 1]);
%! I3 = termcreatepoint(3, [0; 1]); Ifar = termcreatepoint(2, [1; 5]);
%! cases = {
%!   {aMix}, 'use: aMixu = planideal(aMix, Ideal)'
%!   {5, {Iy, Iu}}, 'aMix must be an advisory mixture from plantarget (fields dfcs and states with strc, outs and xxx)'
%!   {rmfield(aMix, 'dfcs'), {Iy, Iu}}, 'aMix must be an advisory mixture from plantarget (fields dfcs and states with strc, outs and xxx)'
%!   {aMix, {Iy}}, 'Ideal must be a cell of point-form factors, one per channel of the data record'
%!   {aMix, Iy}, 'Ideal must be a cell of point-form factors, one per channel of the data record'
%!   {aMix, {Iy, 7}}, 'Ideal{2} must be a point-form factor with a channel number ychn'
%!   {aMix, {Iy, I3}}, 'Ideal{2} models channel 3, not a channel of the data record (1  2)'
%!   {aMix, {Iu, Iu}}, 'two ideal factors of channel 2'
%! };
%! for k = 1:rows(cases)
%!   try
%!     planideal(cases{k, 1}{:});
%!     error('case %d accepted', k);
%!   catch err
%!     assert(err.message, ['planideal: ' cases{k, 2}]);
%!     assert(err.identifier, 'dyad:planideal');
%!   end
%! end
%! % an ideal on a (channel, delay) that the state lacks: plantarget's word
%! try
%!   planideal(aMix, {Iy, Ifar});
%!   error('accepted');
%! catch err
%!   assert(err.message, 'plantarget: target structure does not contain a source element');
%! end

%!demo
%! Fy = termcreatepoint(1, [2 1; 0 1]); Fy.Eth = [0.5 0.8]; Fy.cove = 0.3;
%! Fu = termcreatepoint(2, [0; 1]); Fu.Eth = 0; Fu.cove = 1;
%! aMix = plantarget(blendbuild({Fy, Fu}, [1 2], 1), 2);
%! Iy = termcreatepoint(1, [0; 1]); Iy.Eth = 1; Iy.cove = 0.1;
%! Iu = termcreatepoint(2, [0; 1]); Iu.Eth = 0; Iu.cove = 2;
%! aMixu = planideal(aMix, {Iy, Iu})
