% PLANTARGET  Prepare a mixture for the advisory design.
%
%   aMix = plantarget(Mix)
%   aMix = plantarget(Mix, uchns)
%   aMix = plantarget(Mix, uchns, strc)
%
%   Lays the mixture Mix out on one state vector shared by all components:
%   the data record's channels in the order [outs, uchns] (the channels
%   modelled by component 1 that are not inputs, in the column order of
%   coms, then the input channels uchns in the order given), every factor
%   at the position of the channel it models and every regression
%   coefficient tied to a state position. The mixture is converted to the
%   point form (type 22) first. When the factors of component 1 do not
%   model the channels in the order of the first columns of strc, it prints
%   "inproper order of channels, changing order." and rearranges the
%   mixture by projecting it onto that order (type 122).
%
%   strc is the 2 x d state structure (channel; delay of every position, the
%   last column the constant [0; 1]). By default it holds the blocks
%   [order; k ... k] for k = 0, 1, ..., maxtd side by side and then [0; 1],
%   so d = nch*(maxtd + 1) + 1 for nch channels per component.
%
%   The result's states record holds, in this order: modelled, notmodelled,
%   xxx (a copy of modelled), sortcoms, facs, maxtd, strc and outs (the
%   output channels); a rearranged mixture has modelled, notmodelled,
%   predicted (the channels in position order), incondition, zerodelayed,
%   comaux, strc, outs. After them come, by name, the fields of the design:
%   comconst, comkern, kern and kernconst empty (planjoint and planbasic
%   write their results there; an ideal needs comconst and comkern, which
%   planideal fills), ufc = [] (planweights: one weight per component; its
%   columns, when set, give the length of the weights planweights
%   proposes), reserved = [] and idealchns = outs. Every factor carries states.pEth: the position in
%   strc of each of its regressors. Mix is not changed.
%
%   The design commands read every field by name, so the caller sets any
%   of them by name, in any order (aMix.states.idealchns = [1 2]); records
%   built by position in the order above still work. planideal lays the
%   user's ideal out on the same state (or prepare it with plantarget and
%   the advisory mixture's strc as the third input). See planjoint for a
%   whole design.
%
%   Example
%     Fy = termcreatepoint(1, [2 1; 0 1]); Fy.Eth = [0.5 0.8]; Fy.cove = 0.3;
%     Fu = termcreatepoint(2, [0; 1]); Fu.Eth = 0; Fu.cove = 1;
%     aMix = plantarget(blendbuild({Fy, Fu}, [1 2], 1), 2);
%     aMix.states.strc            % [1 2 1 2 0; 0 0 1 1 1]
%     aMix.Facs{1}.states.pEth    % [2 3]: u(t) and y(t-1)
%
%   Messages ("plantarget: " and one of; identifier dyad:plantarget)
%     "use: aMix = plantarget(Mix, uchns, strc)"     (no input)
%     "plantarget gives one output, aMix"
%     "Mix must be a mixture structure"
%     "Mix.type must be a mixture type code"
%     "Mix.Facs must be a cell row of factors"
%     "Mix.coms must be a real matrix of factor indices, one row per component"
%     "Mix.coms(1, <k>) = <v> is not a factor of Facs (1..<n>)"
%     "Mix.Facs{<k>} must be a factor structure"
%     "Mix.Facs{<k>}.ychn must be a channel number"
%     "Mix.states must be the states record of the mixture"
%     "Mix.states has no field <name>"  (modelled, notmodelled, sortcoms, facs)
%     "Mix.states.maxtd must be the largest delay of the mixture"
%     "uchns must be a real row of channel numbers"
%     "incompatible dimensions"         the default strc: an input channel
%                                       that is not modelled, or one listed
%                                       twice
%     "strc must be a real matrix of 2 rows"
%     "strc must have at least <n> columns: one per channel of the data record first"
%     "target structure does not contain a source element"
%                                       a factor regresses on a (channel,
%                                       delay) that strc lacks
%     "delays of 1000 or more are not supported in shapemembernormal"
%                                       a factor, or strc, with such a
%                                       delay (as blendproject refuses it);
%                                       channels and delays are matched as
%                                       pairs, so two different (channel,
%                                       delay) never share a position
%     and the messages of the conversion to the point form and of the
%     projection (for example "not a mixture", "invalid predicted channel")
%
%   See also planjoint, planbasic, planweights, blendproject, shapelayout.

%!test
%! Fy = termcreatepoint(1, [2 1; 0 1]); Fy.Eth = [0.5 0.8]; Fy.cove = 0.3;
%! Fu = termcreatepoint(2, [0; 1]); Fu.Eth = 0; Fu.cove = 1;
%! Mix = blendbuild({Fy, Fu}, [1 2], 1);
%! aMix = plantarget(Mix, 2);
%! % default layout: the channels [outs, uchns] = [1 2] at delays 0 and 1
%! % (maxtd = 1), then the constant
%! order = [1 2];
%! strc = [repmat(order, 1, 2), 0; kron(0:1, ones(1, 2)), 1];
%! assert(aMix.states.strc, strc);
%! assert(aMix.states.outs, 1);
%! for k = 1:2                     % pEth points at every factor's regressors
%!   F = aMix.Facs{k};
%!   assert(strc(:, F.states.pEth), F.str);
%! end
%! assert(aMix.Facs{1}.states.pEth, [2 3]);
%! assert([aMix.Facs{1}.Eth aMix.Facs{1}.cove], [0.5 0.8 0.3]);
%! assert(isequal(Mix, blendbuild({Fy, Fu}, [1 2], 1)));   % input unchanged
