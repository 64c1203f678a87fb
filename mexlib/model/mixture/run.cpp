// The run loop of estimation and its totals.
#include "run.h"

#include <cstring>

#include "../../core/interrupt.h"

namespace dyad {

RunTotals::RunTotals(const RunView& view) : v_(view) {
  std::size_t nc = static_cast<std::size_t>(v_.ncom), nf = static_cast<std::size_t>(v_.nfac);
  // One block holds comlls, comwgs, facwgs, the squared faceps and, last, mixll: 2 components and
  // 3 factors take 11 values, with mixll at index 10. add and write must both keep this order.
  sum_.assign(2 * nc + 2 * nf + 1, 0.0);
}

void RunTotals::add() {
  const std::size_t nc = static_cast<std::size_t>(v_.ncom), nf = static_cast<std::size_t>(v_.nfac);
  const double *comlls = v_.comlls, *comwgs = v_.comwgs, *facwgs = v_.facwgs, *faceps = v_.faceps;
  double* s = sum_.data();
  for (std::size_t c = 0; c < nc; ++c) s[c] += comlls[c];
  s += nc;
  for (std::size_t c = 0; c < nc; ++c) s[c] += comwgs[c];
  s += nc;
  for (std::size_t i = 0; i < nf; ++i) s[i] += facwgs[i];
  s += nf;
  // Squaring keeps errors of opposite sign from cancelling in the total.
  for (std::size_t i = 0; i < nf; ++i) s[i] += faceps[i] * faceps[i];
  // s now points at the squares, so index nf is the final slot, that of mixll.
  s[nf] += *v_.mixll;
}

void RunTotals::write(bool witheps) {
  const double* s = sum_.data();
  std::size_t nc = static_cast<std::size_t>(v_.ncom), nf = static_cast<std::size_t>(v_.nfac);
  // The totals replace the last record's values in the same arrays that add reads, so this belongs
  // after the final add.
  std::memcpy(v_.comlls, s, nc * sizeof(double));
  std::memcpy(v_.comwgs, s + nc, nc * sizeof(double));
  std::memcpy(v_.facwgs, s + 2 * nc, nf * sizeof(double));
  if (witheps) std::memcpy(v_.faceps, s + 2 * nc + nf, nf * sizeof(double));
  *v_.mixll = s[2 * nc + 2 * nf];
}

void runrecords(MixStep& step, RunTotals& totals, DataSource& src, int last, const RunSpec& run) {
  const bool forget = forgets(run);
  step.skipmissing(run.skipmissing);
  // The step's count runs on across runs; the difference from this start is what the run itself
  // skipped.
  const long long skipped0 = step.skipped();
  double* time = src.time;
  *time = static_cast<double>(src.maxtd) + 1.0;
  if (static_cast<double>(last) < *time)
    src.warnnorecords(*time, last);
  else if (!src.fromdisk && src.m > src.n)
    src.warnshape();
  if (run.weights) {
    run.weights->clear();
    // Without this test an empty run could turn a negative record count into a huge size. With
    // time 3 and last 10, room is made for 8 records.
    if (static_cast<double>(last) >= *time)
      run.weights->reserve(static_cast<std::size_t>(static_cast<double>(last) - *time + 1.0) *
                           static_cast<std::size_t>(totals.ncom()));
  }
  FadeView fade;
  bool fadeready = false;
  InterruptPoll poll(1024);  // a pending Ctrl-C is seen within a millisecond
  while (*time <= static_cast<double>(last)) {
    poll();
    if (src.fromdisk)
      src.next();
    else
      src.itime = static_cast<int>(*time);
    step.update(run.status);
    if (forget) {
      if (!fadeready) {
        fade = run.fadeof();
        fadeready = true;
      }
      // One rate serves both the factor statistics and the component counts.
      fademixture(fade, run.frg, run.frg);
    }
    if (src.fromdisk) src.step();
    // The results must be added before the next update overwrites them.
    totals.add();
    if (run.weights) run.weights->insert(run.weights->end(), totals.comwgs(), totals.comwgs() + totals.ncom());
    *time += 1.0;
  }
  totals.write(run.status == 0);
  if (run.skipped) *run.skipped += step.skipped() - skipped0;
}

}  // namespace dyad
