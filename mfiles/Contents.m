% DYAD  Recursive Bayesian estimation of mixtures of normal ARX factors.
% Version 0.1.0
%
% Data are read from the global matrix DATA (channels x samples) at the
% sample named by the global TIME. Type "help <command>" for its use, an
% example and the messages it can end with; "demo blendlearn" for a run.
%
% Factors (term)
%   termcreate        - factor in statistics form with default prior statistics
%   termcreatepoint   - factor in point form with default values
%   termlearn         - update a factor by the data record at TIME
%   termlearnplus     - update a factor by a record that is its own with a probability
%   termwiden         - flatten the statistics of a factor
%   termfade          - forgetting of an estimator factor
%   termforecast      - log predictive densities of a mixture's factors at TIME
%   termscore         - log-normaliser of a factor, or its gain over a prior
%   termaverage       - weighted combination of the statistics of two factors
%   termtopoint       - point estimates of a factor in statistics form
%   termorder         - processing order of the factors of one component
%
% Mixtures (blend)
%   blendbuild        - mixture from factors or from matrix components
%   blendlearn        - recursive estimation of a mixture over data
%   blendfit          - fit a mixture to data, started from the data (the way to fit)
%   blendrefine       - iterative estimation by passes over the data
%   blendtally        - evaluate a fixed mixture on data (nothing learnt)
%   blendwiden        - flattening of an estimated mixture
%   blendwidenset     - flattening schedule of iterative estimation
%   blendfade         - forgetting of an estimator mixture
%   blendcounts       - degrees-of-freedom totals of a mixture
%   blendfork         - estimate a mixture and train candidate factors of another
%   blenddivergence   - pairwise divergence matrix between components
%   blendtopoint      - point form of a mixture (coefficients, covariances)
%   blendsummary      - weights, coefficients, standard errors and noise variances
%   blendproject      - predictor of chosen channels given others (projected mixture)
%   blendforecast     - forecast of the modelled channels h samples past the data
%
% Matrix components (member)
%   membercreatepoint - matrix ARX component in point form
%
% Forms and prediction (shape)
%   shapematch        - tell whether two records have the same shape
%   shapetonormal     - canonical form of a matrix ARX component
%   shapefromnormal   - matrix ARX component of a canonical form
%   shapemembernormal - canonical form of a row of point-form factors
%   shapereduce       - marginal and conditional models from a canonical form
%   shapeforecast     - predicted values, covariance and score of a projected component
%   shapelayout       - place the regressors of a projected mixture on one structure
%   shapedelta        - ordered set difference of two rows of numbers
%
% LD algebra (tri)
%   triexpand         - the full matrix of an LD factor
%   trireciprocal     - LD factor of the inverse matrix
%   tritopoint        - least-squares point estimates from LD statistics
%   trifrompoint      - LD statistics from least-squares point estimates
%   trireorder        - move one variable of an LD factor to the front
%   trireshape        - split, join or restrict an LD factor
%   triupper          - UD factor of weighted rows
%   triupperlearn     - add a weighted vector to a UD factor
%   trifromupper      - LD factor of the matrix a UD factor stands for
%
% Data (feed)
%   feedsample        - data vector of a factor or a structure at TIME
%   feedclean         - clean channels of DATA of outliers, or filter them
%   feedbasic         - stack or block-average a data array into DATA
%
% Advisory design (plan)
%   plantarget        - lay a mixture out on one state vector for the design
%   planideal         - lay the user's ideal out on the state of an advisory mixture
%   planjoint         - advisory strategy of a mixture with inputs (Riccati)
%   planbasic         - loss kernels of an advisory mixture without inputs
%   planweights       - propose the user's component weights for the strategy design
%   plancostmean      - expectation of a loss kernel over one entry of the state
%   plancost          - add the divergence of a system factor from its ideal to a kernel
%   plancostinput     - add the ideal factor of an input position to a kernel
%   planhalt          - add a data record to a factor and give its stopping statistic
%
% Structure search
%   termselect        - regressors of a factor chosen by marginal likelihood
%
% Pictures
%   blendplot         - a fit on its data: predictions, component probabilities, CUSUM
%   termplot          - coefficient estimates of a factor along the data, with bands
%
% Monitoring
%   iterplot          - monitor of blendrefine: log-likelihood of the passes
%
% Building
%   dyadbuild         - compile the commands with the host's own mex command
