// Projection of a reduced canonical form into chained regressions, and the
// evaluation of a projected component on one variable vector.
#include "projection.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "../../core/error.h"
#include "../../core/interrupt.h"

namespace dyad {
namespace project {

namespace {

const char* const BADCOUNTS = "channel counts do not match the canonical form";
const char* const MISMATCH = "projected factor does not match the auxiliary cell";
const char* const BADPOSITION = "projected factor refers to a variable outside the auxiliary cell";

// Copies column c of the 2-row list s to the end of out.
void pushcolumn(std::vector<double>& out, const double* s, std::size_t c) {
  out.push_back(s[2 * c]);
  out.push_back(s[2 * c + 1]);
}

// A stored 1-based position as a 0-based index into n values, or the error.
std::size_t position(double p, std::size_t n) {
  if (!std::isfinite(p)) fail(BADPOSITION);
  double t = std::trunc(p);
  if (t < 1.0 || t > static_cast<double>(n)) fail(BADPOSITION);
  return static_cast<std::size_t>(t) - 1;
}

}  // namespace

namespace {

// Sorts v ascending (no NaN in it) and answers interrupts as it goes: runs
// of RUN values are sorted, then merged pairwise, polling between runs and
// within merges, so that even a long sort ends promptly on Ctrl-C.
void sortpolled(std::vector<double>& v, InterruptPoll& poll) {
  constexpr std::size_t RUN = 4096;
  const std::size_t n = v.size();
  for (std::size_t s = 0; s < n; s += RUN) {
    std::sort(v.begin() + static_cast<std::ptrdiff_t>(s),
              v.begin() + static_cast<std::ptrdiff_t>(std::min(s + RUN, n)));
    poll(RUN);
  }
  if (n <= RUN) return;
  std::vector<double> w(n);
  for (std::size_t width = RUN; width < n; width *= 2) {
    for (std::size_t lo = 0; lo < n; lo += 2 * width) {
      const std::size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
      std::size_t i = lo, j = mid, k = lo;
      while (i < mid && j < hi) {
        w[k++] = v[j] < v[i] ? v[j++] : v[i++];
        if (k % RUN == 0) poll(RUN);
      }
      std::copy(v.begin() + static_cast<std::ptrdiff_t>(i), v.begin() + static_cast<std::ptrdiff_t>(mid),
                w.begin() + static_cast<std::ptrdiff_t>(k));
      k += mid - i;
      std::copy(v.begin() + static_cast<std::ptrdiff_t>(j), v.begin() + static_cast<std::ptrdiff_t>(hi),
                w.begin() + static_cast<std::ptrdiff_t>(k));
      poll(hi - lo);
    }
    v.swap(w);
  }
}

}  // namespace

std::vector<double> setdelta(const double* a, std::size_t na, const double* b, std::size_t nb) {
  // An element of a is kept unless it equals (==) an element of b: NaN
  // equals nothing, so a NaN of a is always kept and a NaN of b removes
  // nothing, and -0 and 0 are equal. The values of b, NaN left out, are
  // sorted once and each element of a is looked up by bisection.
  InterruptPoll poll;
  std::vector<double> keys;
  keys.reserve(nb);
  for (std::size_t j = 0; j < nb; ++j) {
    if (!std::isnan(b[j])) keys.push_back(b[j]);
    poll();
  }
  sortpolled(keys, poll);
  std::vector<double> out;
  for (std::size_t i = 0; i < na; ++i) {
    const double x = a[i];
    const bool found = !std::isnan(x) && std::binary_search(keys.begin(), keys.end(), x);
    if (!found) out.push_back(x);
    poll();
  }
  return out;
}

Projection projectform(const ReducedForm& form, std::size_t m, std::size_t np, std::size_t nc) {
  const std::size_t ny = form.ny, ncol = form.ncol;
  if (m + np + nc != ny || ncol < ny || !form.E || !form.cove || !form.str) fail(BADCOUNTS);
  auto E = [&](std::size_t r, std::size_t c) { return form.E[r + c * ny]; };
  auto v = [&](std::size_t r) { return form.cove[r + r * ny]; };

  Projection p;
  p.factors.resize(ny);
  // Other channels: each on the variables after it that it really uses.
  for (std::size_t r = 0; r < m; ++r) {
    ProjectedFactor& f = p.factors[r];
    f.ychn = form.str[2 * r];
    f.cove = v(r);
    for (std::size_t c = r + 1; c < ncol; ++c)
      if (std::fabs(E(r, c)) > COEFTINY) {
        pushcolumn(f.str, form.str, c);
        f.eth.push_back(E(r, c));
      }
  }

  // The reduced list: the predicted channels, the channels in condition,
  // then the regressors.
  const std::size_t g = np + nc, ncolR = ncol - m;
  p.ncolR = ncolR;
  const double* S0 = form.str + 2 * m;
  p.S.assign(S0, S0 + 2 * ncolR);
  for (std::size_t k = 0; k < g; ++k) {
    const std::size_t r = m + k;
    ProjectedFactor& f = p.factors[r];
    f.ychn = S0[2 * k];
    f.cove = v(r);
    auto take = [&](std::size_t c) {
      pushcolumn(f.str, S0, c);
      f.eth.push_back(E(r, m + c));
      f.pstr.push_back(static_cast<double>(c + 1));
    };
    // The later channels always, so that the evaluation finds their
    // coefficients in a fixed place.
    for (std::size_t c = k + 1; c < g; ++c) take(c);
    bool any = false;
    for (std::size_t c = g; c < ncolR; ++c)
      if (std::fabs(E(r, m + c)) > COEFTINY) {
        take(c);
        any = true;
      }
    if (!any)
      for (std::size_t c = g; c < ncolR; ++c) take(c);
  }

  p.V.assign(np * np, 0.0);
  for (std::size_t k = 0; k < np; ++k) p.V[k + k * np] = v(m + k);
  for (std::size_t c = 0; c < ncolR; ++c)
    if (S0[2 * c] > 0.0 && S0[2 * c + 1] > 0.0) p.W.push_back(static_cast<double>(c + 1));
  for (std::size_t c = np; c < g; ++c) p.Q.push_back(static_cast<double>(c + 1));
  for (std::size_t c = g; c < ncolR; ++c)
    if (S0[2 * c] > 0.0 && S0[2 * c + 1] == 0.0) {
      p.Q.push_back(static_cast<double>(c + 1));
      p.zerodelayed.push_back(S0[2 * c]);
    }
  return p;
}

void upperinverse(const double* A, std::size_t n, double* R) {
  if (n == 0) fail("inversion of empty matrix");
  for (std::size_t k = 0; k < n * n; ++k) R[k] = 0.0;
  if (n == 1) {
    R[0] = 1.0 / A[0];
    return;
  }
  for (std::size_t i = 0; i < n; ++i) {
    double d = A[i + i * n];
    R[i + i * n] = std::fabs(d) < COEFTINY ? 0.0 : 1.0 / d;
  }
  for (std::size_t k = 1; k < n; ++k)
    for (std::size_t i = 0; i + k < n; ++i) {
      std::size_t j = i + k;
      double sum = 0.0;
      for (std::size_t q = i + 1; q <= j; ++q) sum += A[i + q * n] * R[q + j * n];
      R[i + j * n] = -R[i + i * n] * sum;
    }
}

Forecast forecast(std::vector<double>& x, const std::vector<ForecastFactor>& f, std::size_t np,
                  std::size_t nc, const double* V) {
  const std::size_t ncolR = x.size();
  if (f.size() != np + nc || np + nc > ncolR || (np > 0 && !V)) fail(MISMATCH);
  // Every factor checked before anything is computed: its positions lie in
  // x, and a predicted channel's first coefficients are those of the
  // predicted channels after it, in order.
  for (std::size_t k = 0; k < f.size(); ++k) {
    const ForecastFactor& F = f[k];
    if (F.n > 0 && (!F.eth || !F.pstr)) fail(MISMATCH);
    for (std::size_t i = 0; i < F.n; ++i) position(F.pstr[i], ncolR);
    if (k < np) {
      std::size_t later = np - 1 - k;
      if (F.n < later) fail(MISMATCH);
      for (std::size_t i = 0; i < later; ++i)
        if (position(F.pstr[i], ncolR) != k + 1 + i) fail(MISMATCH);
    }
    if (F.hasconst && ncolR == 0) fail(MISMATCH);
  }
  auto regress = [&](const ForecastFactor& F) {
    if (F.hasconst) x[ncolR - 1] = F.constant;
    double sum = 0.0;
    for (std::size_t i = 0; i < F.n; ++i) sum += F.eth[i] * x[position(F.pstr[i], ncolR)];
    return sum;
  };

  Forecast out;
  // Predicted values from the last predicted channel to the first: each
  // regression finds the predictions of the later ones already in x.
  std::vector<double> M(np * np, 0.0);  // I - B, B the couplings between them
  for (std::size_t k = np; k-- > 0;) {
    x[k] = regress(f[k]);
    M[k + k * np] = 1.0;
    for (std::size_t i = 0; i + k + 1 < np; ++i) M[k + (k + 1 + i) * np] = -f[k].eth[i];
  }

  // Score of the given values of the channels in condition: their joint
  // log-density under the chain of their regressions, each evaluated at the
  // given values of the later ones.
  out.scale = 1.0;
  for (std::size_t c = nc; c-- > 0;) {
    const ForecastFactor& F = f[np + c];
    if (!(F.cove > 0.0) || !std::isfinite(F.cove))
      fail("noise variance of a channel in condition is not positive");
    double zhat = regress(F);
    double e = x[np + c] - zhat;
    out.scale -= e * e / (2.0 * F.cove);
    out.scale -= std::log(F.cove) / 2.0;
  }

  // The joint noise covariance inv(M) * V * inv(M)' in packed form: the
  // unit lower triangle of inv(M)' below the diagonal, V's diagonal on it.
  out.cove.assign(np * np, 0.0);
  if (np == 1) {
    out.cove[0] = V[0];
  } else if (np >= 2) {
    std::vector<double> Mi(np * np);
    upperinverse(M.data(), np, Mi.data());
    for (std::size_t r = 0; r < np; ++r)
      for (std::size_t c = 0; c < r; ++c) out.cove[r + c * np] = Mi[c + r * np];
    for (std::size_t k = 0; k < np; ++k) out.cove[k + k * np] = V[k + k * np];
  }
  out.eth.assign(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(np));
  return out;
}

}  // namespace project
}  // namespace dyad
