// A test-only plug-in for the Octave tests: calls library functions that no
// command exposes on their own (the special functions, a streaming run of
// the data source) on the real host.
//
//   y = dyadprobe('gammaln' | 'digamma' | 'trigamma', x)   element by element
//   f = dyadprobe('dfmmatch', X)                           element by element, tol 0
//   T = dyadprobe('table')                                 the first guesses
//   [windows, itimes, last, open] = dyadprobe('stream', Mix, ndat, at [, stopat])
//       runs the streaming loop of an estimation run; before each sample
//       listed in `at` records the window DATA and itime; with stopat the
//       run ends with the error "stopped" before that sample.
//   open = dyadprobe('fileopen')                           data file still open?
//   A = dyadprobe('allocate', n)   an n x 1 array made by the host (an
//       allocation the host cannot serve shows the wrapper's message)
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../../unit/alldyad.h"

namespace {

void elementwise(double (*f)(double), int nrhs, const mxArray* prhs[], mxArray* plhs[]) {
  if (nrhs < 2) dyad::fail("an argument is expected");
  const double* x = dyad::doubles(prhs[1], "a real matrix is expected");
  dyad::ArrayPtr y = dyad::newmatrix(dyad::rows(prhs[1]), dyad::cols(prhs[1]));
  for (std::size_t i = 0; i < dyad::numel(prhs[1]); ++i) mxGetPr(y.get())[i] = f(x[i]);
  plhs[0] = y.release();
}

void stream(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs < 4) dyad::fail("use: dyadprobe('stream', Mix, ndat, at [, stopat])");
  const double* at = dyad::doubles(prhs[3], "at must be a real matrix");
  std::size_t nat = dyad::numel(prhs[3]);
  double stopat = nrhs >= 5 ? dyad::scalar(prhs[4], "stopat must be a number") : -1.0;
  int last = dyad::dataopen(prhs[1], prhs[2]);
  dyad::ArrayPtr windows = dyad::newcell(1, nat), itimes = dyad::newmatrix(1, nat);
  *dyad::TIME = dyad::maxtd + 1;
  while (*dyad::TIME <= last) {
    if (*dyad::TIME == stopat) dyad::fail("stopped");
    dyad::datanext();
    for (std::size_t k = 0; k < nat; ++k)
      if (at[k] == *dyad::TIME) {
        dyad::ArrayPtr w = dyad::newmatrix(static_cast<std::size_t>(dyad::M_DATA),
                                           static_cast<std::size_t>(dyad::N_DATA));
        std::size_t n = static_cast<std::size_t>(dyad::M_DATA) * static_cast<std::size_t>(dyad::N_DATA);
        if (n) std::memcpy(mxGetPr(w.get()), dyad::DATA, n * sizeof(double));
        dyad::setcell(windows.get(), k, std::move(w));
        mxGetPr(itimes.get())[k] = dyad::itime;
      }
    dyad::datastep();
    *dyad::TIME += 1;
  }
  dyad::ArrayPtr l = dyad::newscalar(last), open = dyad::newscalar(dyad::datafileopen());
  plhs[0] = windows.release();
  if (nlhs > 1) plhs[1] = itimes.release();
  if (nlhs > 2) plhs[2] = l.release();
  if (nlhs > 3) plhs[3] = open.release();
}

double matchdefault(double X) { return dyad::dfmmatch(X, 0.0); }

}  // namespace

DYAD_COMMAND(dyadprobe) {
  if (nrhs < 1) dyad::fail("use: dyadprobe(what, ...)");
  std::string what = dyad::text(prhs[0], "what must be text");
  if (what == "gammaln") return elementwise(dyad::gammaln, nrhs, prhs, plhs);
  if (what == "digamma") return elementwise(dyad::digamma, nrhs, prhs, plhs);
  if (what == "trigamma") return elementwise(dyad::trigamma, nrhs, prhs, plhs);
  if (what == "dfmmatch") return elementwise(matchdefault, nrhs, prhs, plhs);
  if (what == "table") {
    dyad::ArrayPtr t = dyad::newmatrix(1, 99);
    for (int k = 0; k < 99; ++k) mxGetPr(t.get())[k] = dyad::DFMROOTS[k];
    plhs[0] = t.release();
    return;
  }
  if (what == "stream") return stream(nlhs, plhs, nrhs, prhs);
  if (what == "fileopen") {
    plhs[0] = dyad::newscalar(dyad::datafileopen()).release();
    return;
  }
  if (what == "allocate") {
    if (nrhs < 2) dyad::fail("a count is expected");
    double n = dyad::scalar(prhs[1], "a count is expected");
    if (!(n >= 0 && n < 1e18)) dyad::fail("a count is expected");
    plhs[0] = dyad::newmatrix(static_cast<std::size_t>(n), 1).release();
    return;
  }
  dyad::fail("unknown probe");
}
