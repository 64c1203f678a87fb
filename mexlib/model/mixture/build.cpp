/*
 * Works out the tables a mixture needs from its factors and component table. Factor and component
 * numbers leave here 1-based and stored as doubles, while the table itself holds 0-based indices,
 * hence the added ones. Only ChannelSets carries state, growing with each addregressors call; the
 * free functions work on their arguments alone.
 */
#include "build.h"

#include <cmath>

#include "../../core/error.h"

namespace dyad {

namespace {

bool contains(const std::vector<double>& v, double x) {
  for (double e : v)
    if (e == x) return true;
  return false;
}

}  // namespace

std::vector<double> ascendingdistinct(const double* v, std::size_t n) {
  // Selection of the next larger value; the bounds keep +-1e100 and beyond
  // (and NaN, which compares false) out of the result.
  std::vector<double> taken;
  double last = -1e100;
  // Each pass takes the smallest value strictly above last, so duplicates collapse: 3, 1, 3 gives
  // 1, then 3, and a third pass finds nothing and ends the loop.
  for (;;) {
    bool found = false;
    double best = 1e100;
    for (std::size_t i = 0; i < n; ++i)
      if (v[i] > last && v[i] < best) {
        best = v[i];
        found = true;
      }
    if (!found) break;
    taken.push_back(best);
    last = best;
  }
  return taken;
}

std::vector<double> usedfactors(const ComponentTable& t) {
  std::vector<double> used(t.index.size());
  for (std::size_t i = 0; i < used.size(); ++i) used[i] = static_cast<double>(t.index[i] + 1);
  return ascendingdistinct(used.data(), used.size());
}

std::vector<std::vector<double>> factorusers(const ComponentTable& t, std::size_t nfac) {
  std::vector<std::vector<double>> users(nfac);
  // Components are visited in ascending order, so comparing with the last entry is enough to catch
  // a repeat.
  for (std::size_t c = 0; c < t.ncom; ++c)
    for (std::size_t j = 0; j < t.nf; ++j) {
      std::size_t f = t.at(c, j);
      // A component that names a factor twice is one user of it.
      if (f < nfac && (users[f].empty() || users[f].back() != static_cast<double>(c + 1)))
        users[f].push_back(static_cast<double>(c + 1));
    }
  return users;
}

void ChannelSets::addregressors(const double* str, std::size_t n) {
  // The length counts the constant regressor too, unlike the channels and delays below.
  if (n > longeststr_) longeststr_ = n;
  for (std::size_t k = 0; k < n; ++k) {
    double ch = str[2 * k];
    if (ch == 0.0) continue;
    if (!contains(modelled_, ch) && !contains(notmodelled_, ch)) {
      // Inserting before the first larger channel keeps the list ascending: 5 goes between 2 and
      // 7.
      std::size_t at = 0;
      while (at < notmodelled_.size() && notmodelled_[at] < ch) ++at;
      notmodelled_.insert(notmodelled_.begin() + static_cast<std::ptrdiff_t>(at), ch);
    }
    double d = std::trunc(str[2 * k + 1]);
    if (d > maxdelay_) maxdelay_ = d;
  }
}

std::vector<double> cumulatedprobabilities(const double* dfcs, std::size_t ncom) {
  double sum = 0.0;
  for (std::size_t c = 0; c < ncom; ++c) sum += dfcs[c];
  // Counts 1 and 3 give a scale of 0.25 and the sums 0.25 and 1.
  double scale = 1.0 / sum, acc = 0.0;
  std::vector<double> cum(ncom);
  for (std::size_t c = 0; c < ncom; ++c) {
    acc += dfcs[c];
    cum[c] = acc * scale;
  }
  return cum;
}

void orderrow(const double* coms, std::size_t ncom, std::size_t nf, std::size_t r,
              const double* positions, double* sorted) {
  for (std::size_t j = 0; j < nf; ++j) {
    double p = positions[j];
    // Written as a negation so that NaN is refused as well, before the cast to an index.
    if (!(p >= 1.0 && p <= static_cast<double>(nf))) fail("factor ordering failed");
    sorted[r + j * ncom] = coms[r + (static_cast<std::size_t>(p) - 1) * ncom];
  }
}

void splitcovariance(double* cth, std::size_t m, std::size_t n, double* sqrtdiag) {
  std::size_t d = m < n ? m : n;
  for (std::size_t i = 0; i < d; ++i) {
    // The root has to be taken before the diagonal entry is overwritten with 1.
    sqrtdiag[i] = std::sqrt(cth[i + i * m]);
    cth[i + i * m] = 1.0;
  }
}

}  // namespace dyad
