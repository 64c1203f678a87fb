/*
 * Moves factors and matrix ARX components between statistics and point form, and between one
 * component and a row of single-channel factors. The four form conversions share a pattern: check
 * shapes, convert the numbers, create a default record of the target form, then overwrite its
 * values, dfm and predictor type. Splitting several channels goes through the statistics, where
 * each factor is a trailing block of LD, while joining goes through the canonical form.
 * chaincovariance relies on the column layout that ischain tests for.
 */
#include "convert.h"

#include <cmath>

#include "../../core/error.h"
#include "../factor/create.h"
#include "canonical.h"
#include "pointform.h"

namespace dyad {

namespace {

const char* const NOTNUMBER = "invalid output channel: a number is expected";
const char* const BADCHANNEL = "invalid output channel: it as to be natural number";
const char* const INVALID = "invalid structure component in arxc2fac";

// The point form of LD statistics of ny outputs. With no regressors there
// is nothing to invert: cove is the LD with its diagonal divided by dfm,
// and Eth, Cth are empty.
PointStats pointof(const Matrix& LD, double dfm, std::size_t ny) {
  if (LD.rows > ny) return topoint(LD, dfm, ny);
  PointStats p;
  p.cove = LD;
  // Only the diagonal is scaled; the entries off it stay as they are. With dfm = 4, a diagonal
  // value of 2 becomes a variance of 0.5.
  for (std::size_t i = 0; i < ny && i < p.cove.rows; ++i) p.cove(i, i) /= dfm;
  return p;
}

// The statistics from a point form; an empty Cth with regressors present
// stands for the flat 1e10 * I.
Matrix statsof(const Matrix& Eth, const Matrix& Cth, const Matrix& cove, double dfm) {
  if (Cth.empty() && Eth.cols > 0) return fromPoint(Eth, diagonal(Eth.cols, 1e10), cove, dfm);
  return fromPoint(Eth, Cth, cove, dfm);
}

bool predictor(double type, double code) { return std::trunc(type) == code; }

}  // namespace

// Only element counts are compared, so the target's rows and columns stand even if the source is
// shaped differently. Skipping empty matrices lets records without regressors pass through the
// same calls.
void copyinto(Matrix& dst, const Matrix& src) {
  if (dst.size() == 0 || src.size() == 0) return;
  if (dst.size() != src.size()) fail("copyfield: source and target different");
  dst.v = src.v;
}

PointFactor factortopoint(const Factor& f, const char* bad) {
  std::size_t n = strcols(f.str);
  if (!f.str.empty() && f.str.rows != 2) fail(bad);
  // The extra row and column belong to the output, which comes before the n regressors.
  if (f.LD.rows != n + 1 || f.LD.cols != n + 1) fail(bad);
  PointStats p = pointof(f.LD, f.dfm, 1);
  int ychn = truncint(f.ychn, NOTNUMBER);
  checkregressors(ychn, f.str);
  PointFactor g = createpointfactor(ychn, f.str, creationdefaults(nullptr));
  copyinto(g.Eth, p.Eth);
  copyinto(g.Cth, p.Cth);
  // The creation has set a default dfm and the non-predictor type, so both have to be carried over
  // from the source.
  g.dfm = f.dfm;
  copyinto(g.cove, p.cove);
  if (predictor(f.type, 101)) g.type = 102;
  return g;
}

Factor factortostats(const PointFactor& f, const char* bad) {
  std::size_t n = strcols(f.str);
  if (!f.str.empty() && f.str.rows != 2) fail(bad);
  if (f.cove.size() != 1 || f.Eth.size() != n || (n > 0 && f.Eth.rows != 1)) fail(bad);
  if (!f.Cth.empty() && (f.Cth.rows != n || f.Cth.cols != n)) fail(bad);
  Matrix LD = statsof(f.Eth, f.Cth, f.cove, f.dfm);
  // NaN is caught here to give it its own message before checkfactorargs sees the channel.
  if (std::isnan(f.ychn)) fail(BADCHANNEL);
  int ychn = checkfactorargs(f.ychn, f.str);
  Factor g = createfactor(ychn, f.str, creationdefaults(nullptr));
  copyinto(g.LD, LD);
  g.dfm = f.dfm;
  if (predictor(f.type, 102)) g.type = 101;
  return g;
}

PointComponent componenttopoint(const Component& c, const char* bad) {
  std::size_t ny = c.ychns.cols, nreg = strcols(c.str), dim = ny + nreg;
  if (ny == 0) fail(bad);
  if (c.LD.rows != dim || c.LD.cols != dim) fail(bad);
  PointStats p = pointof(c.LD, c.dfm, ny);
  PointComponent g = createpointcomponent(c.ychns, c.str);
  copyinto(g.Eth, p.Eth);
  copyinto(g.Cth, p.Cth);
  g.dfm = c.dfm;
  copyinto(g.cove, p.cove);
  if (predictor(c.type, 113)) g.type = 114;
  return g;
}

Component componenttostats(const PointComponent& c, const char* bad) {
  std::size_t ny = c.ychns.cols, nreg = strcols(c.str);
  if (ny == 0) fail(bad);
  if (c.cove.rows != ny || c.cove.cols != ny) fail(bad);
  // Without regressors just the element count of Eth matters, so its row count is not tested.
  if (nreg > 0 ? (c.Eth.rows != ny || c.Eth.cols != nreg) : c.Eth.size() != 0) fail(bad);
  if (!c.Cth.empty() && (c.Cth.rows != nreg || c.Cth.cols != nreg)) fail(bad);
  Matrix LD = statsof(c.Eth, c.Cth, c.cove, c.dfm);
  Component g = createcomponent(c.ychns, c.str);
  copyinto(g.LD, LD);
  g.dfm = c.dfm;
  if (predictor(c.type, 114)) g.type = 113;
  return g;
}

// Factor i predicts channel i from the later channels at delay 0 and the common regressors. The
// number of channels is read from the rows of Eth, so Eth must keep its ny rows even when it has
// no columns.
std::vector<PointFactor> splitcomponent(const PointComponent& c) {
  double t = std::trunc(c.type);
  if (t != 14.0 && t != 114.0) fail(INVALID);
  bool pred = t == 114.0;
  std::size_t ny = c.Eth.rows, nreg = c.Eth.cols;
  if (strcols(c.str) != nreg) fail("incompatible dimensions of Eth and str in arxc2fac");
  if (c.cove.rows != ny || c.cove.cols != ny)
    fail("noise covariance incompatible with the number of channels in arxc2fac");
  // Stricter than componenttostats: an empty Cth is refused here when there are regressors.
  if (c.Cth.rows != nreg || c.Cth.cols != nreg)
    fail("parameter covariance incompatible with parameter size in arxc2fac");
  if (ny == 0 || c.ychns.size() != ny)
    fail("modelled channels incompatible with the rows of Eth in arxc2fac");
  if (nreg > 0 && c.str.rows != 2) fail(INVALID);
  const double* y = c.ychns.data();

  // A single channel is already one factor, so its point values are copied directly without a trip
  // through the statistics.
  if (ny == 1) {
    int ychn = truncint(y[0], NOTNUMBER);
    checkregressors(ychn, c.str);
    PointFactor f = createpointfactor(ychn, c.str, creationdefaults(nullptr));
    copyinto(f.Eth, c.Eth);
    copyinto(f.cove, c.cove);
    copyinto(f.Cth, c.Cth);
    f.dfm = c.dfm;
    if (pred) f.type = 102;
    return {f};
  }

  Component stats = componenttostats(c, A2A_COMPONENT);
  const Matrix& LD = stats.LD;
  std::size_t dim = ny + nreg;
  if (LD.rows != dim) fail(A2A_COMPONENT);
  // The extended structure: the channels after the first at delay 0, then
  // the common regressors.
  std::size_t next = ny - 1 + nreg;
  std::vector<double> S(2 * next);
  for (std::size_t k = 1; k < ny; ++k) {
    S[2 * (k - 1)] = y[k];
    S[2 * (k - 1) + 1] = 0.0;
  }
  for (std::size_t j = 0; j < 2 * nreg; ++j) S[2 * (ny - 1) + j] = c.str.v[j];

  std::vector<PointFactor> out;
  for (std::size_t i = 0; i < ny; ++i) {
    // Each step drops one leading channel from both the structure and LD, keeping nb = ns + 1 as
    // factortopoint requires. With ny = 3 and nreg = 2, next is 4 and dim is 5: the first factor
    // has 4 regressors and a 5 x 5 block, the last has 2 and a 3 x 3 block.
    std::size_t ns = next - i, nb = dim - i;
    Matrix fs(2, ns, S.data() + 2 * i);
    Matrix block(nb, nb);
    for (std::size_t q = 0; q < nb; ++q)
      for (std::size_t r = 0; r < nb; ++r) block(r, q) = LD(i + r, i + q);
    int ychn = truncint(y[i], INVALID);
    Factor f = adoptfactor(ychn, std::move(fs), std::move(block), c.dfm);
    if (pred) f.type = 101;
    out.push_back(factortopoint(f, A2A_FACTOR));
  }
  return out;
}

PointComponent joinfactors(const std::vector<PointFactor>& facs) {
  // membernormal refuses an empty row, and sets inorder to 0 if, say, the factor for channel 2
  // follows that for channel 1 and uses (1, 0).
  int inorder = 1;
  Canonical K = membernormal(facs, &inorder);
  // A factor uses, at delay 0, a channel modelled before it: the form has
  // equations below its diagonal, which the solution for the channels does
  // not read. Re-triangularising it (keeping the channel order) gives
  // equations for the same joint model that it can solve.
  if (!inorder) K = reducenormal(K, {});
  return fromnormal(K);
}

// An empty row is no chain, while a single factor is one. For a first structure (2, 0), (3, 0),
// (0, 1), the second factor must model channel 2 on (3, 0), (0, 1) and the third channel 3 on (0,
// 1).
bool ischain(const std::vector<PointFactor>& facs) {
  std::size_t nf = facs.size();
  if (nf == 0) return false;
  const Matrix& s1 = facs[0].str;
  std::size_t n1 = strcols(s1);
  for (std::size_t k = 2; k <= nf; ++k) {
    const Matrix& sk = facs[k - 1].str;
    std::size_t nk = strcols(sk);
    // The size test on n1 comes before the read of s1 and the subtraction n1 - (k - 1), which
    // would otherwise go out of range. A later factor without regressors also ends the chain.
    if (nk == 0 || n1 < k - 1) return false;
    if (s1.v[2 * (k - 2)] != facs[k - 1].ychn) return false;
    if (nk != n1 - (k - 1)) return false;
    for (std::size_t j = 1; j <= nk; ++j) {
      std::size_t col = k - 1 + j;  // 1-based column of s1
      if (sk.v[2 * (j - 1)] != s1.v[2 * (col - 1)] || sk.v[2 * (j - 1) + 1] != s1.v[2 * (col - 1) + 1])
        return false;
    }
  }
  return true;
}

// The first factor needs at least ny - 1 regressors, or the unsigned column count of R would wrap;
// ischain on ny factors ensures this. The first ny - 1 columns are the other channels, and R
// leaves them out. An empty Cth in f1 enters as the flat covariance that statsof supplies.
Matrix chaincovariance(const PointFactor& f1, std::size_t ny) {
  const Matrix& s1 = f1.str;
  std::size_t n1 = strcols(s1);
  Matrix R(2, n1 - (ny - 1), s1.data() + 2 * (ny - 1));
  Factor st = factortostats(f1, A2A_FACTOR);
  Matrix LD = reshapeld(st.LD, s1, R);
  return topoint(LD, st.dfm, 1).Cth;
}

}  // namespace dyad
