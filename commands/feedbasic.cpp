// feedbasic: stacks blocks of samples of a source array, or averages them,
// into the global DATA.
#include <cmath>
#include <cstring>

#include "mex/boundary.h"
#include "model/feed/basic.h"

namespace {

const char* const USAGE = "use: feedbasic(1, A, k) or feedbasic(2, B, k, m)";
const double MAXCOUNT = 9007199254740992.0;  // 2^53: counts beyond are not exact

double whole(const mxArray* a, const char* message) {
  if (!dyad::isrealdouble(a) || dyad::numel(a) != 1) dyad::fail(message);
  return std::trunc(mxGetPr(a)[0]);
}

}  // namespace

DYAD_COMMAND(feedbasic) {
  // Its only effect is on DATA: an output asked for could never be given.
  if (nlhs > 0) dyad::fail("feedbasic has no output: it writes the global DATA");
  if (nrhs < 1) dyad::fail(USAGE);
  if (!dyad::isrealdouble(prhs[0]) || dyad::numel(prhs[0]) < 1) dyad::fail(USAGE);
  const double mode = std::trunc(mxGetPr(prhs[0])[0]);
  if (mode != 1.0 && mode != 2.0) return;  // any other mode does nothing
  if (nrhs < (mode == 1.0 ? 3 : 4)) dyad::fail(USAGE);

  const mxArray* g = dyad::getglobal("DATA");
  if (!g) dyad::fail("the global matrix DATA is not defined");
  if (!dyad::isrealdouble(g)) dyad::fail("the global matrix DATA must be a real double matrix");
  if (mxGetNumberOfDimensions(g) > 2)
    dyad::fail("the global matrix DATA must be a matrix, not an array of more dimensions");
  const std::size_t M = dyad::rows(g), N = dyad::cols(g);

  const mxArray* src = prhs[1];
  if (!dyad::isrealdouble(src)) dyad::fail("the source array must be a real double matrix");
  if (mxGetNumberOfDimensions(src) > 2)
    dyad::fail("the source array must be a matrix, not an array of more dimensions");
  const double k = whole(prhs[2], "the block length k must be a number");
  if (!(k >= 1.0)) dyad::fail("the block length k must be at least 1");
  const std::size_t ms = dyad::rows(src), ns = dyad::cols(src);

  // Every limit is checked before DATA is written; the result is a fresh
  // matrix that replaces the global, so a copy of DATA keeps its values.
  dyad::ArrayPtr fresh;
  if (mode == 1.0) {
    const double T = k > static_cast<double>(ns) ? 0.0 : std::floor(static_cast<double>(ns) / k);
    if (T == 0.0) return;  // no block is complete: nothing is written
    if (k * static_cast<double>(ms) > static_cast<double>(M))
      dyad::fail("DATA has fewer rows than k times the rows of the source");
    if (T > static_cast<double>(N)) dyad::fail("DATA has fewer columns than the source has blocks of k samples");
    fresh = dyad::newmatrix(M, N);
    if (M * N != 0) std::memcpy(mxGetPr(fresh.get()), mxGetPr(g), M * N * sizeof(double));
    dyad::feed::stackblocks(mxGetPr(src), ms, ns, static_cast<std::size_t>(k), mxGetPr(fresh.get()), M);
  } else {
    const double m = whole(prhs[3], "the number of samples m must be a number");
    if (!(m <= MAXCOUNT)) dyad::fail("the number of samples m must be finite");
    const double T = m > 0.0 ? std::ceil(m / k) : 0.0;
    if (T == 0.0) return;
    if (ms != M) dyad::fail("the source must have as many rows as DATA");
    if (m > static_cast<double>(ns)) dyad::fail("the source has fewer than m samples");
    if (T > static_cast<double>(N)) dyad::fail("DATA has fewer than ceil(m/k) columns");
    // The last block takes k samples, or those the source still holds when
    // it ends first (at least the ones up to sample m).
    const double ends = T * k < static_cast<double>(ns) ? T * k : static_cast<double>(ns);
    const std::size_t lastlen = static_cast<std::size_t>(ends - (T - 1.0) * k);
    fresh = dyad::newmatrix(M, N);
    if (M * N != 0) std::memcpy(mxGetPr(fresh.get()), mxGetPr(g), M * N * sizeof(double));
    // (k beyond the source's samples: one block, whose k is then not used)
    const std::size_t kk = k < static_cast<double>(ns) ? static_cast<std::size_t>(k) : ns;
    dyad::feed::blockaverages(mxGetPr(src), kk, static_cast<std::size_t>(T), lastlen,
                              mxGetPr(fresh.get()), M);
  }
  dyad::putglobal("DATA", fresh.get());
}
