// blendfork: estimates a mixture over all of DATA and, on the same records,
// trains chosen factors of a second mixture with the weights of chosen
// components of the first (the candidates of a component split).
#include <cmath>
#include <optional>

#include "core/interrupt.h"
#include "mex/datasource.h"
#include "mex/boundary.h"
#include "mex/estimaterecords.h"
#include "mex/learnrecords.h"
#include "mex/shared.h"

namespace {

const char* const USAGE = "blendfork: invalid use";

}  // namespace

DYAD_COMMAND(blendfork) {
  using namespace dyad;
  if (nrhs != 5) fail(USAGE);
  double frg = scalar(prhs[1], "frg must be a number");
  // Both results share with their inputs what the run does not write
  // (mex/shared.h); what it writes is replaced below, before anything is
  // bound to it.
  ArrayPtr mix = sharedcopy(prhs[0]);
  ArrayPtr sub = sharedcopy(prhs[2]);
  if (!mxIsStruct(mix.get()) || !mxIsStruct(sub.get())) fail(USAGE);
  const mxArray* mcoms = field(mix.get(), MIX_COMS);
  mxArray* sfacs = field(sub.get(), MIX_FACS);
  if (!mcoms || !sfacs || !mxIsCell(sfacs)) fail(USAGE);
  long ncom = static_cast<long>(rows(mcoms));
  long nsub = static_cast<long>(numel(sfacs));

  // The selection, checked and turned into 0-based indices once.
  const double* comps = doubles(prhs[3], "comps must be a real matrix");
  std::size_t L = numel(prhs[3]) ? cols(prhs[3]) : 0;
  std::size_t crow = rows(prhs[3]);
  const double* facsel = doubles(prhs[4], "facsel must be a real matrix");
  std::size_t K = L ? cols(prhs[4]) : 0;
  if (L && rows(prhs[4]) != L) fail("facsel must have a row for every column of comps");
  Scratch<int> comp(L);
  Scratch<mxArray*> target(L * K);
  for (std::size_t j = 0; j < L; ++j) {
    double c = std::trunc(comps[j * crow]);
    if (!(c >= 1 && c <= static_cast<double>(ncom))) fail("invalid component index in comps");
    comp[j] = static_cast<int>(c) - 1;
    for (std::size_t k = 0; k < K; ++k) {
      double f = std::trunc(facsel[j + k * L]);
      if (!(f >= 1 && f <= static_cast<double>(nsub))) fail("invalid factor index in facsel");
      mxArray* fac = mxGetCell(sfacs, static_cast<std::size_t>(f) - 1);
      if (!fac || !mxIsStruct(fac)) fail("invalid factor index in facsel");
      target[j * K + k] = fac;
    }
  }

  // Sub's chosen factors are learnt besides its used ones (forgetting).
  MixtureRecord rec(mix.get()), subrec(sub.get());
  rec.own(writes::ALL);
  subrec.own(writes::ALL);
  for (std::size_t t = 0; t < L * K; ++t) {
    ownleaf(target[t], FAC_LD);
    ownleaf(target[t], FAC_DFM);
  }

  // The run over all of DATA, from maxtd + 1 of Mix. Both mixtures are
  // read once; the step and each forgetting are checked and resolved at
  // their first use, the first record, and kept for the run (the arrays
  // change only in value).
  int last = dataopen(mix.get(), nullptr);
  RunTotals totals(rec.run());
  std::optional<MixStep> step;
  std::optional<FadeView> fade, subfade;
  *TIME = static_cast<double>(maxtd) + 1.0;
  if (static_cast<double>(last) < *TIME) warnnorecords(*TIME, last);
  InterruptPoll poll(1024);
  while (*TIME <= static_cast<double>(last)) {
    poll();
    itime = static_cast<int>(*TIME);
    if (!step) step.emplace(rec.step(), datasource());
    step->update(0);
    if (!fade) fade = rec.fade(nullptr);
    fademixture(*fade, frg, frg);
    const double* w = totals.comwgs();
    for (std::size_t j = 0; j < L; ++j)
      for (std::size_t k = 0; k < K; ++k) factorupdt(target[j * K + k], w[comp[j]]);
    if (frg < 1) {
      if (!subfade) subfade = subrec.fade(nullptr);
      fademixture(*subfade, frg, frg);
    }
    totals.add();
    *TIME += 1.0;
  }
  totals.write(true);
  plhs[0] = mix.release();
  if (nlhs > 1) plhs[1] = sub.release();
}
