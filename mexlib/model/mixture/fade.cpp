// Forgetting of an estimator mixture.
#include "fade.h"

#include "../factor/flatten.h"

namespace dyad {

// Fades the counts, then the used factors' statistics; without an alternative, mu = 0.9 takes a
// count of 10 to 0.01 + 9 = 9.01.
void fademixture(const FadeView& f, double lambda, double mu) {
  const bool alt = f.altdfcs != nullptr;
  for (std::size_t c = 0; c < f.ncom; ++c)
    f.dfcs[c] = (1.0 - mu) * (alt ? f.altdfcs[c] : 0.1) + mu * f.dfcs[c];
  for (std::size_t k = 0; k < f.factor.size(); ++k)
    fadestats(f.factor[k], lambda, alt ? &f.target[k] : nullptr);
}

}  // namespace dyad
