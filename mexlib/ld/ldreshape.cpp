// Permutation of the variables of an LD factor by exchanges of neighbours,
// and restriction to a target structure.
#include <cmath>
#include <cstring>
#include <utility>

#include "../core/error.h"
#include "../core/limits.h"
#include "ldalgebra.h"

namespace dyad {

void ldswap(double* const* columns, int s, int n) {
  int a = s - 1, b = s;  // 0-based positions of the pair
  double* ca = columns[a];
  double* cb = columns[b];
  for (int r = b + 1; r < n; ++r) std::swap(ca[r], cb[r]);
  double d1 = ca[a], d2 = cb[b], l = ca[b];
  double db = d1 + l * l * d2;
  if (db == 0.0) {
    // No information on the first of the pair (d1 = 0, and l = 0 or
    // d2 = 0): the exchange is the plain exchange of the two rows.
    ca[b] = 0.0;
    ca[a] = d2;
    cb[b] = d1;
    for (int c = 0; c < a; ++c) std::swap(columns[c][a], columns[c][b]);
    return;
  }
  double lnew = l * d2 / db;
  double ratio = d1 / db;
  cb[b] = db;
  ca[b] = lnew;
  ca[a] = ratio * d2;
  for (int c = 0; c < a; ++c) {
    double x = columns[c][a], y = columns[c][b];
    columns[c][a] = y - l * x;
    columns[c][b] = lnew * y + ratio * x;
  }
}

void ldtofront(double* LD, int n, int k) {
  if (n >= MAXPSI) fail("trireshape(298): MAXPSI exceeded, see mexlib\n");
  if (k > n) fail("the variable to move is outside the LD factor");
  double* columns[MAXPSI];
  for (int j = 0; j < n; ++j) columns[j] = LD + static_cast<std::size_t>(j) * static_cast<std::size_t>(n);
  for (int s = k - 1; s >= 1; --s) ldswap(columns, s, n);
}

namespace {

// An item of a structure: (channel, delay) truncated toward zero.
struct Item {
  double chn, del;
};

bool same(const Item& a, const Item& b) { return a.chn == b.chn && a.del == b.del; }

// The items of a 2 x k structure, with the output marker in front when asked.
void items(MatView str, bool marker, Item* out, int* k) {
  const double* s = str.data;
  int c = str.empty() ? 0 : static_cast<int>(str.cols);
  int p = 0;
  if (marker) out[p++] = Item{1000.0, 0.0};
  for (int j = 0; j < c; ++j) out[p++] = Item{std::trunc(s[2 * j]), std::trunc(s[2 * j + 1])};
  *k = p;
}

void structure(MatView str) {
  if (!str.empty() && str.rows != 2) fail("a structure must be a real matrix of two rows");
}

}  // namespace

Matrix ldreshape(MatView LD, MatView strs, MatView strt) {
  if (!LD.square()) fail(NOTSQUARE);
  structure(strs);
  structure(strt);
  if (strt.empty()) {
    if (LD.empty()) fail("LD is empty");
    Matrix one(1, 1);
    one.v[0] = LD.data[0];
    return one;
  }
  std::size_t n = LD.cols;
  std::size_t ks = strs.empty() ? 0 : strs.cols;
  if (ks != n && ks + 1 != n) fail("source structure is incompatible with the LD dimension");
  if (n >= MAXPSI) fail("trireshape(298): MAXPSI exceeded, see mexlib\n");
  if (strt.cols >= MAXPSI) fail("target structure item is not in the source structure");
  bool marker = ks + 1 == n;
  int nks, nkt;
  Item src[MAXPSI], tgt[MAXPSI];
  items(strs, marker, src, &nks);
  items(strt, marker, tgt, &nkt);

  Matrix E(n, n);
  if (n) std::memcpy(E.ptr(), LD.data, n * n * sizeof(double));
  double* e = E.ptr();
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
    ldtofront(e, dim, j + 1);
    Item moved = src[j];
    for (int c = j; c > 0; --c) src[c] = src[c - 1];
    src[0] = moved;
  }
  // Keep the leading kt variables: rotate them so that the first target is
  // last, move the others in front of them, cut the trailing block (the
  // part of V on its variables) and put the first target back in front.
  if (nkt < nks) {
    for (int r = 0; r < nkt - 1; ++r) ldtofront(e, dim, nkt);
    for (int r = 0; r < nks - nkt; ++r) ldtofront(e, dim, nks);
    E = matsub(E.view(), nks - nkt + 1, nks, nks - nkt + 1, nks);
    ldtofront(E.ptr(), nkt, nkt);
  }
  return E;
}

}  // namespace dyad
