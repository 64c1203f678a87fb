/*
 * Turns raw double arrays into checked values: a weight sum, a clamped count, 1-based positions
 * and per-index char flags. Unusable input ends in a fail call, except that lastcolumnsfactors
 * skips entries out of range. The functions share no state, but in the basic variant
 * divergenceflags indexes straight from the positions idealpositions returns, so that call comes
 * first.
 */
#include "model/design/problem.h"

#include <cmath>
#include <string>

#include "core/error.h"
#include "core/limits.h"

namespace dyad {

const char* const UFCMESSAGE =
    "ufc was not correcly set, define it as a vector\n of a length \"ncom\" having at least one "
    "nonzero element\n or use a function planweights";

double weightsum(const double* ufc, std::size_t nu) {
  double sum = 0.0;
  bool nonzero = false;
  for (std::size_t k = 0; k < nu; ++k) {
    if (!std::isfinite(ufc[k])) fail(UFCMESSAGE);
    if (ufc[k] != 0.0) nonzero = true;
    sum += ufc[k];
  }
  // Weights 1 and -1 pass the nonzero test yet sum to 0; finite weights can also overflow to
  // infinity. With nu = 0, nonzero stays false and this fails too.
  if (!nonzero || sum == 0.0 || !std::isfinite(sum)) fail(UFCMESSAGE);
  return sum;
}

long long horizoncount(double x, const char* message) {
  if (std::isnan(x)) fail(message);
  const double t = std::trunc(x);
  // Clamping first, infinities included, keeps the cast below within long long's range.
  if (t > 1e15) return 1000000000000000LL;
  if (t < -1e15) return -1000000000000000LL;
  return static_cast<long long>(t);
}

std::vector<int> idealpositions(const double* idealchns, std::size_t nid,
                                const double* channels, std::size_t s, bool basic) {
  std::vector<int> idpos(nid);
  for (std::size_t k = 0; k < nid; ++k) {
    const double v = idealchns[k];
    const std::string what = "aMix.states.idealchns(" + std::to_string(k + 1) + ") = " + numtext(v);
    if (basic) {
      // Negated so that NaN fails too. With s = 3, 3.7 passes and truncates to position 3.
      if (!(v >= 1.0 && v < static_cast<double>(s) + 1.0))
        fail(what + " is not a position of the data record (1.." + std::to_string(s) + ")");
      idpos[k] = static_cast<int>(v);
    } else {
      const double x = std::trunc(v);
      // 0 means not found; the first of duplicate channels wins.
      std::size_t at = 0;
      for (std::size_t j = 0; j < s && !at; ++j)
        if (channels[j] == x) at = j + 1;
      if (!at) fail(what + " is not a channel of the data record (aMix.states.xxx)");
      idpos[k] = static_cast<int>(at);
    }
  }
  return idpos;
}

std::vector<char> divergenceflags(const std::vector<int>& idpos, const double* strc,
                                  const double* idealchns, std::size_t nid, std::size_t s,
                                  bool basic) {
  std::vector<char> flags(s, 0);
  if (basic) {
    for (int i : idpos) flags[static_cast<std::size_t>(i - 1)] = 1;
    return flags;
  }
  for (std::size_t k = 0; k < s; ++k) {
    // strc has two rows stored by column, so 2 * k is row 1 of column k.
    const double ch = std::trunc(strc[2 * k]);
    for (std::size_t j = 0; j < nid; ++j)
      if (std::trunc(idealchns[j]) == ch) flags[k] = 1;
  }
  return flags;
}

void checkkernelstore(std::size_t ncom, std::size_t d) {
  const std::size_t most = static_cast<std::size_t>(MAXFAC) * static_cast<std::size_t>(MAXPSI) *
                           static_cast<std::size_t>(MAXPSI);
  const std::size_t values = ncom * d * d;  // no overflow within the bounds above
  if (values > most)
    failf("the kernels of %zu components over %zu state positions would hold %zu values; at "
          "most %zu (MAXFAC kernels of MAXPSI x MAXPSI, see mexlib)",
          ncom, d, values, most);
}

std::vector<char> lastcolumnsfactors(const double* coms, std::size_t mc, std::size_t ny,
                                     std::size_t nsel, std::size_t nf) {
  std::vector<char> reached(nf, 0);
  for (std::size_t j = ny - nsel; j < ny; ++j)
    for (std::size_t i = 0; i < mc; ++i) {
      const double v = coms[i + j * mc];
      // Testing before the cast drops NaN and negatives; with nf = 2, 2.7 marks reached[1].
      if (v >= 1.0 && v < static_cast<double>(nf) + 1.0) reached[static_cast<std::size_t>(v) - 1] = 1;
    }
  return reached;
}

}  // namespace dyad
