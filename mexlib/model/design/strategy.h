// Strategy optimisation: the Riccati recursion of the loss kernels of all
// components of an advisory mixture run backwards over a horizon, the
// component kernels mixed into one kernel at the end of every period, and,
// for a mixture with inputs, the designed input factors read off the final
// component kernels.
//
// State vector and kernels as in riccati.h. Positions 1..no of the data
// record are outputs (the expectation over the system factor, plus the
// divergence from the ideal when the position is flagged); positions
// no+1..s are inputs (the ideal of the input is added and the square is
// completed in the input entry, which minimises the kernel over it). In
// the basic variant every position 1..s is an output and nothing is
// designed.
#ifndef DYAD_MODEL_DESIGN_STRATEGY_H
#define DYAD_MODEL_DESIGN_STRATEGY_H

#include <functional>
#include <vector>

#include "model/design/riccati.h"

namespace dyad {

struct StrategyProblem {
  const DesignMixture* mix = nullptr;  // system factors, ncom x s positions
  int ncom = 0;
  int d = 0;   // state positions, the last the constant
  int s = 0;   // entries of one data record, 0 <= s <= d-1
  int no = 0;  // outputs among them, 0 <= no <= s (the basic variant: no = s)
  bool basic = false;
  // Per position 1..s: the ideal factor of the position (null where none
  // is needed: an output without a divergence term).
  std::vector<const DesignFactor*> ideal;
  // Per position 1..s: whether an output position takes a divergence term.
  std::vector<char> flags;
  int nid = 0;              // number of entries of idealchns
  std::vector<double> ufc;  // ncom normalised user's weights
  // ncom kernels A added at every period start, d*d each, column-major
  // (rows 1..d-s are used); an entry may be empty for a component with
  // ufc(c) = 0 in the full variant.
  std::vector<std::vector<double>> comkern;
  std::vector<double> comconst;  // ncom offsets of the constants
  std::vector<double> kern;      // d*d starting mixed kernel
  double kernconst = 0.0;        // its constant
  long long periods = 200;       // the horizon: periods x steps per period
  long long steps = 1;
  // Called at every period end whose weights fall back to the kernel part
  // alone (no component with a non-zero weight survives the mixing).
  std::function<void()> onfallback;
};

// One designed input factor: component c (1-based), input position i
// (1-based), its coefficients on the state positions i+1..d and its noise
// variance.
struct DesignedFactor {
  int c = 0;
  int i = 0;
  std::vector<double> eth;  // d - i entries
  double cove = 0.0;
};

struct StrategyResult {
  std::vector<std::vector<double>> comkern;  // ncom final kernels, d*d
  std::vector<double> lin;                   // ncom x (d-1), column-major
  std::vector<double> comconst;              // ncom constants
  std::vector<double> kern;                  // d*d mixed kernel
  double kernconst = 0.0;                    // the starting constant
  std::vector<DesignedFactor> designed;      // in the order c, then i
  long long fallbacks = 0;                   // period ends that fell back
};

// Runs the recursion. Fails (dyad::Error) on an inconsistent problem; a
// pending interrupt ends it with "interrupted".
StrategyResult designstrategy(const StrategyProblem& problem);

}  // namespace dyad

#endif
