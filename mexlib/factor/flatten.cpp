/*
 * Forgets part of a factor's statistics by weighting them with lambda and adding a share of a
 * target factor or of the built-in defaults of letter 'b'. Each operation first turns the records
 * into checked raw pointers, then changes the factor in place through them. With a target,
 * widening and fading both go through factorblend; without one they differ in how much they add to
 * the diagonal.
 */
#include "flatten.h"

#include <cmath>

#include "../ld/dydr.h"
#include "create.h"

namespace dyad {

namespace {

const char* const NOTFACTOR = "invalid factor: a structure is expected";
const char* const BADLD = "invalid LD of a factor";
const char* const BADDFM = "invalid dfm of a factor";
const char* const BADTARGET = "invalid target factor";
const char* const SMALLTARGET = "the target factor's LD is smaller than the factor's";

// The pointers lead into the record's own arrays and own nothing. For a target, r is the factor's
// size and may be below ld0, so columns must be stepped by ld0.
struct Stats {
  double* ld;
  std::size_t r;   // rows (and columns) of LD
  std::size_t ld0; // leading dimension of LD
  double* dfm;
};

Stats statsof(const mxArray* fac) {
  if (!fac || !mxIsStruct(fac) || mxIsEmpty(fac)) fail(NOTFACTOR);
  const mxArray* ld = field(fac, FAC_LD);
  if (!isrealdouble(ld) || rows(ld) != cols(ld) || rows(ld) > 0x7fffffff) fail(BADLD);
  const mxArray* dfm = field(fac, FAC_DFM);
  if (!isrealdouble(dfm) || mxIsEmpty(dfm)) fail(BADDFM);
  return {mxGetPr(ld), rows(ld), rows(ld), mxGetPr(dfm)};
}

// A larger target is accepted and its leading r x r block used: with r = 3 and a 5 x 5 LD, element
// (2,1), counted from 0, is at 2 + 1*5 = 7.
Stats targetof(const mxArray* fac0, std::size_t r) {
  if (!fac0 || !mxIsStruct(fac0) || mxIsEmpty(fac0)) fail(BADTARGET);
  const mxArray* ld = field(fac0, FAC_LD);
  const mxArray* dfm = field(fac0, FAC_DFM);
  if (!isrealdouble(ld) || !isrealdouble(dfm) || mxIsEmpty(dfm)) fail(BADTARGET);
  if (rows(ld) < r || cols(ld) < r) fail(SMALLTARGET);
  return {mxGetPr(ld), r, rows(ld), mxGetPr(dfm)};
}

// The factor's type truncated toward zero, or 0 when it holds none.
double factype(const mxArray* fac) {
  const mxArray* t = field(fac, FAC_TYPE);
  if (!isrealdouble(t) || mxIsEmpty(t)) return 0.0;
  return std::trunc(mxGetPr(t)[0]);
}

}  // namespace

// Malformed records fail with an error; false is returned only for well-formed ones whose numbers
// are non-finite, or whose D entries or dfm are negative.
bool statsusable(const mxArray* fac) {
  Stats s = statsof(fac);
  for (std::size_t i = 0; i < s.r * s.r; ++i)
    if (!std::isfinite(s.ld[i])) return false;
  for (std::size_t i = 0; i < s.r; ++i)
    if (s.ld[i + i * s.r] < 0.0) return false;
  return std::isfinite(s.dfm[0]) && s.dfm[0] >= 0.0;
}

// Lets a caller meet the shape errors before any factor has been changed.
void checkflattenable(const mxArray* fac, const mxArray* fac0) {
  Stats s = statsof(fac);
  if (fac0) targetof(fac0, s.r);
}

void factorblend(mxArray* fac, double lambda, const mxArray* fac0) {
  Stats s = statsof(fac);
  Stats t = targetof(fac0, s.r);
  std::size_t r = s.r;
  int n = static_cast<int>(r);
  // The reductions work on a scratch copy so that the factor changes only
  // once the whole combination is done.
  Scratch<double> work(r * r), x(r);
  for (std::size_t i = 0; i < r * r; ++i) work[i] = s.ld[i];
  for (std::size_t i = 0; i < r; ++i) work[i + i * r] *= lambda;
  for (std::size_t j = r; j-- > 0;) {
    // Row j of the target's L with its unit diagonal.
    for (std::size_t k = 0; k < r; ++k) x[k] = k < j ? t.ld[j + k * t.ld0] : (k == j ? 1.0 : 0.0);
    double w = (1.0 - lambda) * t.ld[j + j * t.ld0];
    // Input and output are the same buffer, so each row of the target is added to the result of
    // the rows before it.
    ldupdtset(work.data(), work.data(), x.data(), &w, n, n, 1);
  }
  for (std::size_t i = 0; i < r * r; ++i) s.ld[i] = work[i];
  // With lambda = 0.9, a dfm of 100 and a target dfm of 10 give 91.
  s.dfm[0] = lambda * s.dfm[0] + (1.0 - lambda) * t.dfm[0];
}

void factorwiden(mxArray* fac, const mxArray* fac0, double lambda) {
  Stats s = statsof(fac);
  if (fac0) targetof(fac0, s.r);
  // Read before the update, which overwrites both in place; they are put back at the end for type
  // 4, whose other entries stay widened.
  double d0 = s.r ? s.ld[0] : 0.0, nu = s.dfm[0];
  if (fac0) {
    factorblend(fac, lambda, fac0);
  } else {
    double a = 0.0, b = 0.0, c = 0.0;
    termdefaults('b', &a, &b, &c);
    // Only D moves toward 1/a = 1e-10; the off-diagonal entries of L are kept.
    for (std::size_t i = 0; i < s.r; ++i) s.ld[i + i * s.r] = lambda * s.ld[i + i * s.r] + (1.0 - lambda) / a;
    s.dfm[0] = lambda * s.dfm[0] + (1.0 - lambda) * b;
  }
  // Factors of type 4 keep their noise statistics.
  if (factype(fac) == 4.0) {
    if (s.r) s.ld[0] = d0;
    s.dfm[0] = nu;
  }
}

void factorfade(mxArray* fac, double lambda, const mxArray* fac0) {
  if (fac0) {
    factorblend(fac, lambda, fac0);
    return;
  }
  // Here D gains the whole 1/a, not the (1 - lambda) share of factorwiden, so it grows by 1e-10
  // even at lambda = 1. Type 4 gets no exception.
  Stats s = statsof(fac);
  double a = 0.0, b = 0.0, c = 0.0;
  termdefaults('b', &a, &b, &c);
  for (std::size_t i = 0; i < s.r; ++i) s.ld[i + i * s.r] = lambda * s.ld[i + i * s.r] + 1.0 / a;
  s.dfm[0] = lambda * s.dfm[0] + (1.0 - lambda) * b;
}

bool isestimator(const mxArray* fac) { return fac && mxIsStruct(fac) && factype(fac) == rtype::FACTOR; }

}  // namespace dyad
