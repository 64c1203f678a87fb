// Estimation of a factor-based estimator mixture over many records.
//
// A run applies the one-record step (model/mixture/step.h) to every record
// from maxtd + 1 to the last sample the data source gives, with forgetting
// after each step, and leaves in the per-record results the totals over
// the run: comlls, comwgs, facwgs, the squares of faceps, and mixll (the
// log-likelihood of the data under the sequentially estimated mixture).
// The source's time is set to maxtd + 1 first and left one past the last
// record; a run that stops early leaves it at the record where it stopped.
// When missing values are skipped, forgetting still follows the step of
// every record, also one from which nothing was learnt: a gap in the data
// does not stop the time the forgetting stands for.
#ifndef DYAD_MODEL_MIXTURE_RUN_H
#define DYAD_MODEL_MIXTURE_RUN_H

#include <cstddef>
#include <functional>
#include <vector>

#include "../data/source.h"
#include "fade.h"
#include "step.h"

namespace dyad {

// The per-record results of a mixture, where it holds them: comlls and
// comwgs (ncom values), facwgs and faceps (nfac), mixll (1).
struct RunView {
  int ncom = 0, nfac = 0;
  double *comlls = nullptr, *mixll = nullptr, *comwgs = nullptr, *facwgs = nullptr,
         *faceps = nullptr;
};

// The totals of a run, kept in memory sized once per run.
class RunTotals {
 public:
  // Sets every total to 0.
  explicit RunTotals(const RunView& view);
  // Adds the values the last step left in the results.
  void add();
  // Writes the totals into the results; faceps only when witheps.
  void write(bool witheps);
  int ncom() const { return v_.ncom; }
  int nfac() const { return v_.nfac; }
  // The component weights of the last step.
  const double* comwgs() const { return v_.comwgs; }

 private:
  RunView v_;
  std::vector<double> sum_;
};

// How a run treats each record.
struct RunSpec {
  int status = 0;                  // 0: estimate; any other value: predict and weigh only
  double frg = 1.0;                // forgetting after each step when below 1 (status 0)
  // What the forgetting changes (needed when it forgets): read when the
  // first record is forgotten, after its step, and kept for the run.
  std::function<FadeView()> fadeof;
  // When set, the component weights of every record are appended to it
  // (ncom values a record): nothing is kept when no one asks for them.
  std::vector<double>* weights = nullptr;
  // Whether data vectors holding NaN or Inf are skipped (MixStep::
  // skipmissing) instead of refused; when skipped is set, the factor
  // records skipped by the run are added to it.
  bool skipmissing = false;
  long long* skipped = nullptr;
};

// Whether the run forgets after each step.
inline bool forgets(const RunSpec& run) { return run.status == 0 && run.frg < 1; }

// The run of the prepared step over the source's records up to `last`
// (the source prepared for the run: its maxtd, and its stream when it
// streams a file); the totals are written at the end (faceps only when
// status is 0). Polls for an interrupt every 1024 records.
void runrecords(MixStep& step, RunTotals& totals, DataSource& src, int last, const RunSpec& run);

}  // namespace dyad

#endif
