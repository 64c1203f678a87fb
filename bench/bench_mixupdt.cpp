// Throughput of the mixture step alone over a long record: mixtures of 2,
// 5 and 10 components, each of two factors with five regressors. Prints
// records per second and what the loop allocated, which must be nothing:
// the own host's account of mxCalloc/mxMalloc blocks, and every operator
// new of the process (the own host makes each array with new, so this also
// catches an array created and destroyed within a step).
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <random>

#include "hostapi.h"
#include "../tests/unit/alldyad.h"

std::atomic<long> newcalls{0};

void* operator new(std::size_t n) {
  ++newcalls;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Component c: factor 2c+1 for channel 1 and 2c+2 for channel 2, each on
// channels 1, 2, 3 at delay 1, channel 1 at delay 2 and a constant.
dyad::ArrayPtr mixture(int ncom) {
  const double cols[5][2] = {{1, 1}, {2, 1}, {3, 1}, {1, 2}, {0, 1}};
  dyad::ArrayPtr str = dyad::newmatrix(2, 5);
  for (int k = 0; k < 5; ++k) {
    mxGetPr(str.get())[2 * k] = cols[k][0];
    mxGetPr(str.get())[2 * k + 1] = cols[k][1];
  }
  dyad::ArrayPtr facs = dyad::newcell(1, static_cast<std::size_t>(2 * ncom));
  for (int f = 0; f < 2 * ncom; ++f) {
    dyad::ArrayPtr y = dyad::newscalar(1 + f % 2);
    dyad::setcell(facs.get(), static_cast<std::size_t>(f), dyad::termcreate(y.get(), str.get()));
  }
  dyad::ArrayPtr coms = dyad::newmatrix(static_cast<std::size_t>(ncom), 2);
  dyad::ArrayPtr dfcs = dyad::newmatrix(1, static_cast<std::size_t>(ncom));
  for (int c = 0; c < ncom; ++c) {
    mxGetPr(coms.get())[c] = 2 * c + 1;
    mxGetPr(coms.get())[c + ncom] = 2 * c + 2;
    mxGetPr(dfcs.get())[c] = 1.0 + c;
  }
  return dyad::blendbuildfactors(facs.get(), coms.get(), dfcs.get());
}

}  // namespace

int main() {
  // The counter must see the host's arrays, or its zero proves nothing.
  long probe = newcalls;
  { dyad::ArrayPtr a = dyad::newmatrix(1, 1); }
  if (newcalls == probe) {
    std::printf("operator new is not counted for host arrays\n");
    return 1;
  }
  const int nsamples = 200000;
  std::mt19937 g(1);
  std::normal_distribution<double> nd;
  dyad::ArrayPtr data = dyad::newmatrix(3, nsamples);
  double* x = mxGetPr(data.get());
  for (int t = 0; t < nsamples; ++t) {
    x[3 * t] = nd(g);
    x[3 * t + 1] = (t % 2 ? 1.0 : -1.0) + 0.3 * nd(g);
    x[3 * t + 2] = nd(g);
  }
  dyad::ArrayPtr time = dyad::newscalar(3);
  dyadhost::setglobal("DATA", data.get());
  dyadhost::setglobal("TIME", time.get());
  std::printf("%6s %9s %12s %10s %12s %10s\n", "ncom", "records", "records/s", "us/record",
              "host blocks", "new calls");
  int status = 0;
  for (int ncom : {2, 5, 10}) {
    dyad::ArrayPtr mix = mixture(ncom);
    dyad::dataglobals();
    long before = dyadhost::allocations(), newbefore = newcalls;
    double t0 = now();
    for (int t = 3; t <= nsamples; ++t) {
      dyad::itime = t;
      dyad::mixupdt(mix.get(), 0);
    }
    double dt = now() - t0;
    long allocated = dyadhost::allocations() - before, news = newcalls - newbefore;
    dyad::datafinish();
    int n = nsamples - 2;
    std::printf("%6d %9d %12.0f %10.3f %12ld %10ld\n", ncom, n, n / dt, 1e6 * dt / n, allocated,
                news);
    if (allocated != 0 || news != 0) status = 1;
  }
  dyadhost::clearglobals();
  return status;
}
