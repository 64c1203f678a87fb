// Forgetting of an estimator mixture on a view of its arrays: the counts
// dfcs and the used factors' statistics are pulled toward an alternative
// mixture of the same shape, or toward built-in flat values.
#ifndef DYAD_MODEL_MIXTURE_FADE_H
#define DYAD_MODEL_MIXTURE_FADE_H

#include <cstddef>
#include <vector>

#include "../factor/factor.h"

namespace dyad {

// What forgetting writes and reads, checked by the host layer's reader.
struct FadeView {
  double* dfcs = nullptr;          // the counts, the first ncom of them faded
  std::size_t ncom = 0;
  std::vector<StatsRef> factor;    // the used factors (in the order of states.facs)
  // The alternative: its counts (at least ncom) and, per used factor, the
  // factor at the same position in its Facs; none when altdfcs is null.
  const double* altdfcs = nullptr;
  std::vector<StatsView> target;
};

// dfcs(c) = (1 - mu)*a(c) + mu*dfcs(c) for every component, a(c) the
// alternative's count or 0.1; then every used factor is forgotten with
// rate lambda toward its target (or toward flat statistics).
void fademixture(const FadeView& f, double lambda, double mu);

}  // namespace dyad

#endif
