// The user's component weights proposed from the loss of each component
// run by itself: the Riccati recursion without mixing and without inputs,
// until the kernel constants settle, then weight 1 for the components whose
// constant lies within a factor 101 of the best one, 0 for the others.
#ifndef DYAD_MODEL_DESIGN_WEIGHTS_H
#define DYAD_MODEL_DESIGN_WEIGHTS_H

#include <vector>

#include "model/design/riccati.h"

namespace dyad {

struct WeightsProblem {
  const DesignMixture* mix = nullptr;  // system factors, ncom x s positions
  int ncom = 0;
  int d = 0;  // state positions
  int s = 0;  // entries of one data record, 0 <= s <= d-1
  // Per position 1..s: the ideal factor when the position takes a
  // divergence term, else null.
  std::vector<const DesignFactor*> ideal;
  // ncom starting kernels, d*d each, column-major.
  std::vector<std::vector<double>> kernels;
  // ncom starting values of the convergence test.
  std::vector<double> qold;
  int nout = 0;  // length of the result, at least ncom
  int maxiter = 1000;
};

struct WeightsResult {
  std::vector<double> ufc;  // nout weights, 0 or 1
  std::vector<double> q;    // the ncom kernel constants reached
  int iterations = 0;
  bool diverged = false;  // the largest constant passed 1e30
};

// Runs the recursion (problem.kernels are the working kernels and are
// changed) and returns the weights.
WeightsResult proposeweights(WeightsProblem& problem);

}  // namespace dyad

#endif
