// blendlearn over 10^6 records through the toolbox's own host (whose array
// accessors are plain field reads), for the mixture of the Octave benchmark
// (3 components x 2 factors, 5 regressors each): records per second of the
// plug-in itself, to set beside the figure measured in Octave.
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "hostapi.h"
#include "../tests/unit/alldyad.h"

namespace {

using dyadhost::Array;

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Requests one output and hands it to an Array; a failed call prints its message and exits with
// status 1, so callers go on without a check.
Array call1(const char* name, std::vector<const mxArray*> in) {
  dyadhost::CallResult r = dyadhost::call(name, 1, in);
  if (!r.ok) {
    std::fprintf(stderr, "%s failed: %s\n", name, r.message.c_str());
    std::exit(1);
  }
  return Array(r.outputs[0]);
}

// The values run down the columns: {1, 1, 1, 2, ...} with m = 2 gives columns (1,1), (1,2). There
// must be no more than m * n of them, since the loop follows the vector's size.
Array matrix(std::size_t m, std::size_t n, const std::vector<double>& colmajor) {
  Array a(mxCreateDoubleMatrix(m, n, mxREAL));
  for (std::size_t i = 0; i < colmajor.size(); ++i) mxGetPr(a.get())[i] = colmajor[i];
  return a;
}

}  // namespace

int main() {
  dyadhost::setplugindir(DYAD_PLUGIN_DIR);
  const std::size_t N = 1000000;
  std::mt19937 g(3);
  std::normal_distribution<double> nd;
  Array D(mxCreateDoubleMatrix(2, N, mxREAL));
  double* d = mxGetPr(D.get());
  // Starts at 2 because the recursion reads two records back; records 0 and 1 stay zero.
  for (std::size_t t = 2; t < N; ++t) {
    // The noise scale changes every 97 records through 0.1, 0.55 and 1.0, while channel 2 gets 1.1
    // - s, so one is quiet when the other is loud.
    double s = 0.1 + 0.45 * static_cast<double>((t / 97) % 3);
    d[2 * t] = 0.6 * d[2 * t - 2] - 0.2 * d[2 * t - 4] + 0.1 * d[2 * t - 1] + s * nd(g);
    // Uses the channel 1 value just computed, which s2 mirrors with its delay 0 column.
    d[2 * t + 1] = 0.3 * d[2 * t] + 0.5 * d[2 * t - 1] + 0.2 + (1.1 - s) * nd(g);
  }
  dyadhost::setglobal("DATA", D.get());
  Array T(mxCreateDoubleScalar(1));
  dyadhost::setglobal("TIME", T.get());

  // str columns: channel, delay
  Array s1 = matrix(2, 5, {1, 1, 1, 2, 2, 1, 2, 2, 0, 1});
  Array s2 = matrix(2, 5, {1, 0, 1, 1, 2, 1, 2, 2, 0, 1});
  Array facs(mxCreateCellMatrix(1, 6));
  for (int c = 0; c < 3; ++c)
    for (int k = 0; k < 2; ++k) {
      Array y(mxCreateDoubleScalar(k + 1));
      Array F = call1("termcreate", {y.get(), k == 0 ? s1.get() : s2.get()});
      // Gives the components different starting factors: 0.01, 0.04 and 0.09 for k = 0, twice that
      // for k = 1. Otherwise all three would start identical.
      mxGetPr(mxGetField(F.get(), 0, "LD"))[0] = 0.01 * (k + 1) * (c + 1) * (c + 1);
      mxSetCell(facs.get(), static_cast<std::size_t>(2 * c + k), F.release());
    }
  // Row c names the 1-based cells filled above: (1,2), (3,4), (5,6).
  Array coms = matrix(3, 2, {1, 3, 5, 2, 4, 6});
  Array dfcs = matrix(1, 3, {1, 1, 1});
  Array mix = call1("blendbuild", {facs.get(), coms.get(), dfcs.get()});
  Array one(mxCreateDoubleScalar(1));
  Array all(mxCreateDoubleMatrix(0, 0, mxREAL));

  double t0 = now();
  // With one output blendlearn works on its own copy, so that copying is timed too.
  Array est = call1("blendlearn", {mix.get(), one.get(), all.get()});
  double t = now() - t0;
  std::printf("blendlearn through the own host: %zu records in %.3f s, %.0f records/s (%.0f ns/record)\n",
              N - 2, t, static_cast<double>(N - 2) / t, t / static_cast<double>(N - 2) * 1e9);
  dyadhost::clearglobals();
  return 0;
}
