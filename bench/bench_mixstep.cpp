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
#include <string>
#include <utility>
#include <vector>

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

// One component of one factor with n regressors (channel 1 at delays 1 to
// n/2, channel 2 at delays 1 to n - n/2), for the cost of the LD work at a
// large size.
dyad::ArrayPtr largemixture(int n) {
  dyad::ArrayPtr str = dyad::newmatrix(2, static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) {
    mxGetPr(str.get())[2 * k] = k < n / 2 ? 1 : 2;
    mxGetPr(str.get())[2 * k + 1] = k < n / 2 ? k + 1 : k - n / 2 + 1;
  }
  dyad::ArrayPtr y = dyad::newscalar(1);
  dyad::ArrayPtr facs = dyad::newcell(1, 1);
  dyad::setcell(facs.get(), 0, dyad::termcreate(y.get(), str.get()));
  dyad::ArrayPtr coms = dyad::newscalar(1), dfcs = dyad::newscalar(1);
  return dyad::blendbuildfactors(facs.get(), coms.get(), dfcs.get());
}

// The full step of that mixture against the plain update (ldupdtvec) of an
// LD of the same size and layout by the same data vectors with weight 1
// (what the step's update amounts to for one component), nanoseconds per
// record, the fastest of `passes` alternating passes over `records`.
void large(int n, int passes, int records, const double* d) {
  const int r = n + 1, maxtd = n / 2 + 1;
  double best[2] = {1e300, 1e300};
  std::vector<double> x(static_cast<std::size_t>(r));
  for (int pass = 0; pass < passes; ++pass) {
    dyad::ArrayPtr mix = largemixture(n);
    dyad::DataSource& src = dyad::dataglobals();
    dyad::StepView view = dyad::MixtureRecord(mix.get()).step();
    // The plain update starts from the same prior.
    std::vector<double> LD(view.factor[0].LD, view.factor[0].LD + r * r);
    dyad::MixStep step(std::move(view), src);
    double t0 = now();
    for (int t = maxtd + 1; t <= maxtd + records; ++t) {
      src.itime = t;
      step.update(0);
    }
    double dt = now() - t0;
    dyad::datafinish();
    if (dt < best[0]) best[0] = dt;
    // The plain update, its data vectors assembled as plainly.
    t0 = now();
    for (int t = maxtd + 1; t <= maxtd + records; ++t) {
      x[0] = d[2 * (t - 1)];
      for (int k = 0; k < n; ++k) {
        const int ch = k < n / 2 ? 0 : 1, del = k < n / 2 ? k + 1 : k - n / 2 + 1;
        x[static_cast<std::size_t>(k + 1)] = d[2 * (t - 1 - del) + ch];
      }
      dyad::ldupdtvec(LD.data(), x.data(), 1.0, r);
    }
    dt = now() - t0;
    if (dt < best[1]) best[1] = dt;
  }
  std::printf("n = %d regressors: step %8.1f ns/record, plain LD update %8.1f ns/record, plain/step %.2f\n",
              n, best[0] / records * 1e9, best[1] / records * 1e9, best[1] / best[0]);
}

// The static two-component bivariate mixture of bench_blendpass.m
// (x1 = c1 + e1, x2 = b x1 + c2 + e2 per component: four factors of 2
// and 3 entries): one whole run (blendlearn's run loop with its totals)
// over `records` samples, nanoseconds per record, the fastest of
// `passes`.
void pass(int passes, int records) {
  std::mt19937 g(5);
  std::normal_distribution<double> nd;
  std::uniform_real_distribution<double> ud;
  dyad::ArrayPtr data = dyad::newmatrix(2, static_cast<std::size_t>(records));
  double* d = mxGetPr(data.get());
  for (int t = 0; t < records; ++t) {
    const bool second = ud(g) > 0.35;
    const double e1 = nd(g), e2 = nd(g);
    d[2 * t] = second ? 3.0 + 0.77 * e1 : e1;
    d[2 * t + 1] = second ? 2.0 - 0.2 * d[2 * t] + 0.6 * e2 : 0.5 * d[2 * t] + 0.87 * e2;
  }
  dyadhost::setglobal("DATA", data.get());
  dyad::ArrayPtr str1 = dyad::newmatrix(2, 1), str2 = dyad::newmatrix(2, 2);
  double* a = mxGetPr(str1.get());
  a[0] = 0;
  a[1] = 1;
  double* b = mxGetPr(str2.get());
  b[0] = 1;
  b[1] = 0;
  b[2] = 0;
  b[3] = 1;
  dyad::ArrayPtr facs = dyad::newcell(1, 4);
  for (int c = 0; c < 2; ++c) {
    dyad::ArrayPtr y1 = dyad::newscalar(1), y2 = dyad::newscalar(2);
    dyad::ArrayPtr F1 = dyad::termcreate(y1.get(), str1.get());
    mxGetPr(mxGetField(F1.get(), 0, "LD"))[0] *= 1 + c;
    dyad::setcell(facs.get(), static_cast<std::size_t>(2 * c), std::move(F1));
    dyad::setcell(facs.get(), static_cast<std::size_t>(2 * c + 1), dyad::termcreate(y2.get(), str2.get()));
  }
  dyad::ArrayPtr coms = dyad::newmatrix(2, 2), dfcs = dyad::newmatrix(1, 2);
  for (int c = 0; c < 2; ++c) {
    mxGetPr(coms.get())[c] = 2 * c + 1;
    mxGetPr(coms.get())[c + 2] = 2 * c + 2;
    mxGetPr(dfcs.get())[c] = 1.0;
  }
  dyad::ArrayPtr prior = dyad::blendbuildfactors(facs.get(), coms.get(), dfcs.get());
  dyad::ArrayPtr frg = dyad::newscalar(1), ndat = dyad::newscalar(records);
  double best = 1e300;
  for (int k = 0; k < passes; ++k) {
    dyad::ArrayPtr time = dyad::newscalar(1);
    dyadhost::setglobal("TIME", time.get());
    dyad::ArrayPtr mix = dyad::deepcopy(prior.get());
    dyad::dataglobals();
    const double t0 = now();
    dyad::mixestimate(dyad::MixtureRecord(mix.get()), dyad::forgetting(frg.get()), ndat.get(), nullptr, nullptr, nullptr);
    const double dt = now() - t0;
    dyad::datafinish();
    if (dt < best) best = dt;
  }
  std::printf("static 2 x 2 factors (2, 3 entries), a whole run %8.1f ns/record\n", best / records * 1e9);
}

}  // namespace

int main(int argc, char** argv) {
  // An optional argument sets the number of passes (1 for a profiler); a
  // second, "full", leaves out the predictions only and the large factor
  // (a profile of the full step alone), "large" runs the large factor
  // alone, and "pass" the static mixture's run alone.
  const int passes = argc > 1 ? std::atoi(argv[1]) : 7;
  const bool fullonly = argc > 2 && std::string(argv[2]) == "full";
  const bool largeonly = argc > 2 && std::string(argv[2]) == "large";
  if (argc > 2 && std::string(argv[2]) == "pass") {
    pass(passes, 200000);
    dyadhost::clearglobals();
    return 0;
  }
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
  for (int pass = 0; pass < (largeonly ? 0 : passes); ++pass) {
    // The full step from the prior, then predictions only with the
    // estimated mixture, over the same records.
    dyad::ArrayPtr mix = mixture();
    for (int status : {0, 1}) {
      if (status == 1 && fullonly) break;
      dyad::DataSource& src = dyad::dataglobals();
      dyad::MixStep step(dyad::MixtureRecord(mix.get()).step(), src);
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
  if (!largeonly) {
    std::printf("full step                %8.1f ns/record\n", best[0] / (n - 2) * 1e9);
    if (!fullonly) std::printf("predictions only         %8.1f ns/record\n", best[1] / (n - 2) * 1e9);
  }
  if (!fullonly) large(50, passes, 20000, d);
  if (!fullonly && !largeonly) pass(passes, 200000);
  dyadhost::clearglobals();
  return 0;
}
