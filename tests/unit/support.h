// Helpers shared by the unit tests: building host arrays, calling commands
// through the own host and checking what they left behind.
#ifndef DYAD_TEST_SUPPORT_H
#define DYAD_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "hostapi.h"

namespace dt {

using dyadhost::Array;

// An m x n matrix from its elements listed row by row (as typed in Octave).
inline Array mat(std::size_t m, std::size_t n, std::initializer_list<double> rowwise) {
  Array a(mxCreateDoubleMatrix(m, n, mxREAL));
  double* p = mxGetPr(a.get());
  std::size_t k = 0;
  for (double v : rowwise) {
    std::size_t i = k / n, j = k % n;
    if (i < m) p[i + j * m] = v;
    ++k;
  }
  return a;
}

inline Array scalar(double v) { return Array(mxCreateDoubleScalar(v)); }
inline Array empty() { return Array(mxCreateDoubleMatrix(0, 0, mxREAL)); }
inline Array str(const char* s) { return Array(mxCreateString(s)); }

inline double at(const mxArray* a, std::size_t i, std::size_t j) {
  return mxGetPr(a)[i + j * mxGetM(a)];
}

inline const mxArray* fieldof(const mxArray* s, const char* name) {
  return mxGetField(s, 0, name);
}

inline std::vector<std::string> fieldnames(const mxArray* s) {
  std::vector<std::string> names;
  for (int k = 0; k < mxGetNumberOfFields(s); ++k) names.push_back(mxGetFieldNameByNumber(s, k));
  return names;
}

// The result of a command call, with its outputs owned.
struct Outcome {
  dyadhost::CallResult r;
  std::vector<Array> out;
  const mxArray* operator[](std::size_t i) const { return out.at(i).get(); }
};

inline Outcome run(const std::string& name, int nlhs, std::vector<const mxArray*> in) {
  static bool dirset = false;
  if (!dirset) {
    dyadhost::setplugindir(DYAD_PLUGIN_DIR);
    dirset = true;
  }
  Outcome o;
  o.r = dyadhost::call(name, nlhs, in);
  for (mxArray* a : o.r.outputs) o.out.emplace_back(a);
  o.r.outputs.clear();
  return o;
}

// Expects a clean success: no leak, no host misuse.
#define EXPECT_CLEAN(o)                                   \
  do {                                                    \
    EXPECT_TRUE((o).r.ok) << "error: " << (o).r.message;  \
    EXPECT_EQ((o).r.leakedArrays, 0);                     \
    EXPECT_EQ((o).r.leakedBlocks, 0);                     \
    EXPECT_EQ((o).r.misuse, 0);                           \
  } while (0)

// Expects the command to end with exactly `msg`, leaving nothing behind.
#define EXPECT_FAILS_WITH(o, msg)                         \
  do {                                                    \
    EXPECT_FALSE((o).r.ok);                               \
    EXPECT_EQ((o).r.message, std::string(msg));           \
    EXPECT_EQ((o).r.leakedArrays, 0);                     \
    EXPECT_EQ((o).r.leakedBlocks, 0);                     \
    EXPECT_EQ((o).r.misuse, 0);                           \
  } while (0)

// Dense helpers for independent checks.
using Dense = std::vector<double>;  // column-major n x n

// V = L'DL of an n x n LD array.
inline Dense ldexpand(const double* ld, int n) {
  Dense V(static_cast<std::size_t>(n * n), 0.0);
  for (int i = 0; i < n; ++i) {
    std::vector<double> l(static_cast<std::size_t>(n), 0.0);
    for (int j = 0; j < i; ++j) l[static_cast<std::size_t>(j)] = ld[i + j * n];
    l[static_cast<std::size_t>(i)] = 1.0;
    double d = ld[i + i * n];
    for (int a = 0; a < n; ++a)
      for (int b = 0; b < n; ++b)
        V[static_cast<std::size_t>(a + b * n)] += d * l[static_cast<std::size_t>(a)] * l[static_cast<std::size_t>(b)];
  }
  return V;
}

// V = U'DU of an n x n UD array.
inline Dense udexpand(const double* ud, int n) {
  Dense V(static_cast<std::size_t>(n * n), 0.0);
  for (int i = 0; i < n; ++i) {
    std::vector<double> u(static_cast<std::size_t>(n), 0.0);
    for (int j = i + 1; j < n; ++j) u[static_cast<std::size_t>(j)] = ud[i + j * n];
    u[static_cast<std::size_t>(i)] = 1.0;
    double d = ud[i + i * n];
    for (int a = 0; a < n; ++a)
      for (int b = 0; b < n; ++b)
        V[static_cast<std::size_t>(a + b * n)] += d * u[static_cast<std::size_t>(a)] * u[static_cast<std::size_t>(b)];
  }
  return V;
}

// Solves A x = b (A n x n column-major) by Gaussian elimination with
// partial pivoting.
inline std::vector<double> solve(Dense A, std::vector<double> b) {
  int n = static_cast<int>(b.size());
  auto a = [&](int i, int j) -> double& { return A[static_cast<std::size_t>(i + j * n)]; };
  for (int c = 0; c < n; ++c) {
    int p = c;
    for (int r = c + 1; r < n; ++r)
      if (std::abs(a(r, c)) > std::abs(a(p, c))) p = r;
    for (int j = 0; j < n; ++j) std::swap(a(c, j), a(p, j));
    std::swap(b[static_cast<std::size_t>(c)], b[static_cast<std::size_t>(p)]);
    for (int r = c + 1; r < n; ++r) {
      double f = a(r, c) / a(c, c);
      for (int j = c; j < n; ++j) a(r, j) -= f * a(c, j);
      b[static_cast<std::size_t>(r)] -= f * b[static_cast<std::size_t>(c)];
    }
  }
  std::vector<double> x(static_cast<std::size_t>(n));
  for (int r = n - 1; r >= 0; --r) {
    double s = b[static_cast<std::size_t>(r)];
    for (int j = r + 1; j < n; ++j) s -= a(r, j) * x[static_cast<std::size_t>(j)];
    x[static_cast<std::size_t>(r)] = s / a(r, r);
  }
  return x;
}

// A random well-conditioned LD factor.
inline std::vector<double> randomld(int n, std::mt19937& g) {
  std::uniform_real_distribution<double> u(-1.0, 1.0), d(0.5, 2.0);
  std::vector<double> ld(static_cast<std::size_t>(n * n), 0.0);
  for (int i = 0; i < n; ++i) {
    ld[static_cast<std::size_t>(i + i * n)] = d(g);
    for (int j = 0; j < i; ++j) ld[static_cast<std::size_t>(i + j * n)] = 0.5 * u(g);
  }
  return ld;
}

inline double maxrel(const Dense& a, const Dense& b) {
  double scale = 0.0, diff = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    scale = std::max(scale, std::abs(b[i]));
    diff = std::max(diff, std::abs(a[i] - b[i]));
  }
  return scale > 0 ? diff / scale : diff;
}

}  // namespace dt

#endif
