/*
 * Forms the weighted sum of two factors' statistics and stores it in the arrays of a third record.
 * Helpers check a record and return pointers into its own storage, so writing through them changes
 * the record. The sum is built in scratch memory and copied out last, because the output may be
 * the first input.
 */
#include "average.h"

#include "../core/limits.h"
#include "../data/data.h"
#include "../ld/dydr.h"
#include "../ld/ldalgebra.h"
#include "../mex/boundary.h"
#include "learn.h"

namespace dyad {

namespace {

const char* const NOTFACTOR = "invalid factor: a structure with the fields dfm and LD is expected";
const char* const BADLD = "invalid factor: LD must be a non-empty square real matrix";
const char* const BADDFM = "invalid factor: dfm must be a real number";

// The LD field of a factor record: its data and size.
double* factorld(const mxArray* Fac, std::size_t* r) {
  mxArray* LD = needfield(Fac, FAC_LD, NOTFACTOR);
  double* ld = mutabledoubles(LD, BADLD);
  if (rows(LD) == 0 || rows(LD) != cols(LD) || rows(LD) > 0x7fffffff) fail(BADLD);
  *r = rows(LD);
  return ld;
}

double* factordfm(const mxArray* Fac) {
  mxArray* dfm = needfield(Fac, FAC_DFM, NOTFACTOR);
  // Called for its check alone; the pointer is returned so that the caller can also write the
  // element.
  scalar(dfm, BADDFM);
  return mxGetPr(dfm);
}

}  // namespace

void factoraverage(mxArray* Fac, const mxArray* Fac1, const mxArray* Fac2, double w1, double w2) {
  std::size_t r1, r2, r;
  const double* ld1 = factorld(Fac1, &r1);
  const double* ld2 = factorld(Fac2, &r2);
  double dfm1 = *factordfm(Fac1), dfm2 = *factordfm(Fac2);
  if (r1 != r2) fail("factors of different sizes cannot be averaged");
  double* out = factorld(Fac, &r);
  double* outdfm = factordfm(Fac);
  if (r != r1) fail("factors of different sizes cannot be averaged");

  std::size_t rr = r * r;
  Scratch<double> S(rr), x(r);
  for (std::size_t e = 0; e < rr; ++e) S[e] = ld1[e];
  if (r == 1) {
    S[0] = w1 * ld1[0] + w2 * ld2[0];
  } else {
    // Weighting Fac1 scales only D, on the diagonal; the unit triangular L below it stays.
    for (std::size_t i = 0; i < r; ++i) S[i * (r + 1)] *= w1;
    int n = static_cast<int>(r);
    // Row i of Fac2's L, with its implied unit diagonal, is one dyad of weight w2*D(i). Entries
    // right of the diagonal count as 0 whatever the array holds.
    for (std::size_t i = r; i-- > 0;) {
      for (std::size_t j = 0; j < r; ++j) x[j] = j < i ? ld2[i + j * r] : 0.0;
      x[i] = 1.0;
      ldupdtvec(S.data(), x.data(), w2 * ld2[i * (r + 1)], n);
    }
  }
  double dfm = w1 * dfm1 + w2 * dfm2;
  for (std::size_t e = 0; e < rr; ++e) out[e] = S[e];
  *outdfm = dfm;
}

}  // namespace dyad
