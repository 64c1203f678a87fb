// Permutation of the variables of an LD factor by exchanges of neighbours,
// and restriction to a target structure.
#include <cmath>
#include <utility>

#include "../core/limits.h"
#include "../mex/boundary.h"
#include "dydr.h"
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

void ldtofront(mxArray* LD, int k) {
  const char* bad = "LD must be a square real matrix";
  double* ld = mutabledoubles(LD, bad);
  if (rows(LD) != cols(LD)) fail(bad);
  if (rows(LD) >= MAXPSI) fail("trireshape(298): MAXPSI exceeded, see mexlib\n");
  ldtofront(ld, static_cast<int>(rows(LD)), k);
}

namespace {

// An item of a structure: (channel, delay) truncated toward zero.
struct Item {
  double chn, del;
};

bool same(const Item& a, const Item& b) { return a.chn == b.chn && a.del == b.del; }

// The items of a 2 x k structure, with the output marker in front when asked.
void items(const mxArray* str, bool marker, Item* out, int* k) {
  const double* s = mxGetPr(str);
  int c = matempty(str) ? 0 : static_cast<int>(cols(str));
  int p = 0;
  if (marker) out[p++] = Item{1000.0, 0.0};
  for (int j = 0; j < c; ++j) out[p++] = Item{std::trunc(s[2 * j]), std::trunc(s[2 * j + 1])};
  *k = p;
}

const mxArray* structure(const mxArray* str) {
  const char* bad = "a structure must be a real matrix of two rows";
  doubles(str, bad);
  if (!matempty(str) && rows(str) != 2) fail(bad);
  return str;
}

}  // namespace

ArrayPtr ldreshape(const mxArray* LD, const mxArray* strs, const mxArray* strt) {
  const char* bad = "LD must be a square real matrix";
  const double* ld = doubles(LD, bad);
  if (rows(LD) != cols(LD)) fail(bad);
  structure(strs);
  structure(strt);
  if (matempty(strt)) {
    if (matempty(LD)) fail("LD is empty");
    return newscalar(ld[0]);
  }
  std::size_t n = cols(LD);
  std::size_t ks = matempty(strs) ? 0 : cols(strs);
  if (ks != n && ks + 1 != n) fail("source structure is incompatible with the LD dimension");
  if (n >= MAXPSI) fail("trireshape(298): MAXPSI exceeded, see mexlib\n");
  if (cols(strt) >= MAXPSI) fail("target structure item is not in the source structure");
  bool marker = ks + 1 == n;
  int nks, nkt;
  Item src[MAXPSI], tgt[MAXPSI];
  items(strs, marker, src, &nks);
  items(strt, marker, tgt, &nkt);

  ArrayPtr E = deepcopy(LD);
  double* e = mxGetPr(E.get());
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
    E = matsub(E.get(), nks - nkt + 1, nks, nks - nkt + 1, nks);
    ldtofront(mxGetPr(E.get()), nkt, nkt);
  }
  return E;
}

}  // namespace dyad
