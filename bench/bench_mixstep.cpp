// The resolved mixture step alone, as an estimation run uses it, for the
// mixture of the blendlearn benchmark (3 components x 2 factors, 5
// regressors each) over 200 000 records: nanoseconds per record of the full
// step from the prior, and of the predictions only (status 1) of the
// estimated mixture over the same records; the fastest of seven passes
// each, so that the machine's noise shows as little as it can.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <utility>

#include "hostapi.h"
#include "../tests/unit/alldyad.h"
#include "mex/estimaterecords.h"

namespace {

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

dyad::ArrayPtr strof(const double (&cols)[5][2]) {
  dyad::ArrayPtr str = dyad::newmatrix(2, 5);
  for (int k = 0; k < 5; ++k) {
    mxGetPr(str.get())[2 * k] = cols[k][0];
    mxGetPr(str.get())[2 * k + 1] = cols[k][1];
  }
  return str;
}

dyad::ArrayPtr mixture() {
  const double s1[5][2] = {{1, 1}, {1, 2}, {2, 1}, {2, 2}, {0, 1}};
  const double s2[5][2] = {{1, 0}, {1, 1}, {2, 1}, {2, 2}, {0, 1}};
  dyad::ArrayPtr a = strof(s1), b = strof(s2);
  dyad::ArrayPtr facs = dyad::newcell(1, 6);
  for (int c = 0; c < 3; ++c)
    for (int k = 0; k < 2; ++k) {
      dyad::ArrayPtr y = dyad::newscalar(1 + k);
      dyad::ArrayPtr F = dyad::termcreate(y.get(), k == 0 ? a.get() : b.get());
      mxGetPr(mxGetField(F.get(), 0, "LD"))[0] = 0.01 * (k + 1) * (c + 1) * (c + 1);
      dyad::setcell(facs.get(), static_cast<std::size_t>(2 * c + k), std::move(F));
    }
  dyad::ArrayPtr coms = dyad::newmatrix(3, 2);
  dyad::ArrayPtr dfcs = dyad::newmatrix(1, 3);
  for (int c = 0; c < 3; ++c) {
    mxGetPr(coms.get())[c] = 2 * c + 1;
    mxGetPr(coms.get())[c + 3] = 2 * c + 2;
    mxGetPr(dfcs.get())[c] = 1.0;
  }
  return dyad::blendbuildfactors(facs.get(), coms.get(), dfcs.get());
}

}  // namespace

int main(int argc, char** argv) {
  // An optional argument sets the number of passes (1 for a profiler).
  const int passes = argc > 1 ? std::atoi(argv[1]) : 7;
  const int n = 200000;
  std::mt19937 g(3);
  std::normal_distribution<double> nd;
  dyad::ArrayPtr data = dyad::newmatrix(2, n);
  double* d = mxGetPr(data.get());
  for (int t = 2; t < n; ++t) {
    double s = 0.1 + 0.45 * static_cast<double>((t / 97) % 3);
    d[2 * t] = 0.6 * d[2 * t - 2] - 0.2 * d[2 * t - 4] + 0.1 * d[2 * t - 1] + s * nd(g);
    d[2 * t + 1] = 0.3 * d[2 * t] + 0.5 * d[2 * t - 1] + 0.2 + (1.1 - s) * nd(g);
  }
  dyad::ArrayPtr time = dyad::newscalar(3);
  dyadhost::setglobal("DATA", data.get());
  dyadhost::setglobal("TIME", time.get());
  double best[2] = {1e300, 1e300};
  for (int pass = 0; pass < passes; ++pass) {
    // The full step from the prior, then predictions only with the
    // estimated mixture, over the same records.
    dyad::ArrayPtr mix = mixture();
    for (int status : {0, 1}) {
      dyad::DataSource& src = dyad::dataglobals();
      dyad::MixStep step(dyad::stepview(mix.get()), src);
      double t0 = now();
      for (int t = 3; t <= n; ++t) {
        src.itime = t;
        step.update(status);
      }
      double dt = now() - t0;
      dyad::datafinish();
      if (dt < best[status]) best[status] = dt;
    }
  }
  std::printf("full step                %8.1f ns/record\n", best[0] / (n - 2) * 1e9);
  std::printf("predictions only         %8.1f ns/record\n", best[1] / (n - 2) * 1e9);
  dyadhost::clearglobals();
  return 0;
}
