#include "pointform.h"

#include <cmath>
#include <vector>

#include "../../core/error.h"
#include "../../core/limits.h"
#include "../../ld/ldalgebra.h"
#include "../../ld/ldkernels.h"

namespace dyad {

PointStats topoint(const Matrix& LD, double dfm, std::size_t nyout) {
  if (LD.m != LD.n || LD.m > 0x7fffffff) fail("LD must be a square real matrix");
  int n = static_cast<int>(LD.m);
  if (nyout > LD.m) fail("the number of outputs must lie between 0 and the size of LD");
  int ny = static_cast<int>(nyout), nreg = n - ny;
  std::size_t nr = static_cast<std::size_t>(nreg);

  // L_psi' (unit upper-triangular) and its inverse L_psi^-T.
  Matrix B(nr, nr), Bi(nr, nr);
  for (int c = 0; c < nreg; ++c) {
    B(c, c) = 1.0;
    for (int r = c + 1; r < nreg; ++r) B(c, r) = LD(ny + r, ny + c);
  }
  triuinvraw(B.data(), Bi.data(), nreg);

  PointStats p;
  p.Eth = Matrix(nyout, nr);
  for (int j = 0; j < nreg; ++j)
    for (int i = 0; i < ny; ++i) {
      double s = 0.0;
      for (int k = 0; k < nreg; ++k) s += LD(ny + k, i) * Bi(k, j);
      p.Eth(i, j) = s;
    }
  p.cove = Matrix(nyout, nyout);
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < ny; ++i) p.cove(i, j) = LD(i, j);
  for (int i = 0; i < ny; ++i) p.cove(i, i) /= dfm;

  Matrix psi(nr, nr);
  for (int j = 0; j < nreg; ++j)
    for (int i = 0; i < nreg; ++i) psi(i, j) = LD(ny + i, ny + j);
  std::vector<double> work(2 * nr * nr + nr);
  p.Cth = Matrix(nr, nr);
  ldreciprocalraw(psi.data(), p.Cth.data(), nreg, work.data());
  return p;
}

Matrix fromPoint(const Matrix& Eth, const Matrix& Cth, const Matrix& cove, double dfm) {
  if (cove.m != cove.n || cove.m > 0x7fffffff) fail("cove must be a square matrix");
  if (Eth.empty()) {
    // No regressors: the output block alone, its D_y scaled back by dfm.
    Matrix R = cove;
    for (std::size_t i = 0; i < R.m; ++i) R(i, i) *= dfm;
    return R;
  }
  if (Eth.m > 0x7fffffff || Eth.n > 0x7fffffff) fail("Eth is too large");
  std::size_t ny = Eth.m, nreg = Eth.n, n = ny + nreg;
  if (cove.m != ny) fail("cove must be square with one row per row of Eth");
  if (Cth.m != nreg || Cth.n != nreg) fail("Cth must be square with one row per column of Eth");

  Matrix R(n, n);
  for (std::size_t j = 0; j < ny; ++j)
    for (std::size_t i = 0; i < ny; ++i) R(i, j) = cove(i, j);
  for (std::size_t i = 0; i < ny; ++i) R(i, i) *= dfm;

  // V_psipsi = Cth^-1: the columns of Lc^-1 weighted by 1/Dc_i.
  Matrix Lt(nreg, nreg), W(nreg, nreg), P(nreg, nreg);
  for (std::size_t j = 0; j < nreg; ++j) {
    Lt(j, j) = 1.0;
    for (std::size_t i = j + 1; i < nreg; ++i) Lt(j, i) = Cth(i, j);
  }
  int nr = static_cast<int>(nreg);
  triuinvraw(Lt.data(), W.data(), nr);
  for (std::size_t i = 0; i < nreg; ++i) {
    double d = Cth(i, i);
    W(i, i) = d > TINY ? 1.0 / d : 0.0;
  }
  std::vector<double> row(nreg);
  ldrefactorraw(W.data(), P.data(), nr, row.data());
  for (std::size_t j = 0; j < nreg; ++j)
    for (std::size_t i = 0; i < nreg; ++i) R(ny + i, ny + j) = P(i, j);

  // L_psiy = L_psi * Eth'.
  for (std::size_t i = 0; i < nreg; ++i) P(i, i) = 1.0;
  for (std::size_t c = 0; c < ny; ++c)
    for (std::size_t i = 0; i < nreg; ++i) {
      double s = 0.0;
      for (std::size_t k = 0; k < nreg; ++k) s += P(i, k) * Eth(c, k);
      R(ny + i, c) = s;
    }
  return R;
}

namespace {

// An item of a structure: (channel, delay) truncated toward zero.
struct Item {
  double chn, del;
};

bool same(const Item& a, const Item& b) { return a.chn == b.chn && a.del == b.del; }

// The items of a 2 x k structure, with the output marker in front when asked.
std::vector<Item> items(const Matrix& str, bool marker) {
  std::vector<Item> out;
  if (marker) out.push_back(Item{1000.0, 0.0});
  for (std::size_t j = 0, c = strcols(str); j < c; ++j)
    out.push_back(Item{std::trunc(str(0, j)), std::trunc(str(1, j))});
  return out;
}

void checkstructure(const Matrix& str) {
  if (!str.empty() && str.m != 2) fail("a structure must be a real matrix of two rows");
}

}  // namespace

Matrix reshapeld(const Matrix& LD, const Matrix& strs, const Matrix& strt) {
  if (LD.m != LD.n) fail("LD must be a square real matrix");
  checkstructure(strs);
  checkstructure(strt);
  if (strt.empty()) {
    if (LD.empty()) fail("LD is empty");
    return Matrix(1, 1, LD.data());
  }
  std::size_t n = LD.n;
  std::size_t ks = strcols(strs);
  if (ks != n && ks + 1 != n) fail("source structure is incompatible with the LD dimension");
  if (n >= static_cast<std::size_t>(MAXPSI)) fail("trireshape(298): MAXPSI exceeded, see mexlib\n");
  if (strt.n >= static_cast<std::size_t>(MAXPSI)) fail("target structure item is not in the source structure");
  bool marker = ks + 1 == n;
  std::vector<Item> src = items(strs, marker), tgt = items(strt, marker);
  int nks = static_cast<int>(src.size()), nkt = static_cast<int>(tgt.size());

  Matrix E = LD;
  int dim = static_cast<int>(n);
  // Bring the targets to the front, the last first, so that they end in
  // target order. Positions 1 .. placed already hold targets and are not
  // searched again: a target named twice needs two source items.
  for (int t = nkt - 1, placed = 0; t >= 0; --t, ++placed) {
    int j = -1;
    for (int c = nks - 1; c >= placed; --c)
      if (same(src[c], tgt[t])) {
        j = c;
        break;
      }
    if (j < 0) fail("target structure item is not in the source structure");
    ldtofront(E.data(), dim, j + 1);
    Item moved = src[j];
    for (int c = j; c > 0; --c) src[c] = src[c - 1];
    src[0] = moved;
  }
  // Keep the leading kt variables: rotate them so that the first target is
  // last, move the others in front of them, cut the trailing block (the
  // part of V on its variables) and put the first target back in front.
  if (nkt < nks) {
    for (int r = 0; r < nkt - 1; ++r) ldtofront(E.data(), dim, nkt);
    for (int r = 0; r < nks - nkt; ++r) ldtofront(E.data(), dim, nks);
    std::size_t off = static_cast<std::size_t>(nks - nkt), kt = static_cast<std::size_t>(nkt);
    Matrix S(kt, kt);
    for (std::size_t j = 0; j < kt; ++j)
      for (std::size_t i = 0; i < kt; ++i) S(i, j) = E(off + i, off + j);
    ldtofront(S.data(), nkt, nkt);
    return S;
  }
  return E;
}

}  // namespace dyad
