// Records per second of the library's factor update over a long record:
// factorupdt of an AR factor with n regressors (n - 1 delayed values of the
// channel and a constant) at every sample of a 1 x N record in DATA.
// Prints one line per n: "n records/s"; bench_learn.m quotes it next to the
// Octave figures.
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "hostapi.h"
#include "../tests/unit/alldyad.h"

namespace {

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int main() {
  const int N = 200000;
  std::mt19937 g(1);
  std::normal_distribution<double> nd;
  mxArray* data = mxCreateDoubleMatrix(1, N, mxREAL);
  for (int t = 0; t < N; ++t) mxGetPr(data)[t] = nd(g);
  mxArray* time = mxCreateDoubleScalar(1);
  dyadhost::setglobal("DATA", data);
  dyadhost::setglobal("TIME", time);
  mxDestroyArray(data);
  mxDestroyArray(time);
  std::printf("%4s %16s %12s\n", "n", "records/s", "ns/record");
  for (int n : {2, 5, 10, 20}) {
    mxArray* ychn = mxCreateDoubleScalar(1);
    mxArray* str = mxCreateDoubleMatrix(2, static_cast<std::size_t>(n), mxREAL);
    for (int k = 0; k < n - 1; ++k) {
      mxGetPr(str)[2 * k] = 1;
      mxGetPr(str)[2 * k + 1] = k + 1;
    }
    mxGetPr(str)[2 * (n - 1) + 1] = 1;  // the constant 1
    dyad::ArrayPtr F = dyad::termcreate(ychn, str);
    dyad::dataglobals();
    double sink = 0;
    int first = n;  // the first sample whose delayed values exist
    double t0 = now();
    for (int t = first; t <= N; ++t) {
      dyad::itime = t;
      sink += dyad::factorupdt(F.get(), 1.0);
    }
    double dt = now() - t0;
    dyad::datafinish();
    int records = N - first + 1;
    std::printf("%4d %16.0f %12.1f\n", n, records / dt, dt / records * 1e9);
    if (sink == 12345.678) std::printf("!");
    F.reset();
    mxDestroyArray(ychn);
    mxDestroyArray(str);
  }
  dyadhost::clearglobals();
  return 0;
}
